#pragma once
// The column settings dialog: switches the standard columns of the games table
// on and off and adds or deletes user columns (every column whose name is not
// a standard one).

#include <QDialog>
#include <string>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class Taddnewcolumnform;
class TDatabaseGrid;

class Tcolumnsettingsform final : public QDialog {
    Q_OBJECT
public:
    explicit Tcolumnsettingsform(QWidget* parent = nullptr);

    // The games table the dialog shows and changes (not owned; must outlive
    // its use here). Fills both lists.
    void setTable(TDatabaseGrid& games);

    // Fills both lists from the table: the standard columns, checked when
    // present, and the user columns in column order.
    void fillLists();

    // What "&Delete" does: deletes the selected user column, after asking when
    // it holds data. False when nothing was deleted.
    bool deleteSelectedUserColumn();

    Taddnewcolumnform* addColumnForm() const { return m_addForm; }

Q_SIGNALS:
    // A column was added or deleted; views of the table must follow.
    void columnsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void standardEntryChanged(QListWidgetItem* item);
    void updateDeleteButton();
    void addClicked();
    // Deletes a column after asking when it holds data; false when the user said No.
    bool deleteColumnAsked(const std::string& name);

    TDatabaseGrid* m_table = nullptr;
    QListWidget* m_fixedColumns = nullptr;
    QListWidget* m_userColumns = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    Taddnewcolumnform* m_addForm = nullptr;
    bool m_filling = false;
};
