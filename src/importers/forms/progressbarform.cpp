#include "importers/forms/progressbarform.h"

#include "engine/textcodec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {

// How often a stoppable operation lets the windows react at most.
constexpr int kEventIntervalMs = 25;

} // namespace

TProgressbarForm::TProgressbarForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_mainWindow(mainWindow), m_bar(new QProgressBar(this)), m_stopButton(new QToolButton(this)) {
    setObjectName(QStringLiteral("ProgressbarForm"));
    setModal(false);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setMinimum(0);
    m_bar->setTextVisible(false);
    m_stopButton->setObjectName(QStringLiteral("StopButton"));
    m_stopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    m_stopButton->setToolTip(QStringLiteral("click here to break the current procedure..."));
    m_stopButton->setFixedWidth(43);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_stopButton);
    setFixedSize(319, 24);
    connect(m_stopButton, &QToolButton::clicked, this, [this] { m_stopped = true; });
}

void TProgressbarForm::Start(int maximum, const std::string& caption, bool stoppable) {
    m_bar->setMaximum(std::max(maximum, 0));
    m_bar->setValue(0);
    setWindowTitle(utf8String(caption));
    // A start inside a running operation (a merge inside an import) keeps the
    // titles and window states saved by the first: they are what Finish gives back.
    const bool nested = m_running > 0;
    ++m_running;
    if (!nested) {
        m_savedTitle = QApplication::applicationDisplayName();
        m_savedCaption = m_mainWindow ? m_mainWindow->windowTitle() : QString();
        m_previousActive = QApplication::activeWindow();
        m_savedEnabled.clear();
        m_disabledWindows = false;
    }
    m_shownTitle.clear();
    m_divisor = maximum == 0 ? 1 : maximum;
    m_stopped = false;
    m_stopButton->setEnabled(stoppable);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    if (stoppable && !m_disabledWindows) {
        // All states are taken before any window is disabled: disabling the
        // main window also disables the windows it owns, whose state would
        // otherwise be recorded (and given back) as disabled.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window != this)
                m_savedEnabled.emplace_back(window, window->isEnabled());
        for (const auto& [window, enabled] : m_savedEnabled)
            window->setEnabled(false);
        // Being a child of the main window, this one is re-enabled after it.
        setEnabled(true);
        m_disabledWindows = true;
    }
    m_sinceEvents.start();
}

void TProgressbarForm::SetPosition(int position) {
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
    if (m_running == 0)
        return; // after Finish the titles are the saved ones again
    const QString title = m_savedTitle + QStringLiteral(" (") +
                          QString::number(progressPercent(position, m_divisor)) +
                          QStringLiteral(" %)");
    // Titles change only when the percentage does; a long loop stays fast.
    if (title != m_shownTitle) {
        m_shownTitle = title;
        QApplication::setApplicationDisplayName(title);
        if (m_mainWindow)
            m_mainWindow->setWindowTitle(title);
    }
    if (m_stopButton->isEnabled() && m_sinceEvents.elapsed() >= kEventIntervalMs) {
        QApplication::processEvents();
        m_sinceEvents.restart();
    }
}

void TProgressbarForm::Finish() {
    if (m_running > 1) {
        // The outer operation goes on: its titles come back with its next position.
        --m_running;
        m_shownTitle.clear();
        return;
    }
    m_running = 0;
    QApplication::setApplicationDisplayName(m_savedTitle);
    if (m_mainWindow)
        m_mainWindow->setWindowTitle(m_savedCaption);
    if (m_disabledWindows) {
        for (const auto& [window, enabled] : m_savedEnabled)
            if (window)
                window->setEnabled(enabled);
    }
    m_savedEnabled.clear();
    m_disabledWindows = false;
    hide();
    if (m_mainWindow)
        m_mainWindow->activateWindow();
    if (m_previousActive)
        m_previousActive->activateWindow();
}

// The close is refused, so the window stays until the operation notices the flag and calls Finish.
void TProgressbarForm::closeEvent(QCloseEvent* event) {
    m_stopped = true;
    event->ignore();
}

// Reached by the Escape key; QDialog's own reject would hide the window while the operation still
// runs.
void TProgressbarForm::reject() {
    m_stopped = true;
}
