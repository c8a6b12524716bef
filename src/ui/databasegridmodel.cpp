/*
 * Presents a TDatabaseGrid as a Qt table model. The table counts records from 1 and Qt counts rows
 * from 0, so each crossing adds or subtracts one, while column numbers are the same on both sides.
 * The model registers as the table's observer and turns its notices into Qt's insert, remove,
 * reset and dataChanged calls. Edits go from setData to the table, and setData emits no
 * dataChanged itself. Once the table reports its destruction, m_tableGone makes the model empty
 * and keeps later calls from reaching the dead reference.
 */
#include "ui/databasegridmodel.h"

#include "engine/asciitext.h"
#include "engine/textcodec.h"

namespace {

// The first bytes of a text, cut back to a whole UTF-8 character.
std::string_view cutForPainting(std::string_view text) {
    if (text.size() <= static_cast<std::size_t>(DatabaseGridModel::MaxPaintedBytes))
        return text;
    std::size_t end = DatabaseGridModel::MaxPaintedBytes;
    // text[end] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so it moves back to the lead byte, which is left out too. If the limit falls
    // between 0xC3 and 0xA9, both bytes go.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string toBytes(const QVariant& value) {
    return cellBytes(value.toString());
}

} // namespace

QColor toQColor(Color color) {
    // Color keeps red in the lowest byte and blue in the third: 0x0000FF is red, 0xFF0000 blue.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The reverse of toQColor; the alpha value is dropped.
Color fromQColor(const QColor& color) {
    return static_cast<Color>(color.red()) | (static_cast<Color>(color.green()) << 8) |
           (static_cast<Color>(color.blue()) << 16);
}

DatabaseGridModel::DatabaseGridModel(TDatabaseGrid& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {
    // The table now holds a pointer to this model, which the destructor has to withdraw.
    m_table.addObserver(this);
}

DatabaseGridModel::~DatabaseGridModel() {
    // After tableDestroyed the reference is dangling and must not be used, even to unregister.
    if (!m_tableGone)
        m_table.removeObserver(this);
}

void DatabaseGridModel::tableDestroyed(TDatabaseGrid&) {
    beginResetModel();
    // Set inside the reset, so views that read the counts again afterwards find 0 rows and 0
    // columns.
    m_tableGone = true;
    endResetModel();
}

int DatabaseGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() || m_tableGone ? 0 : m_table.RecordCount();
}

int DatabaseGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || m_tableGone ? 0 : m_table.ColCount();
}

QVariant DatabaseGridModel::data(const QModelIndex& index, int role) const {
    // checkIndex compares the index with rowCount and columnCount. Both are 0 once the table is
    // gone, so this also guards each use of m_table below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int col = index.column();
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return displayString(cutForPainting(m_table.displayText(col, row)));
    case Qt::EditRole:
    case RawTextRole:
        // Editors get the cell's full text. Only the display and tooltip texts are cut, as an
        // editor filled with a cut text would write it back shortened.
        return displayString(m_table.cell(col, row));
    case Qt::BackgroundRole: {
        const bool marked = m_table.IsMarked(row);
        // A handler replaces the usual colour for marked rows: it is told about the mark and
        // decides alone. Leaving the colour at clWindow means no background of its own, and the
        // view paints its default.
        if (m_table.OnGetCellColor) {
            Color color = clWindow;
            m_table.OnGetCellColor(m_table, col, row, marked, color);
            return color == clWindow ? QVariant() : QVariant(toQColor(color));
        }
        return marked ? QVariant(toQColor(m_table.MarkedColor())) : QVariant();
    }
    case MarkedRole:
        return m_table.IsMarked(row);
    case ColumnTypeRole:
        return utf8String(m_table.ColumnType(col));
    case ColumnNameRole:
        return displayString(m_table.columnName(col));
    case Qt::ToolTipRole:
        return displayString(cutForPainting(m_table.displayText(col, row)));
    case OwnerDrawRole:
        return m_table.ColumnInList(m_table.columnName(col), m_table.OwnerDrawColumns());
    case ShortenedFileRole:
        return m_table.ShortenFileNames() && m_table.ColumnType(col) == "File";
    case WrappedTextRole:
        // Only a cell that really contains a carriage return is reported as wrapped.
        return m_table.WrapText() && m_table.cell(col, row).find('\r') != std::string::npos;
    default:
        return {};
    }
}

namespace {

// Blanks, an optional sign, digits, blanks; or nothing at all.
bool isWholeNumber(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    // Blank text counts as valid, so a number can be cleared.
    if (begin == end)
        return true;
    if (text[begin] == '-' || text[begin] == '+')
        ++begin;
    if (begin == end)
        return false;
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

bool DatabaseGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int col = index.column();
    const int row = index.row() + 1;
    // Lookup columns come first: their text goes to chooseLookupValue and skips the number check
    // below.
    if (isLookupEditable(col))
        return m_table.chooseLookupValue(col, row, toBytes(value));
    const std::string text = toBytes(value);
    // A Number column takes whole numbers (or nothing); anything else is refused
    // and the cell keeps its value.
    if (sameTextAscii(m_table.ColumnType(col), "Number") && !isWholeNumber(text))
        return false;
    return m_table.editCell(col, row, text);
}

QVariant DatabaseGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || m_tableGone)
        return {};
    // Row headings show the table's own record numbers, starting at 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return displayString(m_table.headerText(section));
}

Qt::ItemFlags DatabaseGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || m_tableGone)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The primary key ties lines together ("Directory" refers to it): it is the
    // table's to give, never typed.
    const bool key = !m_table.PrimaryKeyColumn().empty() &&
                     sameTextAscii(m_table.columnName(index.column()), m_table.PrimaryKeyColumn());
    // The key test overrides both ways of editing, so a primary key that is also a lookup column
    // stays read-only.
    if (!key && (m_table.canEditColumn(index.column()) || isLookupEditable(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// A lookup column can be edited when the database is writable and the column is not among the
// denied ones. setData and flags both ask here, so a cell offered for choosing is also stored by
// choosing.
bool DatabaseGridModel::isLookupEditable(int col) const {
    if (m_tableGone)
        return false;
    const std::string& name = m_table.columnName(col);
    return !m_table.ReadOnlyDatabase() && m_table.ColumnInList(name, m_table.LookupColumns()) &&
           !m_table.ColumnInList(name, m_table.DeniedColumns());
}

// Lists each record of the lookup's target table as its primary key and the text of the result
// column. The row is the table's number, counted from 1, not a model row. The list is empty when
// no lookup applies here or either column is not found.
QList<QPair<QString, QString>> DatabaseGridModel::lookupItems(int col, int row) const {
    QList<QPair<QString, QString>> items;
    if (m_tableGone)
        return items;
    std::string resultColumn;
    TDatabaseGrid* target = nullptr;
    if (!m_table.LookupPossible(col, row) ||
        !m_table.GetLookupTarget(col, row, resultColumn, target))
        return items;
    const int keyCol = target->ColumnIndex(target->PrimaryKeyColumn());
    const int shownCol = target->ColumnIndex(resultColumn);
    if (keyCol < 0 || shownCol < 0)
        return items;
    items.reserve(target->RecordCount());
    for (int r = 1; r <= target->RecordCount(); ++r)
        items.append(
            {displayString(target->cell(keyCol, r)), displayString(target->cell(shownCol, r))});
    return items;
}

void DatabaseGridModel::beginInsertRecords(int firstRow, int count) {
    // Qt wants the first and last row inclusive, counted from 0. Three records from record 5 on
    // become rows 4 to 6.
    beginInsertRows({}, firstRow - 1, firstRow + count - 2);
}
void DatabaseGridModel::endInsertRecords() {
    endInsertRows();
}
void DatabaseGridModel::beginRemoveRecords(int firstRow, int count) {
    // Same conversion as for inserting; the range names the rows as they stand before the removal.
    beginRemoveRows({}, firstRow - 1, firstRow + count - 2);
}
void DatabaseGridModel::endRemoveRecords() {
    endRemoveRows();
}
void DatabaseGridModel::beginReset() {
    beginResetModel();
}
void DatabaseGridModel::endReset() {
    endResetModel();
    // A reset makes views forget their current cell, so the table's position is announced again
    // once the reset is complete.
    Q_EMIT structureChanged();
    Q_EMIT currentCellChanged(m_table.Col(), m_table.Row());
}

void DatabaseGridModel::cellsChanged(int firstRow, int lastRow) {
    // Reports whole rows: records 2 to 4 become rows 1 to 3 across every column.
    Q_EMIT dataChanged(index(firstRow - 1, 0), index(lastRow - 1, m_table.ColCount() - 1));
}

void DatabaseGridModel::marksChanged() {
    // Without records the last row would be -1, which makes no valid index. The role list limits
    // the change to background and mark, as the texts are unaffected.
    if (m_table.RecordCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_table.RecordCount() - 1, m_table.ColCount() - 1),
                           {Qt::BackgroundRole, MarkedRole});
}

void DatabaseGridModel::currentCellMoved(int col, int row) {
    // Column and row are passed on unchanged, so receivers get the row in the table's numbering,
    // as in endReset.
    Q_EMIT currentCellChanged(col, row);
}
