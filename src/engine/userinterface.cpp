/*
 * Holds the one current user interface and a fallback that prints to standard error and answers
 * questions without reading any input.
 */
#include "engine/userinterface.h"

#include <cstdio>

namespace {

class TerminalInterface final : public UserInterface {
public:
    Answer ask(const std::string& question, bool withCancel) override {
        std::fprintf(stderr, "%s\n", question.c_str());
        return withCancel ? Answer::Cancel : Answer::No;
    }
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void showDetailedMessage(const std::string& text, const std::string& detail) override {
        std::fprintf(stderr, "%s\n%s\n", text.c_str(), detail.c_str());
    }
};

TerminalInterface terminalInterface;
UserInterface* current = &terminalInterface;

} // namespace

UserInterface& programUserInterface() {
    return *current;
}

void setUserInterface(UserInterface* userInterface) {
    // The pointer is kept without ownership, so the object must outlive its use here or be
    // replaced first.
    current = userInterface ? userInterface : &terminalInterface;
}
