#pragma once
// The help window: HTML topics shipped with the program as the resource folder
// ":/help", one file "<context>.html" per help context number, with
// "index.html" as the table of contents. One window serves every request.

#include <QDialog>
#include <QUrl>

class QPushButton;
class QTextBrowser;

class HelpWindow final : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the topic of a help context; a context without a topic shows a
    // page saying so, with a link to the contents.
    void showTopic(int context);
    // Shows the table of contents.
    void showContents();

    QTextBrowser* browser() const { return m_browser; }

    // The address of a context's topic, whether or not the topic exists.
    static QUrl topicUrl(int context);
    static QUrl contentsUrl();
    // Whether the program ships a topic for the context.
    static bool hasTopic(int context);

    // The window ShowHelpTopic uses; nullptr until the first request (and
    // again once the window was deleted).
    static HelpWindow* instance();

private:
    void updateCaption();

    QTextBrowser* m_browser = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_forwardButton = nullptr;
};

// The help hook of every window: shows the topic of the context in the one
// help window, creating it on first use, and brings the window to the front.
// Asked while a modal dialog runs, the window becomes that dialog's child (and
// goes with it), since it would take no input otherwise.
void ShowHelpTopic(int context);
// The same for the table of contents.
void showHelpContents();
