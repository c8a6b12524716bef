#pragma once
// Questions and messages to the user. The desktop program answers them with
// message boxes, shelvio-cli on the terminal, tests with scripted answers.

#include <string>
#include <vector>

enum class Answer { Yes, No, Cancel };

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // A question with Yes and No, and Cancel when withCancel is set.
    virtual Answer ask(const std::string& question, bool withCancel) = 0;
    // A Yes/No question whose Yes throws work away: where a default answer is
    // offered (Enter), it is No.
    virtual Answer askBeforeLosingWork(const std::string& question) { return ask(question, false); }
    // An error or notice; returns when the user has seen it.
    virtual void showMessage(const std::string& text) = 0;
    // A question with several answers (button texts) and Cancel: the index of
    // the answer chosen, or -1 for Cancel (also the default answer, where one
    // is offered). Without a way to ask, Cancel.
    virtual int choose(const std::string& question, const std::vector<std::string>& answers) {
        (void)answers;
        showMessage(question);
        return -1;
    }
    // The same with a detail text (which file, and why) that the user can
    // unfold; shown as the plain message where there is no room for details.
    virtual void showDetailedMessage(const std::string& text, const std::string& detail) {
        (void)detail;
        showMessage(text);
    }
};

// The program's user interface; never null (by default messages go to
// standard error and questions are answered with Cancel, or No without Cancel).
UserInterface& programUserInterface();
// Installs another one (not owned); nullptr restores the default.
void setUserInterface(UserInterface* userInterface);
