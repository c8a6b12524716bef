#pragma once
// The selection dialogs of the coded columns: flags, joysticks and problems.
// Each shows its items as a check list, ticked from the cell; OK writes the
// cell's new text, Cancel leaves it alone.

#include "catalogue/codedcolumns.h"

#include <QDialog>

#include <string>

class QListWidget;
class QListWidgetItem;

class CodedSelectionForm : public QDialog {
    Q_OBJECT
public:
    QListWidget& items() const { return *m_list; }
    // Shows the dialog for text; on OK text becomes the new value and true is
    // returned.
    bool edit(std::string& text);
    // The ticks shown now.
    std::vector<bool> ticks() const;
    void setTicks(const std::vector<bool>& ticks);

protected:
    CodedSelectionForm(QWidget* parent, const char* objectName, const char* caption,
                       const char* label, int helpContext, const std::vector<CodedItem>& items);
    virtual std::vector<bool> ticksFromText(const std::string& text) const = 0;
    virtual std::string textFromTicks(const std::vector<bool>& ticks) const = 0;
    virtual void itemTicked(int) {}

private:
    QListWidget* m_list;
};

class Tflagsform final : public CodedSelectionForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 4050;
    explicit Tflagsform(QWidget* parent = nullptr);

protected:
    std::vector<bool> ticksFromText(const std::string& text) const override;
    std::string textFromTicks(const std::vector<bool>& ticks) const override;
    void itemTicked(int item) override;
};

class Tjoystickform final : public CodedSelectionForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 4060;
    explicit Tjoystickform(QWidget* parent = nullptr);

protected:
    std::vector<bool> ticksFromText(const std::string& text) const override;
    std::string textFromTicks(const std::vector<bool>& ticks) const override;
};

class Tproblemform final : public CodedSelectionForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 4070;
    explicit Tproblemform(QWidget* parent = nullptr);

protected:
    std::vector<bool> ticksFromText(const std::string& text) const override;
    std::string textFromTicks(const std::vector<bool>& ticks) const override;
};

// The icons of the "Flags" and "Joysticks" cells (16 x 16), by icon index.
const QPixmap& flagIcon(int index);
const QPixmap& joystickIcon(int index);
// Paints a "Flags" or "Joysticks" cell's icons into rect (the background is
// painted already).
void paintFlagsCell(QPainter* painter, const QRect& rect, const std::string& text);
void paintJoysticksCell(QPainter* painter, const QRect& rect, const std::string& text);
