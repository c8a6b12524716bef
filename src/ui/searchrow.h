#pragma once
// The search row under a catalogue table: one editable line of cells, one per
// column of the table, kept aligned with it (column widths and order, scrolling
// both ways). Enter in a cell asks for the search.

#include <QTableWidget>

#include <string>
#include <vector>

class DatabaseGridView;

class SearchRow final : public QTableWidget {
    Q_OBJECT
public:
    // Light yellow, as 0x00BBGGRR: 10551295.
    static constexpr unsigned kBackground = 10551295;

    explicit SearchRow(DatabaseGridView& table, QWidget* parent = nullptr);

    // The values typed, one per column of the table, as bytes.
    std::vector<std::string> values() const;
    void setValue(int col, const QString& value);
    void clear();
    // Focuses the cell under the table's current column and opens its editor.
    void editCurrentColumn();

    // Takes the table's column count, widths, current column, row height, font
    // and horizontal scrolling.
    void CopyLayout();

Q_SIGNALS:
    // Enter was pressed in the row.
    void searchRequested();

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DatabaseGridView& m_table;
    bool m_copying = false;
};
