#pragma once
// The progress window: a small tool window with a bar and a stop button that
// the long operations (merging, importing, reference checks) use through the
// progress interface. The percentage also shows in the application's and the
// main window's title. While a stoppable operation runs, every other window is
// disabled, so the stop button is all the user can reach; each window gets its
// former state back at the end. A start while an operation runs (a merge that
// an import starts) nests: the outermost finish restores titles and windows.

#include "engine/progress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <vector>

class QProgressBar;
class QToolButton;

class TProgressbarForm final : public QDialog, public Progress {
    Q_OBJECT
public:
    explicit TProgressbarForm(QWidget* mainWindow);

    void Start(int maximum, const std::string& caption, bool stoppable) override;
    void SetPosition(int position) override;
    bool Stopped() override { return m_stopped; }
    void Finish() override;
    // Whether an operation runs (between the first Start and its Finish).
    bool running() const { return m_running > 0; }

    QProgressBar& bar() const { return *m_bar; }
    QToolButton& stopButton() const { return *m_stopButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* m_mainWindow;
    QProgressBar* m_bar;
    QToolButton* m_stopButton;
    bool m_stopped = false;
    int m_divisor = 1;
    QString m_savedTitle;
    QString m_savedCaption;
    QString m_shownTitle;
    QPointer<QWidget> m_previousActive;
    std::vector<std::pair<QPointer<QWidget>, bool>> m_savedEnabled;
    QElapsedTimer m_sinceEvents;
    // Operations running: a start inside another is counted, not saved again.
    int m_running = 0;
    bool m_disabledWindows = false;
};
