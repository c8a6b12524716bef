#pragma once
// The add column dialog: asks for the name and type (Text or Number) of a new
// user column of the games table and adds it.

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TDatabaseGrid;

class Taddnewcolumnform final : public QDialog {
    Q_OBJECT
public:
    explicit Taddnewcolumnform(QWidget* parent = nullptr);

    // The table that gets the new column (not owned; must outlive its use here).
    void setTable(TDatabaseGrid& games) { m_table = &games; }

    // The "&OK" logic. An empty name adds nothing; a name already used by a
    // column (compared case-insensitively) is refused with a message. "|"
    // cannot be part of a column name and is left out. True when a column was
    // added (columnAdded() has then been emitted).
    bool addNewColumn(const std::string& name, const std::string& type);

    // The type chosen with the radio buttons: "Text" or "Number".
    std::string selectedType() const;

Q_SIGNALS:
    void columnAdded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void okClicked();

    TDatabaseGrid* m_table = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QRadioButton* m_textButton = nullptr;
    QRadioButton* m_numberButton = nullptr;
};
