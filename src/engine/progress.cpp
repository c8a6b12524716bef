#include "engine/progress.h"

namespace {

class TSilentProgress final : public TProgress {
public:
    void Start(int, const std::string&, bool) override {}
    void SetPosition(int) override {}
    bool Stopped() override { return false; }
    void Finish() override {}
};

TSilentProgress silentProgress;
TProgress* current = &silentProgress;

} // namespace

TProgress& Progress() {
    return *current;
}

void SetProgress(TProgress* progress) {
    current = progress ? progress : &silentProgress;
}

int ProgressPercent(int position, int maximum) {
    const long long divisor = maximum == 0 ? 1 : maximum;
    return static_cast<int>(static_cast<long long>(position) * 100 / divisor);
}
