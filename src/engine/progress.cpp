/*
 * Holds the current progress display behind a pointer that is never null, so callers can report
 * without checking, and computes percentages.
 */
#include "engine/progress.h"

namespace {

class SilentProgress final : public Progress {
public:
    void Start(int, const std::string&, bool) override {}
    void SetPosition(int) override {}
    bool Stopped() override { return false; }
    void Finish() override {}
};

SilentProgress silentProgress;
Progress* current = &silentProgress;

} // namespace

Progress& programProgress() {
    return *current;
}

void setProgress(Progress* progress) {
    current = progress ? progress : &silentProgress;
}

int progressPercent(int position, int maximum) {
    // Widened before multiplying: position x 100 would overflow an int from 21474837 on.
    const long long divisor = maximum == 0 ? 1 : maximum;
    return static_cast<int>(static_cast<long long>(position) * 100 / divisor);
}
