#pragma once
// The visible grid of a catalogue table: a table view over DatabaseGridModel
// with the table's painting (marked lines, owner-drawn columns, looked-up
// values, wrapped text, shortened file names), in-place editing with its
// refusals, the lookup combobox, the "..." cell button and the Delete key.
// Moving a column moves it in the table itself, with all its column lists.

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QToolButton;
class TDatabaseGrid;
class DatabaseGridModel;

// Paints an owner-drawn cell; returns true to let the grid paint its own text
// afterwards.
using OwnerDrawCell =
    std::function<bool(QPainter* painter, const QStyleOptionViewItem& option, int col, int row,
                       const QString& column, const QString& text)>;

class DatabaseGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DatabaseGridDelegate(DatabaseGridModel& model, QObject* parent = nullptr);

    OwnerDrawCell OnOwnerDrawCell;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    DatabaseGridModel& m_model;
};

class DatabaseGridView final : public QTableView {
    Q_OBJECT
public:
    explicit DatabaseGridView(TDatabaseGrid& table, QWidget* parent = nullptr);

    TDatabaseGrid& databaseGrid() const;
    DatabaseGridModel& gridModel() const { return *m_model; }
    DatabaseGridDelegate& delegate() const { return *m_delegate; }
    QToolButton& cellButton() const { return *m_button; }

    // Whether columns may be moved by dragging their headers.
    void setColumnMoving(bool allowed);
    // Takes the column widths and the row height from the table.
    void applyLayout();
    // Puts the "..." button over the current cell when its column has one.
    void PlaceButton();

    // A click on a column header asks for sorting by it (headerSortRequested),
    // a second click on the same header the other way; the header shows the
    // sort indicator.
    void setHeaderSorting(bool on);
    // The tooltip of an owner-drawn cell (empty for none); other cells show
    // their whole text when it is cut off.
    std::function<QString(int col, int row)> OwnerDrawnToolTip;

Q_SIGNALS:
    // The "..." button of a cell was pressed.
    void cellButtonClicked(int col, int row);
    // Enter, or F3, F4, F5 (as Qt key codes), with the cell editor closed.
    void lineKeyPressed(int key);
    // The left mouse button went down on row (a record number; 0 outside the
    // records) or up again; with the modifiers held.
    void linePressed(int row, Qt::KeyboardModifiers modifiers);
    void lineReleased();
    // Any key down or up in the table while its editor is closed (Qt key codes).
    void markKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void markKeyUp(int key, Qt::KeyboardModifiers modifiers);
    // The table lost the keyboard (to its own editor, another widget or window):
    // the release of a key held now goes elsewhere.
    void keyboardLeft();
    void headerSortRequested(int col, Qt::SortOrder order);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void followCurrentCell(int col, int row);
    void sectionMoved(int logical, int oldVisual, int newVisual);

    DatabaseGridModel* m_model;
    DatabaseGridDelegate* m_delegate;
    QToolButton* m_button;
    bool m_applyingLayout = false;
    bool m_headerSorting = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
