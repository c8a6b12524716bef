/*
 * Keeps help context numbers on widgets and actions as a dynamic property and finds the one that
 * applies to a screen point or to the focused widget. Both searches climb the parent widgets until
 * a non-zero number turns up, which then goes to ShowHelpTopic. ContextHelpMode does this for a
 * mouse press through an event filter on the whole application. That filter is installed while the
 * mode is on and stays until the release belonging to the swallowed press has been caught.
 */
#include "ui/contexthelp.h"

#include "ui/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace {

const char* const kHelpContextProperty = "helpContext";

// A widget's context, with a toolbar button speaking for its action and a
// toolbar for the action under the point.
int ownContext(const QWidget* widget, QPoint globalPos) {
    // A number set on the widget itself wins over that of its action.
    if (const int context = helpContext(widget))
        return context;
    // A button without a default action passes null on, which helpContext answers with 0.
    if (const auto* button = qobject_cast<const QToolButton*>(widget))
        return helpContext(button->defaultAction());
    if (const auto* toolBar = qobject_cast<const QToolBar*>(widget))
        return helpContext(toolBar->actionAt(toolBar->mapFromGlobal(globalPos)));
    return 0;
}

// The nearest context from the widget upwards; 0 when none.
int inheritedContext(const QWidget* widget) {
    // parentWidget also leads from a dialog or tool window to its owner, so the search can leave
    // the window it began in.
    for (; widget; widget = widget->parentWidget())
        if (const int context = helpContext(widget))
            return context;
    return 0;
}

// The top-level widget a mouse event was sent to (directly or through its window).
QWidget* receivingWindow(QObject* receiver) {
    // An application-wide filter sees a mouse event at the QWindow as well as at the widget, so
    // both kinds of receiver are resolved to the top-level widget.
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        const QWidgetList topLevels = QApplication::topLevelWidgets();
        for (QWidget* topLevel : topLevels)
            if (topLevel->windowHandle() == window)
                return topLevel;
    }
    // HelpContextAt takes null and answers 0.
    return nullptr;
}

bool isHelpButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton;
}

} // namespace

void setHelpContext(QObject* widgetOrAction, int context) {
    if (widgetOrAction)
        widgetOrAction->setProperty(kHelpContextProperty, context);
}

int helpContext(const QObject* widgetOrAction) {
    // An object without the property yields an invalid QVariant, which converts to 0.
    return widgetOrAction ? widgetOrAction->property(kHelpContextProperty).toInt() : 0;
}

int HelpContextAt(QWidget* root, QPoint globalPos) {
    if (!root || !root->rect().contains(root->mapFromGlobal(globalPos)))
        return 0;
    // childAt returns null where no child covers the point; the root then speaks for itself.
    QWidget* widget = root->childAt(root->mapFromGlobal(globalPos));
    if (!widget)
        widget = root;
    for (; widget; widget = widget->parentWidget()) {
        if (const int context = ownContext(widget, globalPos))
            return context;
        // Unlike inheritedContext, the search ends at root, so a dialog does not pick up the
        // context of its owner.
        if (widget == root)
            break;
    }
    return 0;
}

// A child with a cursor of its own does not take its parent's, so the cursor is set at each level.
// A hidden child is skipped together with everything below it.
void SetCursorDeep(QWidget* widget, const QCursor& cursor) {
    if (!widget)
        return;
    widget->setCursor(cursor);
    const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (child->isVisible())
            SetCursorDeep(child, cursor);
}

void installHelpKey(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] {
        // The shortcut also answers in the window's tool windows (which have
        // no help key of their own: two would cancel each other out); their
        // focused widget speaks for itself where it has a context.
        QWidget* focus = QApplication::focusWidget();
        // A focused widget inside the window is kept even when nothing above it has a context;
        // topic 0 is requested then. Without any focused widget the window itself is asked.
        if (!focus || (!window->isAncestorOf(focus) && inheritedContext(focus) == 0))
            focus = window;
        ShowHelpTopic(inheritedContext(focus));
    });
}

// ---- ContextHelpMode ---------------------------------------------------------

ContextHelpMode::ContextHelpMode(QObject* parent) : QObject(parent) {}

// Undoes the cursor and the filter directly rather than through setEnabled, so no enabledChanged
// is emitted during destruction.
ContextHelpMode::~ContextHelpMode() {
    if (m_enabled)
        QApplication::restoreOverrideCursor();
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void ContextHelpMode::setEnabled(bool enabled) {
    // Override cursors form a stack. Ignoring a repeated value keeps one restore for each set.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QApplication::restoreOverrideCursor();
    updateFilter();
    Q_EMIT enabledChanged(enabled);
}

void ContextHelpMode::updateFilter() {
    // After a press has ended the mode, the pending release alone keeps the filter installed.
    const bool needed = m_enabled || m_swallowRelease != Qt::NoButton;
    if (needed == m_filtering)
        return;
    m_filtering = needed;
    if (needed)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ContextHelpMode::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons pass through and leave the mode on.
        if (!m_enabled || !isHelpButton(mouse->button()))
            break;
        const QPoint globalPos = mouse->globalPosition().toPoint();
        const int context = HelpContextAt(receivingWindow(watched), globalPos);
        // This must be set before setEnabled(false): updateFilter would otherwise remove the
        // filter and the release would reach the widget. After a left press, the left release
        // clears the field and only then is the filter removed.
        m_swallowRelease = mouse->button();
        setEnabled(false);
        Q_EMIT helpRequested(context);
        ShowHelpTopic(context);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release of a different button goes on to its receiver, and the wait continues.
        if (m_swallowRelease == Qt::NoButton || mouse->button() != m_swallowRelease)
            break;
        m_swallowRelease = Qt::NoButton;
        updateFilter();
        return true;
    }
    case QEvent::KeyPress:
        if (m_enabled && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            setEnabled(false);
            return true;
        }
        break;
    default:
        break;
    }
    // The base class returns false, so events not handled above are delivered normally.
    return QObject::eventFilter(watched, event);
}
