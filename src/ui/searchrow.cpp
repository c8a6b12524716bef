/*
 * Keeps a one-line table widget in step with a DatabaseGridView through signals. Scrolling and
 * single width changes are passed on directly, while changes of range, structure or columns run
 * CopyLayout, during which m_copying silences the scroll handlers. The typed values live in the
 * row's items, which are made when a cell is first edited or set, and values() reads them out as
 * bytes. Enter ends in searchRequested, whether it comes from an open editor or from the row
 * itself; the search is left to whoever is connected.
 */
#include "ui/searchrow.h"

#include "engine/databasegrid.h"
#include "engine/textcodec.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

SearchRow::SearchRow(DatabaseGridView& table, QWidget* parent)
    : QTableWidget(1, 0, parent), m_table(table) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The handlers below copy raw scroll values between the two bars, which only agree when both
    // count in the same unit, pixels or columns.
    setHorizontalScrollMode(m_table.horizontalScrollMode());
    // The row follows the table's current column without opening an editor
    // (which would take the keyboard from the table): its cells open on a
    // click, a typed key or F2. No cell is drawn selected.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // editItem does nothing without an item, so an untouched cell gets an empty one first.
        if (!item(index.row(), index.column()))
            setItem(index.row(), index.column(), new QTableWidgetItem);
        editItem(item(index.row(), index.column()));
    });
    setToolTip(
        QStringLiteral("edit search values (with or without wildcards) for the above column"));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, toQColor(kBackground));
    setPalette(colours);

    // The table leads; scrolling the row itself moves the table too.
    connect(m_table.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_copying)
            horizontalScrollBar()->setValue(value);
    });
    connect(m_table.horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { CopyLayout(); });
    // The vertical bar coming or going changes the width left for the columns, so the margin has
    // to be worked out again.
    connect(m_table.verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { CopyLayout(); });
    // The two scroll handlers do not chase each other: a bar set to the value it already has emits
    // nothing.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_copying)
            m_table.horizontalScrollBar()->setValue(value);
    });
    connect(m_table.horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { setColumnWidth(col, size); });
    connect(&m_table.gridModel(), &DatabaseGridModel::structureChanged, this,
            &SearchRow::CopyLayout);
    connect(&m_table.gridModel(), &QAbstractItemModel::columnsInserted, this,
            &SearchRow::CopyLayout);
    connect(&m_table.gridModel(), &QAbstractItemModel::columnsRemoved, this,
            &SearchRow::CopyLayout);
    connect(&m_table.gridModel(), &DatabaseGridModel::currentCellChanged, this,
            [this](int col, int) {
                // Moving the current cell commits and closes an open editor, so a value being
                // typed is left alone.
                if (col >= 0 && col < columnCount() && state() != EditingState)
                    setCurrentCell(0, col);
            });
    CopyLayout();
}

void SearchRow::CopyLayout() {
    // The steps below can move this row's own scroll bar; the flag keeps that from scrolling the
    // table.
    m_copying = true;
    const TDatabaseGrid& table = m_table.databaseGrid();
    const int columns = table.ColCount();
    if (columnCount() != columns)
        setColumnCount(columns);
    for (int col = 0; col < columns; ++col) {
        setColumnWidth(col, m_table.columnWidth(col));
        // A moved column is moved in the table itself, so logical order is the order shown.
        const int visual = m_table.horizontalHeader()->visualIndex(col);
        const int here = horizontalHeader()->visualIndex(col);
        // visualIndex is -1 for a section that a header does not have; such a column stays where
        // it is.
        if (visual >= 0 && here >= 0 && visual != here)
            horizontalHeader()->moveSection(here, visual);
    }
    setFont(m_table.font());
    const int rowHeight = m_table.verticalHeader()->defaultSectionSize();
    setRowHeight(0, rowHeight);
    setFixedHeight(rowHeight + 4);
    if (m_table.databaseGrid().Col() < columns && state() != EditingState)
        setCurrentCell(0, m_table.databaseGrid().Col());
    // The row's cells span as wide as the table's, which loses the width of its
    // vertical scroll bar.
    const QScrollBar* vertical = m_table.verticalScrollBar();
    setViewportMargins(0, 0, vertical->isVisibleTo(&m_table) ? vertical->width() : 0, 0);
    // setValue clamps to the row's own range, so widths and margin are set before the position is
    // copied.
    horizontalScrollBar()->setValue(m_table.horizontalScrollBar()->value());
    m_copying = false;
}

// A cell without an item counts as empty, so the result has columnCount() entries: three columns
// with only the second filled give an empty string, the text and an empty string.
std::vector<std::string> SearchRow::values() const {
    std::vector<std::string> values;
    for (int col = 0; col < columnCount(); ++col) {
        const QTableWidgetItem* cell = item(0, col);
        values.push_back(cell ? cellBytes(cell->text()) : std::string());
    }
    return values;
}

void SearchRow::setValue(int col, const QString& value) {
    if (col < 0 || col >= columnCount())
        return;
    if (QTableWidgetItem* cell = item(0, col))
        cell->setText(value);
    else
        setItem(0, col, new QTableWidgetItem(value));
}

// Hides QTableWidget::clear, which is not virtual and removes the items and headers; this one only
// empties the texts.
void SearchRow::clear() {
    for (int col = 0; col < columnCount(); ++col)
        setValue(col, QString());
}

void SearchRow::editCurrentColumn() {
    // With no columns the upper bound is max(0, -1) = 0, which keeps the bounds of clamp in order
    // until the return below. With five columns and Col() at 7, column 4 is edited.
    const int col = std::clamp(m_table.databaseGrid().Col(), 0, std::max(0, columnCount() - 1));
    if (columnCount() == 0)
        return;
    setFocus(Qt::ShortcutFocusReason);
    setCurrentCell(0, col);
    if (!item(0, col))
        setItem(0, col, new QTableWidgetItem);
    editItem(item(0, col));
}

// The delegate commits the text before it asks for the editor to close, so a listener to
// searchRequested already finds it in values().
void SearchRow::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    // Enter in the editor comes as a submit.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        Q_EMIT searchRequested();
}

void SearchRow::keyPressEvent(QKeyEvent* event) {
    // While an editor is open, Enter is reported through closeEditor; taking it here as well would
    // ask for the search twice.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        Q_EMIT searchRequested();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
