#include "engine/userinterface.h"

#include <cstdio>

namespace {

class TTerminalInterface final : public TUserInterface {
public:
    TAnswer Ask(const std::string& question, bool withCancel) override {
        std::fprintf(stderr, "%s\n", question.c_str());
        return withCancel ? TAnswer::Cancel : TAnswer::No;
    }
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void ShowDetailedMessage(const std::string& text, const std::string& detail) override {
        std::fprintf(stderr, "%s\n%s\n", text.c_str(), detail.c_str());
    }
};

TTerminalInterface terminalInterface;
TUserInterface* current = &terminalInterface;

} // namespace

TUserInterface& UserInterface() {
    return *current;
}

void SetUserInterface(TUserInterface* userInterface) {
    current = userInterface ? userInterface : &terminalInterface;
}
