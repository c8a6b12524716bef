#pragma once
// Help contexts of widgets and actions, and context-help mode: the next mouse
// press anywhere opens the help topic of whatever lies under it.
//
// A context is a positive number kept in the dynamic property "helpContext";
// 0 means none.

#include <QCursor>
#include <QObject>
#include <QPoint>

class QAction;
class QWidget;

void setHelpContext(QObject* widgetOrAction, int context);
// The object's own context; 0 when it has none.
int helpContext(const QObject* widgetOrAction);

// The context under a screen point: that of the deepest widget below the point
// that has one, looking upwards from there to root (a toolbar button counts
// its action's context as its own). 0 when the point lies outside root or
// nothing on the way has a context.
int HelpContextAt(QWidget* root, QPoint globalPos);

// Sets the cursor of the widget and of all its visible children.
void SetCursorDeep(QWidget* widget, const QCursor& cursor);

// Makes F1 in the window show the topic of the focused widget, or of the
// nearest widget above it that has a context. The key also works in the
// window's tool windows (Qt::Tool), which must not install one of their own.
void installHelpKey(QWidget* window);

// Context-help mode. While enabled the application shows the help cursor; the
// next left or right mouse press anywhere is swallowed (with its release),
// ends the mode and shows the topic HelpContextAt the press position of the
// window pressed in. Escape ends the mode without help.
class ContextHelpMode final : public QObject {
    Q_OBJECT
public:
    explicit ContextHelpMode(QObject* parent = nullptr);
    ~ContextHelpMode() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged(bool enabled);
    // A press asked for the help of this context (0 for none); the topic is
    // shown right after.
    void helpRequested(int context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateFilter();

    bool m_enabled = false;
    bool m_filtering = false;
    Qt::MouseButton m_swallowRelease = Qt::NoButton;
};
