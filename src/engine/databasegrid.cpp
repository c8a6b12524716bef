/*
 * Keeps a table of text cells under named columns, plus the state around it: current cell, marked
 * records, lookups into other tables and an index from key to record. Rows count from 1 and
 * columns from 0, while the cell store counts records from 0 and the "|" list helpers count fields
 * from 1, hence the many +1 and -1. Changes to the column list end in setDatabaseColumns, which
 * derives the rest again from the names. Key cells are written through setKeyCell so that the key
 * index follows; operations that renumber records drop the index, and the next lookup rebuilds it.
 * Observers hear of structural changes in begin/end pairs, while the On... callbacks report to the
 * owner.
 */
#include "engine/databasegrid.h"

#include "engine/megawildcard.h"
#include "engine/velmora.h"

#include <algorithm>

namespace {

// Lets columnName and ColumnType return a reference even when the column is out of range.
const std::string kEmpty;

// Removes exactly field n (1-based) and one of its separators; other empty
// fields stay, so lists that run parallel to the columns keep their alignment.
std::string withoutField(std::string_view text, int n, char separator) {
    auto fields = splitFields(text, separator);
    // A number outside the list leaves the text as it is. With n = 2, "a||c" becomes "a|c": the
    // blank field goes, and its neighbours keep their order.
    if (n < 1 || n > static_cast<int>(fields.size()))
        return std::string(text);
    fields.erase(fields.begin() + (n - 1));
    return JoinStringsChar(fields, separator);
}

// Reduces a type name to one of three spellings, ignoring ASCII case. A blank or unknown type
// becomes "Text".
std::string mapColumnType(std::string_view type) {
    if (sameTextAscii(type, "number"))
        return "Number";
    if (sameTextAscii(type, "file"))
        return "File";
    return "Text";
}

} // namespace

// Scopes may nest: moveColumn opens one and then calls setDatabaseColumns, which opens another.
// The depth counter lets only the outermost scope report, so observers see one beginReset and one
// endReset for the whole change.
TDatabaseGrid::ResetScope::ResetScope(TDatabaseGrid& table) : m_table(table) {
    if (m_table.m_resetDepth++ == 0)
        m_table.forEachObserver([](GridObserver& o) { o.beginReset(); });
}

TDatabaseGrid::ResetScope::~ResetScope() {
    if (--m_table.m_resetDepth == 0)
        m_table.forEachObserver([](GridObserver& o) { o.endReset(); });
}

void TDatabaseGrid::notifyCellsChanged(int firstRow, int lastRow) {
    if (observing())
        forEachObserver([=](GridObserver& o) { o.cellsChanged(firstRow, lastRow); });
}

// Null and repeated registrations are ignored, so an observer is notified once per event. The
// table keeps bare pointers and does not own them.
void TDatabaseGrid::addObserver(GridObserver* observer) {
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TDatabaseGrid::removeObserver(GridObserver* observer) {
    std::erase(m_observers, observer);
}

TDatabaseGrid::~TDatabaseGrid() {
    // Detach first, so an observer that reacts by removing itself finds nothing to do.
    const std::vector<GridObserver*> observers = std::move(m_observers);
    m_observers.clear();
    for (GridObserver* observer : observers)
        observer->tableDestroyed(*this);
}

// Both positions are 1-based, and "to" is the place the field has in the finished list. Moving 1
// to 3 in "a|b|c" first leaves "b|c", then gives "b|c|a"; moving 3 to 1 gives "c|a|b". Positions
// out of range return the list unchanged.
std::string MoveField(std::string_view list, int from, int to) {
    auto fields = splitFields(list, '|');
    const int count = static_cast<int>(fields.size());
    if (from < 1 || from > count || to < 1 || to > count || from == to)
        return std::string(list);
    std::string moved = std::move(fields[from - 1]);
    fields.erase(fields.begin() + (from - 1));
    if (static_cast<int>(fields.size()) < to)
        fields.push_back(std::move(moved));
    else
        fields.insert(fields.begin() + (to - 1), std::move(moved));
    return JoinStringsChar(fields, '|');
}

TDatabaseGrid::TDatabaseGrid() {
    m_cells.resize(1, 1);
    m_columnWidths.assign(1, 64);
}

// ---- Column properties -----------------------------------------------------

void TDatabaseGrid::setDatabaseColumns(const std::string& value) {
    // The scope stays open until the function returns, so the change callbacks below run before
    // observers get endReset.
    ResetScope reset(*this);
    m_databaseColumns = value;
    m_names = splitFields(value, '|');
    m_nameIndex.clear();
    // Blank names stay out of the index and cannot be found by name. emplace keeps an existing
    // entry, so among columns whose names differ only in case the leftmost is found.
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (!m_names[i].empty())
            m_nameIndex.emplace(upperCaseAscii(m_names[i]), static_cast<int>(i));
    // The names and their index must be in place first, because the setters below look columns up
    // by name and size their lists to m_colCount. There is at least one column, even for an empty
    // list.
    resizeColumns(std::max(1, static_cast<int>(m_names.size())));
    // Each setter gets its own field back, which fits that field to the new columns: lists lose
    // names that are gone, headers and types are padded or cut. The argument refers to the member
    // being written, so a setter must finish reading value before it assigns.
    setColumnHeaders(m_columnHeaders);
    setColumnTypes(m_columnTypes);
    setLookupColumns(m_lookupColumns);
    setButtonColumns(m_buttonColumns);
    setDeniedColumns(m_deniedColumns);
    setOwnerDrawColumns(m_ownerDrawColumns);
    setPrimaryKeyColumn(m_primaryKeyColumn);
    setSortColumns(m_sortColumns);
    // The column count may have shrunk below the current column.
    m_col = std::clamp(m_col, 0, m_colCount - 1);
    setHasChanged(true);
    if (OnLinesChanged)
        OnLinesChanged(*this);
}

// Existing widths are kept from the left and new columns start at 64. Columns are cut or added at
// the right end, so a caller that removes one from the middle must take out its data beforehand.
void TDatabaseGrid::resizeColumns(int count) {
    m_colCount = count;
    m_cells.resize(count, m_cells.records());
    m_columnWidths.resize(static_cast<std::size_t>(count), 64);
    invalidateKeyIndex();
}

// An empty value means no headers of their own, and headerText then shows the column names.
// Otherwise the list is brought to one field per column: "A" in a table of three columns is stored
// as "A||".
void TDatabaseGrid::setColumnHeaders(const std::string& value) {
    if (value.empty()) {
        m_columnHeaders.clear();
        return;
    }
    std::vector<std::string> fields = splitFields(value, '|');
    fields.resize(static_cast<std::size_t>(m_colCount));
    m_columnHeaders = JoinStringsChar(fields, '|');
}

void TDatabaseGrid::setColumnTypes(const std::string& value) {
    m_columnTypes = value;
    applyColumnTypes();
}

// Rewrites m_columnTypes with exactly one known type per column, and the key column is "Number"
// whatever was given. With columns ID|Name|Doc and key ID, the types "|file" become
// "Number|File|Text". AddColumn relies on this length when it appends a type.
void TDatabaseGrid::applyColumnTypes() {
    const std::vector<std::string> given = splitFields(m_columnTypes, '|');
    m_types.clear();
    m_types.reserve(static_cast<std::size_t>(m_colCount));
    for (int col = 0; col < m_colCount; ++col) {
        const bool isKey =
            !m_primaryKeyColumn.empty() && sameTextAscii(columnName(col), m_primaryKeyColumn);
        m_types.push_back(isKey ? "Number"
                                : mapColumnType(static_cast<std::size_t>(col) < given.size()
                                                    ? given[static_cast<std::size_t>(col)]
                                                    : std::string()));
    }
    m_columnTypes = JoinStringsChar(m_types, '|');
}

void TDatabaseGrid::setLookupColumns(const std::string& value) {
    m_lookupColumns = NormalizeColumnList(value);
}
void TDatabaseGrid::setButtonColumns(const std::string& value) {
    m_buttonColumns = NormalizeColumnList(value);
}
void TDatabaseGrid::setDeniedColumns(const std::string& value) {
    m_deniedColumns = NormalizeColumnList(value);
}
void TDatabaseGrid::setOwnerDrawColumns(const std::string& value) {
    m_ownerDrawColumns = NormalizeColumnList(value);
}
void TDatabaseGrid::setSortColumns(const std::string& value) {
    m_sortColumns = NormalizeColumnList(value);
}

// An unknown name leaves the table without a key: m_keyCol is -1 and the stored name is empty. A
// known one is stored in the spelling of the column list. The types are derived again because the
// key column forces its own.
void TDatabaseGrid::setPrimaryKeyColumn(const std::string& value) {
    m_keyCol = ColumnIndex(value);
    m_primaryKeyColumn = m_keyCol >= 0 ? columnName(m_keyCol) : std::string();
    applyColumnTypes();
    invalidateKeyIndex();
}

// ---- Table properties ------------------------------------------------------

void TDatabaseGrid::setRecordCount(int value) {
    // Counts below 1 are refused. The clamp of m_row to 1..RecordCount() needs an upper bound of
    // at least 1.
    if (value < 1 || value == RecordCount())
        return;
    ResetScope reset(*this);
    m_cells.resize(m_colCount, value);
    m_row = std::clamp(m_row, 1, RecordCount());
    invalidateKeyIndex();
}

// The callback runs only when the flag really changes, unlike OnHasChanged, which runs on each
// call of setHasChanged.
void TDatabaseGrid::setModified(bool value) {
    if (value == m_modified)
        return;
    m_modified = value;
    if (OnModified)
        OnModified(*this);
}

void TDatabaseGrid::setHasChanged(bool value) {
    m_hasChanged = value;
    // Setting the change flag also sets the modified flag; clearing it leaves the modified flag
    // alone.
    if (value)
        setModified(true);
    if (OnHasChanged)
        OnHasChanged(*this);
}

void TDatabaseGrid::setAutoInitPrimaryKey(bool value) {
    m_autoInitPrimaryKey = value;
    applyInitialKey();
}

// Gives the single record of an otherwise empty table the key "1". IsTableEmpty leaves the key
// column out, so a key already in that record is overwritten too. The write bypasses setCell, so
// no cellsChanged is sent from here.
void TDatabaseGrid::applyInitialKey() {
    if (m_autoInitPrimaryKey && m_keyCol >= 0 && IsTableEmpty())
        setKeyCell(1, "1");
}

// ---- Cells -----------------------------------------------------------------

void TDatabaseGrid::setCell(int col, int row, std::string_view value) {
    if (col < 0 || col >= m_colCount || row < 1 || row > RecordCount())
        return;
    // Blanking a cell may leave the record empty, which matters to the search for a reusable
    // record in NewRecord.
    if (value.empty())
        recordMayBeEmpty(row);
    if (col == m_keyCol) {
        setKeyCell(row, value);
    } else {
        m_cells.set(col, row - 1, value);
    }
    notifyCellsChanged(row, row);
}

// Requires a key column and a valid row; neither is checked here. A key with the same bytes ends
// the call early.
void TDatabaseGrid::setKeyCell(int row, std::string_view value) {
    const std::string_view cell = m_cells.get(m_keyCol, row - 1);
    if (cell == value)
        return;
    // The old key is copied because the view points at the cell that is about to be overwritten.
    // The index update runs after the write, since keyCellChanged compares against the stored
    // cells.
    const std::string old(cell);
    m_cells.set(m_keyCol, row - 1, value);
    keyCellChanged(row, old, m_cells.get(m_keyCol, row - 1));
}

const std::string& TDatabaseGrid::columnName(int col) const {
    return col >= 0 && col < static_cast<int>(m_names.size())
               ? m_names[static_cast<std::size_t>(col)]
               : kEmpty;
}

const std::string& TDatabaseGrid::ColumnType(int col) const {
    return col >= 0 && col < static_cast<int>(m_types.size())
               ? m_types[static_cast<std::size_t>(col)]
               : kEmpty;
}

// Once headers are set, a blank header field shows as blank and does not fall back to the column
// name.
std::string TDatabaseGrid::headerText(int col) const {
    return m_columnHeaders.empty() ? columnName(col) : GetField(m_columnHeaders, col + 1, '|');
}

// Positions out of range are pulled to the nearest cell, so the result is always true. Observers
// and the callback are told even if the cell was already current.
bool TDatabaseGrid::SelectCell(int col, int row) {
    m_col = std::clamp(col, 0, m_colCount - 1);
    m_row = std::clamp(row, 1, RecordCount());
    if (observing())
        forEachObserver([this](GridObserver& o) { o.currentCellMoved(m_col, m_row); });
    if (OnCellPositionChanged)
        OnCellPositionChanged(*this, columnName(m_col), m_col, m_row);
    return true;
}

// ---- Column operations -----------------------------------------------------

int TDatabaseGrid::ColumnIndex(std::string_view name) const {
    if (name.empty())
        return -1;
    // Column names are short: folded on the stack, found without an allocation.
    constexpr std::size_t kShortName = 64;
    if (name.size() > kShortName) {
        const auto it = m_nameIndex.find(upperCaseAscii(name));
        return it == m_nameIndex.end() ? -1 : it->second;
    }
    // Only the first name.size() bytes are filled and looked up; there is no terminating zero.
    char folded[kShortName];
    for (std::size_t i = 0; i < name.size(); ++i)
        folded[i] = upCaseChar(name[i]);
    const auto it = m_nameIndex.find(std::string_view(folded, name.size()));
    return it == m_nameIndex.end() ? -1 : it->second;
}

std::string TDatabaseGrid::CurrentColumnName() const {
    return columnName(m_col);
}

bool TDatabaseGrid::ColumnInList(std::string_view name, std::string_view list) const {
    int index = 0;
    return FindField(list, name, index, false, '|');
}

// Drops blank and unknown names and gives the rest the spelling of the column list. Order and
// repeats stay: with columns ID|Name, "name|x|NAME" becomes "Name|Name".
std::string TDatabaseGrid::NormalizeColumnList(std::string_view list) const {
    std::vector<std::string> names;
    for (const auto& field : splitFields(list, '|')) {
        const int index = ColumnIndex(field);
        if (index >= 0)
            names.push_back(columnName(index));
    }
    return JoinStringsChar(names, '|');
}

// known tells whether the column exists, not whether it was added: a name already in the list
// gives known = true and an unchanged newList.
void TDatabaseGrid::AddToColumnList(std::string_view name, const std::string& list,
                                    std::string& newList, bool& known) const {
    newList = list;
    const int index = ColumnIndex(name);
    known = index >= 0;
    if (known && !ColumnInList(name, list)) {
        if (!newList.empty())
            newList += '|';
        newList += columnName(index);
    }
}

// Removes every field equal to the name, ignoring ASCII case. The name need not be an existing
// column, and blank fields stay.
std::string TDatabaseGrid::RemoveFromColumnList(std::string_view name,
                                                std::string_view list) const {
    std::vector<std::string> kept;
    for (auto& field : splitFields(list, '|'))
        if (!sameTextAscii(field, name))
            kept.push_back(std::move(field));
    return JoinStringsChar(kept, '|');
}

void TDatabaseGrid::AddColumn(const std::string& name, const std::string& type) {
    ResetScope reset(*this);
    if (m_databaseColumns.empty()) {
        // A table without columns still shows one unnamed column; the first
        // real column replaces it.
        m_columnTypes = type;
        // Shrinking to no columns first discards the contents of the unnamed column, while the
        // number of records stays the same.
        m_cells.resize(0, RecordCount());
        m_cells.resize(1, RecordCount());
        setDatabaseColumns(name);
    } else {
        // The type is appended before the name because setDatabaseColumns reads m_columnTypes to
        // fit it to the new column count.
        m_columnTypes += '|';
        m_columnTypes += type;
        setDatabaseColumns(m_databaseColumns + '|' + name);
    }
    for (int row = 0; row < RecordCount(); ++row)
        m_cells.set(m_colCount - 1, row, {});
    applyInitialKey();
    setHasChanged(true);
}

void TDatabaseGrid::DeleteColumn(std::string_view name) {
    const int index = ColumnIndex(name);
    if (index < 0)
        return;
    ResetScope reset(*this);
    // Everything held by position is removed at index before the names change. Otherwise
    // resizeColumns would cut the last column's width and leave the deleted one's in place.
    m_cells.eraseColumn(index);
    m_columnWidths.erase(m_columnWidths.begin() + index);
    m_columnTypes = withoutField(m_columnTypes, index + 1, '|');
    if (!m_columnHeaders.empty())
        m_columnHeaders = withoutField(m_columnHeaders, index + 1, '|');
    // Clearing the name keeps a remaining column of the same name from becoming the key. m_keyCol
    // itself is refreshed by setDatabaseColumns below.
    if (m_keyCol == index)
        m_primaryKeyColumn.clear();
    setDatabaseColumns(withoutField(m_databaseColumns, index + 1, '|'));
}

std::string TDatabaseGrid::getcolumnwidths() const {
    std::string text;
    for (std::size_t i = 0; i < m_columnWidths.size(); ++i) {
        if (i > 0)
            text += '|';
        text += std::to_string(m_columnWidths[i]);
    }
    return text;
}

// Fields that give no number or a negative one leave their column as it is, and so do missing
// fields. "100|x|50" changes the first and third columns only; fields beyond the last column are
// ignored.
void TDatabaseGrid::setcolumnwidths(std::string_view text) {
    const int count = FieldCount(text, '|');
    for (int i = 1; i <= count; ++i) {
        const int width = StrToIntDefTrim(GetField(text, i, '|'), -1);
        if (width >= 0 && i <= m_colCount)
            m_columnWidths[static_cast<std::size_t>(i - 1)] = width;
    }
}

int TDatabaseGrid::columnWidth(int col) const {
    return col >= 0 && col < m_colCount ? m_columnWidths[static_cast<std::size_t>(col)] : 0;
}

void TDatabaseGrid::setColumnWidth(int col, int width) {
    if (col >= 0 && col < m_colCount && width >= 0)
        m_columnWidths[static_cast<std::size_t>(col)] = width;
}

// ---- Records ---------------------------------------------------------------

int TDatabaseGrid::NewRecord(int position) {
    if (position < 0) {
        // The search starts at m_firstPossiblyEmpty and stores where it stopped, so a run of
        // additions does not scan the filled records each time. A reused record is returned as it
        // is, key included, without any notification.
        for (int row = std::max(1, m_firstPossiblyEmpty); row <= RecordCount(); ++row)
            if (IsRecordEmpty(row, true)) {
                m_firstPossiblyEmpty = row;
                return row;
            }
        m_firstPossiblyEmpty = RecordCount() + 1;
        position = 0;
    }
    const bool inside = position >= 1 && position <= RecordCount();
    const int row = inside ? position : RecordCount() + 1;
    // Read once so that the begin and end calls are made as a pair.
    const bool observed = observing();
    if (observed)
        forEachObserver([row](GridObserver& o) { o.beginInsertRecords(row, 1); });
    if (inside) {
        // Inserting inside shifts the records below, so the row numbers in the key index no longer
        // hold. Appending shifts nothing, and the index can be kept by adding one entry.
        m_cells.insertRecords(position - 1, 1);
        invalidateKeyIndex();
    } else {
        m_cells.insertRecords(RecordCount(), 1);
        // The old key only has to differ from the empty new one, because keyCellChanged returns
        // early when both are equal. No index entry can point to this row yet, so nothing is
        // removed.
        keyCellChanged(row, "\x01", ""); // a new key cell, empty
    }
    if (observed)
        forEachObserver([](GridObserver& o) { o.endInsertRecords(); });
    // Runs after endInsertRecords, so its cellsChanged refers to a record that observers already
    // know.
    ClearRecord(row);
    return row;
}

void TDatabaseGrid::AddRecord(const std::string& values, int position) {
    if (m_readOnly)
        return;
    const int row = NewRecord(position);
    // Values beyond the last column are ignored. At least the first cell is written, even for an
    // empty values string.
    const int count = std::min(m_colCount, std::max(1, FieldCount(values, '|')));
    for (int i = 1; i <= count; ++i)
        setCell(i - 1, row, GetField(values, i, '|'));
    setHasChanged(true);
    if (OnLinesChanged)
        OnLinesChanged(*this);
}

// Names and values are paired by position. For the names "Name|x|Size" and the values "a|b|c", an
// unknown "x" is skipped together with "b".
void TDatabaseGrid::AddRecordByColumns(const std::string& names, const std::string& values,
                                       int position) {
    if (m_readOnly)
        return;
    const int row = NewRecord(position);
    const int count = FieldCount(names, '|');
    for (int i = 1; i <= count; ++i) {
        const int col = ColumnIndex(GetField(names, i, '|'));
        if (col >= 0)
            setCell(col, row, GetField(values, i, '|'));
    }
    setHasChanged(true);
    if (OnLinesChanged)
        OnLinesChanged(*this);
}

// The row is clamped, not rejected: 99 in a table of five records deletes the fifth. The last
// remaining record is cleared instead of removed, so the table keeps at least one.
void TDatabaseGrid::DeleteRecord(int row) {
    if (m_readOnly)
        return;
    if (RecordCount() > 1) {
        row = std::clamp(row, 1, RecordCount());
        // Marks are stored by key, so the mark has to go while the record's key can still be read.
        UnmarkRecord(row);
        const bool observed = observing();
        if (observed)
            forEachObserver([row](GridObserver& o) { o.beginRemoveRecords(row, 1); });
        m_cells.eraseRecord(row - 1);
        invalidateKeyIndex();
        // Corrected before endRemoveRecords, so that observers find a valid current row.
        m_row = std::clamp(m_row, 1, RecordCount());
        if (observed)
            forEachObserver([](GridObserver& o) { o.endRemoveRecords(); });
    } else {
        ClearRecord(1);
        applyInitialKey();
    }
    setHasChanged(true);
    if (OnLinesChanged)
        OnLinesChanged(*this);
}

void TDatabaseGrid::ClearRecord(int row) {
    if (m_readOnly || row < 1 || row > RecordCount())
        return;
    // Taken before the clearing, because afterwards the cell can no longer tell whether its value
    // changed.
    const bool currentWasSet = !cell(m_col, row).empty();
    // The key is blanked through setKeyCell so that the index learns of it; clearRecord works on
    // the store alone.
    if (m_keyCol >= 0)
        setKeyCell(row, {});
    m_cells.clearRecord(row - 1);
    recordMayBeEmpty(row);
    // The initial key is put back before cellsChanged goes out, so observers read the final
    // contents.
    applyInitialKey();
    setHasChanged(true);
    notifyCellsChanged(row, row);
    if (currentWasSet)
        NotifyCellValueChanged(m_col, row);
}

// With exceptKey the key column does not count, so a record holding nothing but its key is empty.
// A row out of range is reported as not empty.
bool TDatabaseGrid::IsRecordEmpty(int row, bool exceptKey) const {
    if (row < 1 || row > RecordCount())
        return false;
    for (int col = 0; col < m_colCount; ++col) {
        if (exceptKey && col == m_keyCol)
            continue;
        if (!m_cells.get(col, row - 1).empty())
            return false;
    }
    return true;
}

bool TDatabaseGrid::IsTableEmpty() const {
    return RecordCount() == 1 && IsRecordEmpty(1, true);
}

bool TDatabaseGrid::IsColumnEmpty(std::string_view name) const {
    const int col = ColumnIndex(name);
    // An unknown column counts as empty.
    if (col < 0)
        return true;
    for (int row = 0; row < RecordCount(); ++row)
        if (!m_cells.get(col, row).empty())
            return false;
    return true;
}

// ---- Identifiers -------------------------------------------------------------

int TDatabaseGrid::NewId() const {
    if (m_keyCol < 0)
        return 0;
    int largest = 0;
    for (int row = 0; row < RecordCount(); ++row)
        largest = std::max(largest, StrToIntDefTrim(m_cells.get(m_keyCol, row), 0));
    return largest + 1;
}

// Looks only at keys that start with the prefix, with case significant, and reads the number after
// it. For "A" and the keys A1, A12 and B40 the result is 13. Without a key column the result is 1
// for a prefix that is not empty.
int TDatabaseGrid::NewId(std::string_view prefix) const {
    if (prefix.empty())
        return NewId();
    int largest = 0;
    if (m_keyCol >= 0) {
        for (int row = 0; row < RecordCount(); ++row) {
            const std::string_view key = m_cells.get(m_keyCol, row);
            if (key.substr(0, prefix.size()) == prefix)
                largest = std::max(largest, StrToIntDefTrim(key.substr(prefix.size()), 0));
        }
    }
    return largest + 1;
}

// ---- Marks ---------------------------------------------------------------------

bool TDatabaseGrid::IsMarked(int row) const {
    if (m_markedIds.empty() || m_keyCol < 0 || row < 1 || row > RecordCount())
        return false;
    const std::string_view key = cell(m_keyCol, row);
    if (m_markSet.contains(m_markedIds, key))
        return true;
    // A key that holds "|" is in no field of the list, but may be several of
    // them in a row. (Keys are short: a plain loop beats a call of memchr.)
    for (const char c : key)
        if (c == '|')
            return ('|' + m_markedIds + '|').find('|' + std::string(key) + '|') !=
                   std::string::npos;
    return false;
}

void TDatabaseGrid::setMarkedIds(const std::string& value) {
    if (value == m_markedIds)
        return;
    storeMarkedIds(value, true);
}

// m_markSet has to describe the same text as m_markedIds. A caller that passes rebuildSet = false
// must have replaced the set already. Notification comes last because observers may call IsMarked.
void TDatabaseGrid::storeMarkedIds(std::string value, bool notify, bool rebuildSet) {
    m_markedIds = std::move(value);
    if (rebuildSet)
        rebuildMarkSet();
    if (!notify)
        return;
    forEachObserver([](GridObserver& o) { o.marksChanged(); });
    if (OnMarksChanged)
        OnMarksChanged(*this);
}

void TDatabaseGrid::rebuildMarkSet() {
    m_markSet.clear();
    // An empty list has no fields at all. In a list that is not empty, a blank field is entered as
    // a mark for the empty key.
    if (m_markedIds.empty())
        return;
    // The fields of the list, as splitFields gives them.
    for (std::size_t start = 0;;) {
        const std::size_t end = m_markedIds.find('|', start);
        const std::size_t stop = end == std::string::npos ? m_markedIds.size() : end;
        m_markSet.insert(m_markedIds, start, stop - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void TDatabaseGrid::MarkRecord(int row) {
    if (row < 1 || row > RecordCount() || m_keyCol < 0 || IsMarked(row))
        return;
    const std::string_view key = cell(m_keyCol, row);
    std::string marks = m_markedIds;
    if (!marks.empty())
        marks += '|';
    marks += key;
    setMarkedIds(marks);
}

// Wrapping the list in separators makes the search match whole fields only. For "3|7|9" and key 7,
// "|3|7|9|" loses "|7" and becomes "|3|9|", which is unwrapped to "3|9". If 7 was the only mark, a
// single "|" remains and the result is empty.
void TDatabaseGrid::UnmarkRecord(int row) {
    if (!IsMarked(row))
        return;
    const std::string key(cell(m_keyCol, row));
    std::string wrapped = '|' + m_markedIds + '|';
    const std::size_t pos = wrapped.find('|' + key + '|');
    wrapped.erase(pos, key.size() + 1);
    std::string marks = wrapped.size() >= 2 ? wrapped.substr(1, wrapped.size() - 2) : std::string();
    if (!marks.empty() && marks.front() == '|')
        marks.erase(0, 1);
    if (!marks.empty() && marks.back() == '|')
        marks.pop_back();
    setMarkedIds(marks);
}

// Counts keys in the list, not records: a marked key that no record holds still counts, and two
// records with one key count once.
int TDatabaseGrid::markedCount() const {
    return FieldCount(m_markedIds, '|');
}

// Goes to the first record if none is marked; GotoLastMarked likewise goes to the last.
void TDatabaseGrid::GotoFirstMarked() {
    int target = 1;
    for (int row = 1; row <= RecordCount(); ++row)
        if (IsMarked(row)) {
            target = row;
            break;
        }
    SelectCell(m_col, target);
}

void TDatabaseGrid::GotoLastMarked() {
    int target = RecordCount();
    for (int row = RecordCount(); row >= 1; --row)
        if (IsMarked(row)) {
            target = row;
            break;
        }
    SelectCell(m_col, target);
}

// Without wrap the current cell stays where it is if no marked record follows. With wrap the
// search starts again at the top and may end on the record it started from.
void TDatabaseGrid::GotoNextMarked(bool wrap) {
    for (int row = m_row + 1; row <= RecordCount(); ++row)
        if (IsMarked(row)) {
            SelectCell(m_col, row);
            return;
        }
    if (wrap)
        GotoFirstMarked();
}

void TDatabaseGrid::GotoPreviousMarked(bool wrap) {
    for (int row = m_row - 1; row >= 1; --row)
        if (IsMarked(row)) {
            SelectCell(m_col, row);
            return;
        }
    if (wrap)
        GotoLastMarked();
}

// Marks the records whose cells match the given values, in addition to the present marks unless
// clearMarks is set. Blank values set no condition; if no condition is left, no record is added
// and only clearMarks has an effect. matched, if given, gets one flag per record, in row order.
void TDatabaseGrid::MarkMatching(const std::string& values, const std::string& columns,
                                 bool allMustMatch, bool clearMarks, bool gotoFirst, bool wildcard,
                                 std::vector<char>* matched) {
    if (matched)
        matched->assign(static_cast<std::size_t>(RecordCount()), 0);
    std::string marks = clearMarks ? std::string() : m_markedIds;
    const std::string normalized = NormalizeColumnList(columns);

    // One condition. If target is set, the cell holds a key of that table, and the text compared
    // is the one found there in column resultCol.
    struct Criterion {
        int col;
        std::string value;
        PatternMatcher pattern;
        TDatabaseGrid* target = nullptr;
        std::string resultColumn;
        int resultCol = -1;
    };
    std::vector<Criterion> criteria;
    const int count = FieldCount(normalized, '|');
    for (int i = 1; i <= count; ++i) {
        std::string value = GetField(values, i, '|');
        if (value.empty())
            continue;
        Criterion c{ColumnIndex(GetField(normalized, i, '|')), std::move(value), {}, nullptr, {}};
        // The pattern is prepared once here and then used for each record.
        if (wildcard)
            c.pattern = PatternMatcher(c.value);
        // Whether a column resolves through another table is decided once, at the current row.
        if (LookupPossible(c.col, m_row) &&
            !GetLookupTarget(c.col, m_row, c.resultColumn, c.target))
            c.target = nullptr;
        criteria.push_back(std::move(c));
    }

    if (!criteria.empty()) {
        MarkSet markSet;
        if (!marks.empty())
            for (std::size_t start = 0;;) {
                const std::size_t end = marks.find('|', start);
                const std::size_t stop = end == std::string::npos ? marks.size() : end;
                markSet.insert(marks, start, stop - start);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        // Resolved once, so the loop over the records needs no search by column name. A column the
        // target lacks gives -1, for which lookupView returns empty text.
        for (Criterion& c : criteria)
            c.resultCol = c.target ? c.target->ColumnIndex(c.resultColumn) : -1;
        for (int row = 1; row <= RecordCount(); ++row) {
            // All must match: the first that does not decides; any may match:
            // the first that does.
            bool state = allMustMatch;
            for (const Criterion& c : criteria) {
                std::string_view cell = m_cells.get(c.col, row - 1);
                if (c.target)
                    cell = c.target->lookupView(cell, c.resultCol);
                const bool match =
                    wildcard ? c.pattern.matches(cell) : sameTextAscii(cell, c.value);
                // One test serves both modes. When all must match, state starts as true and the
                // first false turns it; when any may match, it starts as false and the first true
                // turns it. If no condition decides, the starting value stands.
                if (match != allMustMatch) {
                    state = match;
                    break;
                }
            }
            if (state && m_keyCol >= 0) {
                // The flag is set even if the key is already marked, so matched shows all hits and
                // not just new marks.
                if (matched)
                    (*matched)[static_cast<std::size_t>(row - 1)] = 1;
                const std::string_view key = m_cells.get(m_keyCol, row - 1);
                if (!markSet.contains(marks, key)) {
                    if (!marks.empty())
                        marks += '|';
                    // Taken after the separator and before the key: with marks "3" and key "12"
                    // the text becomes "3|12", and the entry has offset 2 and length 2. An offset
                    // still holds when the string grows and moves in memory.
                    const std::size_t offset = marks.size();
                    marks += key;
                    markSet.insertNew(marks, offset, key.size());
                }
            }
        }
        // If the marks come out as they were, nothing is stored and nobody is notified.
        if (marks != m_markedIds) {
            // The set built here is the new mark set; no need to split the list again.
            m_markSet = std::move(markSet);
            storeMarkedIds(std::move(marks), true, false);
        }
    } else if (marks != m_markedIds) {
        storeMarkedIds(std::move(marks), true);
    }
    if (gotoFirst)
        GotoFirstMarked();
}

// ---- Lookups -------------------------------------------------------------------

bool TDatabaseGrid::LookupPossible(int col, int row) {
    // The store needs no combobox for a lookup: searches and exports resolve
    // cells without a window.
    if (!OnLookUpColumnChange || col < 0 || col >= m_colCount)
        return false;
    // The table's own rule comes first; the owner's callback then receives that decision and can
    // change it.
    bool possible = m_alwaysPerformLookUp || ColumnInList(columnName(col), m_lookupColumns);
    if (OnOwnerLookUpPossible)
        OnOwnerLookUpPossible(*this, col, row, columnName(col), std::string(cell(col, row)),
                              possible);
    return possible;
}

// The outputs are reset first, so a callback that sets nothing yields false. On false, table may
// still hold what the callback set; callers must go by the result, as MarkMatching does when it
// puts target back to null.
bool TDatabaseGrid::GetLookupTarget(int col, int row, std::string& resultColumn,
                                    TDatabaseGrid*& table) {
    resultColumn.clear();
    table = nullptr;
    if (OnLookUpColumnChange)
        OnLookUpColumnChange(*this, columnName(col), col, row, table, resultColumn);
    return table != nullptr && !resultColumn.empty() && !table->IsTableEmpty();
}

// Finds the record with the key and returns its text in resultColumn; value stays empty if the
// key, the column or the key column is missing. With nested, the text found may itself be a key
// into another table. The inner call passes false, so the chain ends after one further step.
void TDatabaseGrid::LookupValue(std::string_view key, const std::string& resultColumn,
                                std::string& value, bool nested) {
    value.clear();
    const int resultCol = ColumnIndex(resultColumn);
    if (resultCol < 0 || m_keyCol < 0)
        return;
    const int row = findRecordByKey(key);
    if (row == 0)
        return;
    value = cell(resultCol, row);
    std::string nestedColumn;
    TDatabaseGrid* target = nullptr;
    if (nested && LookupPossible(resultCol, m_row) &&
        GetLookupTarget(resultCol, m_row, nestedColumn, target)) {
        // A copy is needed because the inner call clears value before it reads the key.
        const std::string inner = value;
        target->LookupValue(inner, nestedColumn, value, false);
    }
}

// Like LookupValue without nesting, but without copying the text. The view points into this
// table's cells, so it should be used before they change.
std::string_view TDatabaseGrid::lookupView(std::string_view key, int resultCol) const {
    if (resultCol < 0 || resultCol >= m_colCount || m_keyCol < 0)
        return {};
    const int row = findRecordByKey(key);
    return row == 0 ? std::string_view() : m_cells.get(resultCol, row - 1);
}

void TDatabaseGrid::LookupColumnValue(std::string_view key, const std::string& resultColumn,
                                      std::string& value) {
    LookupValue(key, resultColumn, value, ColumnInList(resultColumn, m_lookupColumns));
}

// If a lookup applies but the key is not found in the target, the text is empty; the raw key is
// not shown in its place.
std::string_view TDatabaseGrid::displayText(int col, int row) {
    std::string resultColumn;
    TDatabaseGrid* target = nullptr;
    if (LookupPossible(col, row) && GetLookupTarget(col, row, resultColumn, target))
        return target->lookupView(cell(col, row), target->ColumnIndex(resultColumn));
    return cell(col, row);
}

// Maps each key, folded to upper case, to its row. emplace keeps the first entry, so a key held by
// several records leads to the topmost one. Without a key column the index is valid but empty.
void TDatabaseGrid::buildKeyIndex() const {
    m_keyIndex.clear();
    if (m_keyCol >= 0) {
        m_keyIndex.reserve(static_cast<std::size_t>(RecordCount()));
        for (int i = 0; i < RecordCount(); ++i)
            m_keyIndex.emplace(upperCaseAscii(m_cells.get(m_keyCol, i)), i + 1);
    }
    m_keyIndexValid = true;
}

// Updates a valid index for one changed key and must run after the cell is written. For the keys
// 7, 9, 7, changing row 1 to 9 removes the entry for 7, finds 7 again in row 3, and moves the
// entry for 9 from row 2 up to row 1.
void TDatabaseGrid::keyCellChanged(int row, std::string_view oldKey, std::string_view newKey) {
    if (!m_keyIndexValid || m_keyCol < 0)
        return;
    const std::string oldFolded = upperCaseAscii(oldKey);
    const std::string newFolded = upperCaseAscii(newKey);
    if (oldFolded == newFolded)
        return;
    const auto old = m_keyIndex.find(oldFolded);
    if (old != m_keyIndex.end() && old->second == row) {
        // Another record may hold the same key further down; find it now only
        // when it is cheap to know there is none (the common case of a new key).
        m_keyIndex.erase(old);
        // The index held the topmost record with this key, so only those below need checking. row
        // is 1-based, which makes it the 0-based position of the next record.
        for (int i = row; i < RecordCount(); ++i) {
            if (sameTextAscii(m_cells.get(m_keyCol, i), oldKey)) {
                m_keyIndex.emplace(oldFolded, i + 1);
                break;
            }
        }
    }
    const auto [it, inserted] = m_keyIndex.emplace(newFolded, row);
    // The topmost record keeps the entry, as in buildKeyIndex.
    if (!inserted && it->second > row)
        it->second = row;
}

// Returns the 1-based row, or 0 if no record holds the key. The index is built here on demand, so
// the code that drops it pays nothing.
int TDatabaseGrid::findRecordByKey(std::string_view key) const {
    if (m_keyCol < 0)
        return 0;
    if (!m_keyIndexValid)
        buildKeyIndex();
    const auto it = m_keyIndex.find(upperCaseAscii(key));
    return it == m_keyIndex.end() ? 0 : it->second;
}

void TDatabaseGrid::NotifyCellValueChanged(int col, int row) {
    if (OnCellValueChanged)
        OnCellValueChanged(*this, col, row, columnName(col), std::string(cell(col, row)));
}

// ---- Editing -------------------------------------------------------------------

bool TDatabaseGrid::canEditColumn(int col) const {
    const std::string name = columnName(col);
    return !m_readOnly && !ColumnInList(name, m_deniedColumns) &&
           !ColumnInList(name, m_lookupColumns);
}

// Returns whether the edit was allowed, not whether it changed anything. An unchanged value sets
// no change flag and is reported only if m_changedOnEdited asks for it.
bool TDatabaseGrid::editCell(int col, int row, const std::string& value) {
    if (!canEditColumn(col) || row < 1 || row > RecordCount())
        return false;
    // A cell written with the bytes it holds is no change.
    if (cell(col, row) != value) {
        setCell(col, row, value);
        setHasChanged(true);
        NotifyCellValueChanged(col, row);
    } else if (m_changedOnEdited) {
        NotifyCellValueChanged(col, row);
    }
    return true;
}

bool TDatabaseGrid::chooseLookupValue(int col, int row, const std::string& key) {
    if (m_readOnly || row < 1 || row > RecordCount() || col < 0 || col >= m_colCount)
        return false;
    if (cell(col, row) != key) {
        setCell(col, row, key);
        setHasChanged(true);
        NotifyCellValueChanged(col, row);
    } else if (m_changedOnEdited) {
        NotifyCellValueChanged(col, row);
    }
    return true;
}

bool TDatabaseGrid::deleteCurrentCell() {
    if (!m_allowCellDeletion || m_readOnly || ColumnInList(columnName(m_col), m_deniedColumns))
        return false;
    if (!cell(m_col, m_row).empty()) {
        setCell(m_col, m_row, std::string());
        setHasChanged(true);
    }
    // If the deletion emptied the only record, or removed its key, the initial key is written
    // again.
    applyInitialKey();
    return true;
}

// ---- Moving --------------------------------------------------------------------

void TDatabaseGrid::SwapRecords(int row1, int row2) {
    if (row1 < 1 || row2 < 1 || row1 > RecordCount() || row2 > RecordCount() || row1 == row2)
        return;
    m_cells.swapRecords(row1 - 1, row2 - 1);
    invalidateKeyIndex();
    // Reordering counts as a change of the table only if m_sortingModifies is set; the cells are
    // reported as changed either way.
    if (m_sortingModifies)
        setHasChanged(true);
    notifyCellsChanged(std::min(row1, row2), std::max(row1, row2));
}

void TDatabaseGrid::moveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= m_colCount || to >= m_colCount || from == to)
        return;
    ResetScope reset(*this);
    // Types, headers, cells and widths run parallel to the names, so each is moved the same way
    // before setDatabaseColumns reads them. The key and the column lists are held by name and are
    // found again there.
    m_columnTypes = MoveField(m_columnTypes, from + 1, to + 1);
    if (!m_columnHeaders.empty())
        m_columnHeaders = MoveField(m_columnHeaders, from + 1, to + 1);
    m_cells.moveColumn(from, to);
    const int width = m_columnWidths[static_cast<std::size_t>(from)];
    m_columnWidths.erase(m_columnWidths.begin() + from);
    m_columnWidths.insert(m_columnWidths.begin() + to, width);
    // The selection follows only the moved column itself; if another column was current, m_col
    // keeps its number.
    if (m_col == from)
        m_col = to;
    setDatabaseColumns(MoveField(m_databaseColumns, from + 1, to + 1));
}

void TDatabaseGrid::moveRecord(int from, int to) {
    if (from < 1 || to < 1 || from > RecordCount() || to > RecordCount() || from == to)
        return;
    m_cells.moveRecord(from - 1, to - 1);
    invalidateKeyIndex();
    if (m_sortingModifies)
        setHasChanged(true);
    // The records between the two positions each shift by one, so the whole range is reported.
    notifyCellsChanged(std::min(from, to), std::max(from, to));
}

void TDatabaseGrid::compactCells() {
    if (m_cells.needsCompaction())
        m_cells.compact();
}

// Takes over the other table's records by exchanging the cell stores, without copying cells. The
// other table keeps its columns and is left with one blank record.
void TDatabaseGrid::takeContents(TDatabaseGrid& other) {
    ResetScope reset(*this);
    m_databaseName = other.m_databaseName;
    m_databaseDescription = other.m_databaseDescription;
    m_cells.swap(other.m_cells);
    // Set straight from the new store, so that the column count fits it before the names are
    // applied.
    m_colCount = m_cells.columnCount();
    setDatabaseColumns(other.m_databaseColumns);
    // These follow the names because the key and the lookup list are resolved against the new
    // columns.
    setColumnTypes(other.m_columnTypes);
    setPrimaryKeyColumn(other.m_primaryKeyColumn);
    setLookupColumns(other.m_lookupColumns);
    // After the swap this store holds the old cells of the receiving table; shrinking it to
    // nothing first discards them.
    other.m_cells.resize(0, 0);
    other.m_cells.resize(other.m_colCount, 1);
    other.invalidateKeyIndex();
    m_row = std::clamp(m_row, 1, RecordCount());
    invalidateKeyIndex();
}

std::string overlongCellText(int line, std::string_view column, std::size_t bytes) {
    return "line " + std::to_string(line) + ", column \"" + std::string(column) +
           "\": " + std::to_string(bytes) + " bytes, more than the 65,535 bytes a cell can hold";
}

// Describes the first cell the store reports as too long, or returns an empty string if there is
// none. The store's index is 0-based, so the line named is one higher.
std::string TDatabaseGrid::overlongCellError() const {
    int col = 0;
    int index = 0;
    if (!m_cells.findOverlong(col, index))
        return {};
    return overlongCellText(index + 1, columnName(col), cell(col, index + 1).size());
}
