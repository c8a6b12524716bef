#pragma once
// Questions and messages as modal message boxes.

#include "engine/userinterface.h"

class QWidget;

class MessageBoxes final : public UserInterface {
public:
    explicit MessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    Answer Ask(const std::string& question, bool withCancel) override;
    void ShowMessage(const std::string& text) override;
    void ShowDetailedMessage(const std::string& text, const std::string& detail) override;

private:
    QWidget* m_parent;
};
