/*
 * Declares the Qt version of the engine's UserInterface, whose boxes share one replaceable parent
 * widget.
 */
#pragma once
// Questions and messages as modal message boxes.

#include "engine/userinterface.h"

class QWidget;

class MessageBoxes final : public UserInterface {
public:
    explicit MessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    Answer ask(const std::string& question, bool withCancel) override;
    Answer askBeforeLosingWork(const std::string& question) override;
    void showMessage(const std::string& text) override;
    int choose(const std::string& question, const std::vector<std::string>& answers) override;
    void showDetailedMessage(const std::string& text, const std::string& detail) override;

private:
    // Not owned. Null gives boxes without a parent; a widget set here must live as long as boxes
    // are opened over it.
    QWidget* m_parent;
};
