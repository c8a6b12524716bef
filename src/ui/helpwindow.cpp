/*
 * Keeps one help window and shows HTML topics from the program's resources in its browser. A
 * request fetches or creates the shared window, sets the browser's source and then presents the
 * window, moving it under a running modal dialog if need be. From there the browser's signals do
 * the work: a new source updates the caption, and changes in the history enable or disable the
 * Back and Forward buttons.
 */
#include "ui/helpwindow.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

// The topics are compiled into the widgets library; a static library's
// resources are only linked in when something asks for them by name.
static void initHelpResources() {
    // The macro has to be used outside any namespace, which is why this function is a file static
    // and not part of the unnamed namespace below.
    Q_INIT_RESOURCE(help);
}

namespace {

const QString kTopicFolder = QStringLiteral("qrc:/help/");

// The page for a context without a topic. Links are relative to the topic folder.
QString noTopicPage(const QString& context) {
    return QStringLiteral("<html><head><title>No help available</title></head><body>"
                          "<h1>No help available</h1>"
                          "<p>There is no help for this item yet (help context %1).</p>"
                          "<p>See the <a href=\"index.html\">contents</a> for the topics "
                          "that exist.</p></body></html>")
        .arg(context.toHtmlEscaped());
}

// A text browser that answers a missing "<context>.html" with the page above,
// so that the history and links treat every context the same way.
class HelpBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // The normal lookup runs first, so a topic that exists is served as it is. Only a null HTML
    // result with a numeric topic name gets the substitute page; other missing resources, such as
    // images, stay null.
    QVariant loadResource(int type, const QUrl& name) override {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (resource.isNull() && type == QTextDocument::HtmlResource) {
            // For "qrc:/help/42.html" the path is "/help/42.html" and the capture is "42". The
            // optional minus is there because contexts are signed ints; "index.html" does not
            // match.
            static const QRegularExpression topic(QStringLiteral("^/help/(-?\\d+)\\.html$"));
            const QRegularExpressionMatch match = topic.match(name.path());
            if (match.hasMatch())
                return noTopicPage(match.captured(1));
        }
        return resource;
    }
};

// The QPointer turns null by itself when the window is destroyed, whether by closing or along with
// a parent dialog, so the next request creates a new window instead of using a dangling pointer.
QPointer<HelpWindow>& helpWindowInstance() {
    static QPointer<HelpWindow> instance;
    return instance;
}

HelpWindow& sharedHelpWindow() {
    QPointer<HelpWindow>& instance = helpWindowInstance();
    if (!instance) {
        instance = new HelpWindow;
        // Closing destroys the window instead of hiding it, so its browsing history is gone and
        // the next request starts with a fresh one.
        instance->setAttribute(Qt::WA_DeleteOnClose);
        // The window has no owner; it goes when the event loop ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance.data(),
                         &QObject::deleteLater);
    }
    return *instance;
}

void present(HelpWindow& window) {
    // While a modal dialog runs, other windows take no input; the help window
    // joins the dialog so that its topics can still be read and followed.
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing is moved when no modal dialog runs, when the help window is itself the modal one, or
    // when it already belongs to the dialog. Passing the window flags keeps it a separate window;
    // without them it would be embedded in the dialog. Changing the parent also hides a widget, so
    // show() has to come afterwards.
    if (modal && modal != &window && window.parentWidget() != modal)
        window.setParent(modal, window.windowFlags());
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    initHelpResources();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    resize(640, 480);

    m_browser = new HelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);

    auto* contentsButton = new QPushButton(tr("&Contents"), this);
    contentsButton->setObjectName(QStringLiteral("ContentsButton"));
    m_backButton = new QPushButton(tr("&Back"), this);
    m_backButton->setObjectName(QStringLiteral("BackButton"));
    // The history is empty at first, and the browser's signals connected below switch this button
    // and the Forward button on later.
    m_backButton->setEnabled(false);
    m_forwardButton = new QPushButton(tr("&Forward"), this);
    m_forwardButton->setObjectName(QStringLiteral("ForwardButton"));
    m_forwardButton->setEnabled(false);
    auto* closeButton = new QPushButton(tr("C&lose"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contentsButton);
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_forwardButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    connect(contentsButton, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(m_backButton, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forwardButton, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_backButton, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forwardButton, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::updateCaption);
    // No source is set yet, so this first call gives the plain title without a topic.
    updateCaption();
}

// Needs no check that the topic exists, since HelpBrowser supplies a page for a missing one.
void HelpWindow::showTopic(int context) {
    m_browser->setSource(topicUrl(context));
}

void HelpWindow::showContents() {
    m_browser->setSource(contentsUrl());
}

QUrl HelpWindow::topicUrl(int context) {
    return QUrl(kTopicFolder + QString::number(context) + QStringLiteral(".html"));
}

QUrl HelpWindow::contentsUrl() {
    return QUrl(kTopicFolder + QStringLiteral("index.html"));
}

// QFile takes the ":/help/42.html" form of a resource path, not the "qrc:" address the browser
// uses. The resources are registered here as well because this static method can be called before
// any window was constructed.
bool HelpWindow::hasTopic(int context) {
    initHelpResources();
    return QFile::exists(QStringLiteral(":/help/%1.html").arg(context));
}

HelpWindow* HelpWindow::instance() {
    return helpWindowInstance().data();
}

void HelpWindow::updateCaption() {
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Shelvio help") : tr("Shelvio help - %1").arg(title));
}

void ShowHelpTopic(int context) {
    HelpWindow& window = sharedHelpWindow();
    window.showTopic(context);
    present(window);
}

void showHelpContents() {
    HelpWindow& window = sharedHelpWindow();
    window.showContents();
    present(window);
}
