#pragma once
// The progress of a long operation (a merge, an import, a reference check).
// The desktop program shows the progress window, shelvio-cli a text bar on a
// terminal, tests record the calls. Callers call Start, then SetPosition and
// Stopped as they go, and always Finish at the end, also when they leave early.

#include <string>

class Progress {
public:
    virtual ~Progress() = default;
    // Begins an operation running from 0 to maximum; a stoppable one may be
    // ended by the user (Stopped then returns true).
    virtual void Start(int maximum, const std::string& caption, bool stoppable) = 0;
    virtual void SetPosition(int position) = 0;
    virtual bool Stopped() = 0;
    virtual void Finish() = 0;
};

// The program's progress display; never null (by default nothing is shown and
// nothing is ever stopped).
Progress& programProgress();
// Installs another one (not owned); nullptr restores the default.
void setProgress(Progress* progress);

// The whole percentage position x 100 / maximum (a maximum of 0 counts as 1),
// as the progress displays show it.
int progressPercent(int position, int maximum);

// Calls Finish when it goes out of scope, so an early return cannot leave the
// display up.
class ProgressScope final {
public:
    ProgressScope(Progress& progress, int maximum, const std::string& caption, bool stoppable)
        : m_progress(progress) {
        m_progress.Start(maximum, caption, stoppable);
    }
    ~ProgressScope() { m_progress.Finish(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& m_progress;
};
