#pragma once
// The stand-ins every test uses for the user: a user interface that answers
// questions from a script and records what it was asked and shown, and a
// progress display that records each operation and can be told when to stop.

#include "engine/progress.h"
#include "engine/userinterface.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedUserInterface final : public UserInterface {
public:
    // Every question is answered with `otherwise` once `answers` runs out.
    explicit ScriptedUserInterface(Answer otherwise = Answer::Cancel) : otherwise(otherwise) {}

    Answer ask(const std::string& question, bool withCancel) override {
        questions.push_back(question);
        cancelOffered.push_back(withCancel);
        if (answers.empty()) {
            if (failUnscripted)
                ADD_FAILURE() << "unexpected question: " << question;
            return otherwise;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // A question with several answers: the next of `choices`, else Cancel.
    int choose(const std::string& question, const std::vector<std::string>& answers) override {
        questions.push_back(question);
        cancelOffered.push_back(true);
        offeredAnswers.push_back(answers);
        if (choices.empty()) {
            if (failUnscripted)
                ADD_FAILURE() << "unexpected question: " << question;
            return -1;
        }
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showDetailedMessage(const std::string& text, const std::string& detail) override {
        messages.push_back(text);
        details.push_back(detail);
    }

    // Whether the last question offered Cancel.
    bool lastOfferedCancel() const { return !cancelOffered.empty() && cancelOffered.back(); }

    std::deque<Answer> answers; // the answers, the first for the first question
    Answer otherwise;
    std::deque<int> choices;            // the answers to choose(), an index or -1 for Cancel
    bool failUnscripted = false;        // a question past the script fails the test
    std::vector<std::string> questions; // of ask() and choose()
    std::vector<bool> cancelOffered;    // one per question
    std::vector<std::vector<std::string>> offeredAnswers; // one per choose()
    std::vector<std::string> messages;
    std::vector<std::string> details; // of the detailed messages, in their order
};

// Installs a user interface as the program's for its lifetime.
class UserInterfaceScope final {
public:
    explicit UserInterfaceScope(UserInterface& userInterface) { setUserInterface(&userInterface); }
    ~UserInterfaceScope() { setUserInterface(nullptr); }
    UserInterfaceScope(const UserInterfaceScope&) = delete;
    UserInterfaceScope& operator=(const UserInterfaceScope&) = delete;
};

class RecordingProgress final : public Progress {
public:
    struct Operation {
        int maximum = -1;
        std::string caption;
        bool stoppable = false;
        std::vector<int> positions;
    };

    // With stopAt > 0 a stoppable operation is stopped once it has reached
    // that position, as a user pressing Stop would.
    explicit RecordingProgress(int stopAt = 0) {
        if (stopAt > 0)
            stopWhen = [stopAt](const RecordingProgress& progress) {
                const Operation& operation = progress.last();
                for (int position : operation.positions)
                    if (position >= stopAt)
                        return operation.stoppable;
                return false;
            };
    }

    void Start(int maximum, const std::string& caption, bool stoppable) override {
        operations.push_back({maximum, caption, stoppable, {}});
        ++starts;
        if (onStart)
            onStart(operations.back());
    }
    void SetPosition(int position) override {
        if (operations.empty())
            ADD_FAILURE() << "a position before Start";
        else
            operations.back().positions.push_back(position);
        allPositions.push_back(position);
    }
    bool Stopped() override { return stopWhen && stopWhen(*this); }
    void Finish() override { ++finishes; }

    // The operation begun last; an empty one before any.
    const Operation& last() const {
        static const Operation kNone;
        return operations.empty() ? kNone : operations.back();
    }
    // Operations begun and not finished.
    int open() const { return starts - finishes; }
    std::vector<std::string> captions() const {
        std::vector<std::string> result;
        for (const Operation& operation : operations)
            result.push_back(operation.caption);
        return result;
    }
    int lastPosition() const { return allPositions.empty() ? -1 : allPositions.back(); }

    // Asked by Stopped(); never stops without one.
    std::function<bool(const RecordingProgress&)> stopWhen;
    // Runs as each operation starts (to change the world between two of them).
    std::function<void(const Operation&)> onStart;
    std::vector<Operation> operations;
    std::vector<int> allPositions; // over all operations, in their order
    int starts = 0;
    int finishes = 0;
};
