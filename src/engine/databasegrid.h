#pragma once
// TDatabaseGrid: one table of the catalogue. Named, typed columns; records
// numbered from 1; an optional primary key column; marks by key; cells that
// resolve through another table (lookups); events for every change. The grid
// view adapts this store and never copies it.
//
// All column lists are "|" field lists. Column names compare case-insensitively
// (ASCII folding) and are stored as the table writes them.

#include "engine/databasegridstore.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Stream;

// Sets of strings that can be searched with a view.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The marked keys: a flat hash set of byte ranges of one "|" list, so that it
// holds no object per key. Every call passes the list the ranges point into.
// A 65,536-bit filter on each key's length and last bytes answers most
// questions about unmarked keys before any hashing: printing the few marked
// lines of a large table asks about every line.
class MarkSet final {
public:
    void clear();
    void reserve(std::size_t count);
    bool contains(std::string_view list, std::string_view key) const;
    // Adds the range of list unless an equal key is in the set; true when added.
    bool insert(std::string_view list, std::size_t offset, std::size_t length);
    // The same for a range known to be new.
    void insertNew(std::string_view list, std::size_t offset, std::size_t length);

    // A filter on each key's length and last eight bytes answers "not in the
    // set" for most keys without hashing. tailOf gives those bytes (the whole
    // key when shorter, a byte each from the low end, zero above).
    static std::uint64_t tailOf(std::string_view key);
    static std::uint32_t filterBit(std::uint64_t tail, std::size_t size) {
        const std::uint64_t mixed = (tail ^ (std::uint64_t(size) << 56)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::uint32_t>(mixed >> 48);
    }
    bool mayContain(std::uint32_t bit) const {
        return !m_filter.empty() && (m_filter[bit >> 6] >> (bit & 63) & 1) != 0;
    }

private:
    struct Slot {
        std::size_t offset = 0;
        std::uint32_t length = kFree;
        std::uint32_t hash = 0;
    };
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    static constexpr std::size_t kFilterWords = 1024;
    static std::uint32_t hashOf(std::string_view key);
    void grow();

    std::vector<Slot> m_slots; // a power of two, at most three quarters used
    std::size_t m_count = 0;
    std::vector<std::uint64_t> m_filter; // kFilterWords once anything is in the set
};

// The "|" field list with field from moved to position to (both 1-based); the
// list unchanged unless both positions exist and differ.
std::string MoveField(std::string_view list, int from, int to);

// Windows colour values: 0x00BBGGRR (65535 is yellow).
using Color = std::uint32_t;
constexpr Color clWindow = 0xFFFFFF;
constexpr Color clYellow = 0x00FFFF;

// "line LINE, column "COLUMN": BYTES bytes, more than the 65,535 bytes a cell
// can hold": why a value cannot go into a cell.
std::string overlongCellText(int line, std::string_view column, std::size_t bytes);

class TDatabaseGrid;

// Receives every change, so a view can follow without copying the data. The
// Begin calls come before the table changes, the End calls after. Rows are
// record numbers (1-based); columns are 0-based. Inside a reset no other
// structural notification is sent. A table tells its observers in the order
// they were added.
class GridObserver {
public:
    virtual ~GridObserver() = default;
    virtual void beginInsertRecords(int /*firstRow*/, int /*count*/) {}
    virtual void endInsertRecords() {}
    virtual void beginRemoveRecords(int /*firstRow*/, int /*count*/) {}
    virtual void endRemoveRecords() {}
    // Columns, record count or all records change: everything must be read again.
    virtual void beginReset() {}
    virtual void endReset() {}
    virtual void cellsChanged(int /*firstRow*/, int /*lastRow*/) {}
    virtual void marksChanged() {}
    virtual void currentCellMoved(int /*col*/, int /*row*/) {}
    // The table is going away: the observer is already detached and must not
    // use the table any more.
    virtual void tableDestroyed(TDatabaseGrid& /*table*/) {}
};

class TDatabaseGrid final {
public:
    TDatabaseGrid();
    // Tells every observer (TableDestroyed) before the table goes.
    ~TDatabaseGrid();
    TDatabaseGrid(const TDatabaseGrid&) = delete;
    TDatabaseGrid& operator=(const TDatabaseGrid&) = delete;

    // ---- Events ------------------------------------------------------------
    std::function<void(TDatabaseGrid& sender, int index, bool& canSave)> OnSaveRecord;
    std::function<void(TDatabaseGrid& sender, const std::string& column, int col, int row,
                       TDatabaseGrid*& lookUpDatabaseGrid, std::string& lookUpResultColumn)>
        OnLookUpColumnChange;
    std::function<void(TDatabaseGrid& sender, int col, int row, const std::string& column,
                       const std::string& cellValue, bool& possible)>
        OnOwnerLookUpPossible;
    std::function<void(TDatabaseGrid& sender, const std::string& column, int col, int row)>
        OnCellPositionChanged;
    std::function<void(TDatabaseGrid& sender, int col, int row, const std::string& column,
                       const std::string& value)>
        OnCellValueChanged;
    std::function<void(TDatabaseGrid& sender, int col, int row, bool marked, Color& color)>
        OnGetCellColor;
    std::function<void(TDatabaseGrid& sender)> OnModified;
    std::function<void(TDatabaseGrid& sender)> OnHasChanged;
    std::function<void(TDatabaseGrid& sender)> OnMarksChanged;
    std::function<void(TDatabaseGrid& sender)> OnLinesChanged;

    // Views register here; each observer is added once and removed by its own
    // call or by the table's destruction notice.
    void addObserver(GridObserver* observer);
    void removeObserver(GridObserver* observer);

    // ---- Column properties -------------------------------------------------
    const std::string& DatabaseColumns() const { return m_databaseColumns; }
    void setDatabaseColumns(const std::string& value);
    const std::string& ColumnHeaders() const { return m_columnHeaders; }
    void setColumnHeaders(const std::string& value);
    const std::string& ColumnTypes() const { return m_columnTypes; }
    void setColumnTypes(const std::string& value);
    const std::string& LookupColumns() const { return m_lookupColumns; }
    void setLookupColumns(const std::string& value);
    const std::string& ButtonColumns() const { return m_buttonColumns; }
    void setButtonColumns(const std::string& value);
    const std::string& DeniedColumns() const { return m_deniedColumns; }
    void setDeniedColumns(const std::string& value);
    const std::string& OwnerDrawColumns() const { return m_ownerDrawColumns; }
    void setOwnerDrawColumns(const std::string& value);
    const std::string& SortColumns() const { return m_sortColumns; }
    void setSortColumns(const std::string& value);
    const std::string& PrimaryKeyColumn() const { return m_primaryKeyColumn; }
    void setPrimaryKeyColumn(const std::string& value);

    bool WrapText() const { return m_wrapText; }
    void setWrapText(bool value) { m_wrapText = value; }
    bool AlwaysPerformLookUp() const { return m_alwaysPerformLookUp; }
    void setAlwaysPerformLookUp(bool value) { m_alwaysPerformLookUp = value; }

    // ---- Table properties --------------------------------------------------
    int ColCount() const { return m_colCount; }
    int RecordCount() const { return m_cells.records(); }
    // Values below 1 are ignored. Records brought in are empty.
    void setRecordCount(int value);

    bool Modified() const { return m_modified; }
    void setModified(bool value);
    bool HasChanged() const { return m_hasChanged; }
    void setHasChanged(bool value);

    bool SortingModifies() const { return m_sortingModifies; }
    void setSortingModifies(bool value) { m_sortingModifies = value; }
    bool ShortenFileNames() const { return m_shortenFileNames; }
    void setShortenFileNames(bool value) { m_shortenFileNames = value; }
    bool ReadOnlyDatabase() const { return m_readOnly; }
    void setReadOnlyDatabase(bool value) { m_readOnly = value; }
    bool AllowCellDeletion() const { return m_allowCellDeletion; }
    void setAllowCellDeletion(bool value) { m_allowCellDeletion = value; }
    bool ChangedOnEdited() const { return m_changedOnEdited; }
    void setChangedOnEdited(bool value) { m_changedOnEdited = value; }
    bool AutoInitPrimaryKey() const { return m_autoInitPrimaryKey; }
    void setAutoInitPrimaryKey(bool value);

    const std::string& MarkedIds() const { return m_markedIds; }
    void setMarkedIds(const std::string& value);
    Color MarkedColor() const { return m_markedColor; }
    void setMarkedColor(Color value) { m_markedColor = value; }

    const std::string& DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const std::string& value) { m_databaseName = value; }
    const std::string& DatabaseDescription() const { return m_databaseDescription; }
    void setDatabaseDescription(const std::string& value) { m_databaseDescription = value; }

    // ---- Cells and the current cell -----------------------------------------
    // The cell of column col (0-based) in record row (1-based); empty outside the
    // table. The view stays valid until that cell, its record or its column
    // changes, or the table is loaded, sorted, saved or destroyed: copy it to
    // keep it longer.
    std::string_view cell(int col, int row) const {
        if (col < 0 || col >= m_colCount || row < 1 || row > m_cells.records())
            return {};
        return m_cells.get(col, row - 1);
    }
    // Stores a cell as the grid does: no change flags, no events. The value may
    // be a view of any cell of this table.
    void setCell(int col, int row, std::string_view value);
    // The column's caption in the header row: its header when set, else its name.
    std::string headerText(int col) const;
    const std::string& columnName(int col) const;
    const std::string& ColumnType(int col) const;

    int Col() const { return m_col; }
    int Row() const { return m_row; }
    // Makes a cell current (clamped into the table) and fires OnCellPositionChanged.
    bool SelectCell(int col, int row);
    void setRow(int row) { SelectCell(m_col, row); }

    // ---- Column operations --------------------------------------------------
    int ColumnIndex(std::string_view name) const;
    std::string CurrentColumnName() const;
    bool ColumnInList(std::string_view name, std::string_view list) const;
    std::string NormalizeColumnList(std::string_view list) const;
    void AddToColumnList(std::string_view name, const std::string& list, std::string& newList,
                         bool& known) const;
    std::string RemoveFromColumnList(std::string_view name, std::string_view list) const;
    void AddColumn(const std::string& name, const std::string& type);
    void DeleteColumn(std::string_view name);

    std::string getcolumnwidths() const;
    void setcolumnwidths(std::string_view text);
    int columnWidth(int col) const;
    void setColumnWidth(int col, int width);
    int defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int value) { m_defaultRowHeight = value; }

    // ---- Record operations --------------------------------------------------
    int NewRecord(int position);
    void AddRecord(const std::string& values, int position = -1);
    void AddRecordByColumns(const std::string& names, const std::string& values, int position = -1);
    void DeleteRecord(int row);
    // Deletes the given records (in any order; repeats and rows outside the
    // table are ignored) in one pass, dropping their marks. When every record
    // goes, one empty record stays, as with DeleteRecord.
    void deleteRecords(std::vector<int> rows);
    void ClearRecord(int row);
    bool IsRecordEmpty(int row, bool exceptKey) const;
    // The most bytes a cell can hold in a table file; a longer value is refused
    // where it is entered, never cut short.
    static constexpr std::size_t kMaxCellBytes = 65535;
    // Empty when every cell fits a table file; else which cell does not
    // (overlongCellText of its line and column).
    std::string overlongCellError() const;
    bool IsTableEmpty() const;
    bool IsColumnEmpty(std::string_view name) const;

    // ---- Identifiers ---------------------------------------------------------
    int NewId() const;
    int NewId(std::string_view prefix) const;

    // ---- Marks ---------------------------------------------------------------
    bool IsMarked(int row) const;
    // Sets shown[i] for the record of row i + 1 where IsMarked says it is
    // marked, in one pass over the key column; records already shown (or past
    // the end of shown) are not asked about.
    void addMarkedRecords(std::vector<char>& shown) const;
    void MarkRecord(int row);
    // Marks exactly the given records (rows outside the table and empty keys are
    // skipped) with one change of MarkedIds.
    void setMarkedRows(const std::vector<int>& rows);
    void UnmarkRecord(int row);
    int markedCount() const;
    void GotoFirstMarked();
    void GotoLastMarked();
    void GotoNextMarked(bool wrap);
    void GotoPreviousMarked(bool wrap);
    // matched, when given, receives for every record (at row - 1) whether this
    // search marked it; a record it did not mark may still be marked by its key.
    void MarkMatching(const std::string& values, const std::string& columns, bool allMustMatch,
                      bool clearMarks, bool gotoFirst, bool wildcard,
                      std::vector<char>* matched = nullptr);

    // ---- Lookups -------------------------------------------------------------
    bool LookupPossible(int col, int row);
    bool GetLookupTarget(int col, int row, std::string& resultColumn, TDatabaseGrid*& table);
    // The value of resultColumn in the first record whose key equals key
    // case-insensitively; empty when there is none. Uses the key index.
    void LookupValue(std::string_view key, const std::string& resultColumn, std::string& value,
                     bool nested);
    // The same without copying and without nesting: a view of the cell.
    std::string_view lookupView(std::string_view key, int resultCol) const;
    void LookupColumnValue(std::string_view key, const std::string& resultColumn,
                           std::string& value);
    // The text a cell shows: the looked-up value for a lookup cell, else the
    // cell. A view into this table or the lookup's target table.
    std::string_view displayText(int col, int row);
    // The first record whose key equals key case-insensitively; 0 when none.
    int findRecordByKey(std::string_view key) const;
    void NotifyCellValueChanged(int col, int row);

    // ---- Editing (the grid's in-place editor, combobox and Delete key) -------
    // Whether the in-place editor may open on a cell of this column.
    bool canEditColumn(int col) const;
    // An edit typed by the user: refused for columns that cannot be edited.
    // Writing the bytes a cell already holds changes nothing (no HasChanged,
    // no OnCellValueChanged unless ChangedOnEdited), here and in the two below.
    bool editCell(int col, int row, const std::string& value);
    // A value chosen in the lookup combobox.
    bool chooseLookupValue(int col, int row, const std::string& key);
    // The Delete key on the current cell; true when it was consumed.
    bool deleteCurrentCell();

    // ---- Sorting and moving ----------------------------------------------------
    // Sorts by SortColumns. The sort is stable: records that compare equal keep
    // their order, so sorting twice never moves them.
    void Sort(bool descending = false);
    void SwapRecords(int row1, int row2);
    void moveColumn(int from, int to);
    void moveRecord(int from, int to);

    // ---- Table block ---------------------------------------------------------
    // Writes one block at the stream's position; false on a short write.
    bool SaveToStream(Stream& stream, bool force);
    // Reads one block; false when the block is damaged or truncated (the
    // structure adopted and the cells read so far stay).
    bool LoadFromStream(Stream& stream, bool adoptStructure, bool replaceRecords);
    // Takes over another table's name, description, structure and records
    // (the other table is left empty).
    void takeContents(TDatabaseGrid& other);
    // Why the last LoadFromStream refused its block; empty after a load that
    // succeeded or failed only on a short stream.
    const std::string& loadError() const { return m_loadError; }

private:
    void applyColumnTypes();
    void applyInitialKey();
    void resizeColumns(int count);
    void setKeyCell(int row, std::string_view value);
    // Rows may have moved: the key index and the empty-record hint start over.
    void invalidateKeyIndex() const {
        m_keyIndexValid = false;
        m_firstPossiblyEmpty = 1;
    }
    void recordMayBeEmpty(int row) const {
        m_firstPossiblyEmpty = std::min(m_firstPossiblyEmpty, row);
    }
    void buildKeyIndex() const;
    void keyCellChanged(int row, std::string_view oldKey, std::string_view newKey);
    void rebuildMarkSet();
    void storeMarkedIds(std::string value, bool notify, bool rebuildSet = true);
    // Brackets a change of structure for the observer; scopes may nest.
    class ResetScope final {
    public:
        explicit ResetScope(TDatabaseGrid& table);
        ~ResetScope();
        ResetScope(const ResetScope&) = delete;
        ResetScope& operator=(const ResetScope&) = delete;

    private:
        TDatabaseGrid& m_table;
    };
    void notifyCellsChanged(int firstRow, int lastRow);
    bool observing() const { return !m_observers.empty() && m_resetDepth == 0; }
    // Calls f for each observer; observers may remove themselves meanwhile.
    template <class F> void forEachObserver(F f) {
        if (m_observers.empty())
            return;
        const std::vector<GridObserver*> observers = m_observers;
        for (GridObserver* observer : observers)
            if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
                f(*observer);
    }
    // Compacts the cells when edits or removals left enough behind.
    void compactCells();

    CellStore m_cells;
    int m_colCount = 1;
    std::vector<std::string> m_names; // the fields of m_databaseColumns
    // Looked up by a folded name without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>()(name);
        }
    };
    // folded name -> the first column of that name in any letter case
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> m_nameIndex;
    std::vector<std::string> m_types; // the fields of m_columnTypes
    int m_keyCol = -1;
    std::vector<int> m_columnWidths;
    int m_defaultRowHeight = 24;

    std::string m_databaseColumns, m_columnHeaders, m_columnTypes, m_lookupColumns;
    std::string m_buttonColumns, m_deniedColumns, m_ownerDrawColumns, m_sortColumns;
    std::string m_primaryKeyColumn;
    bool m_wrapText = false;
    bool m_alwaysPerformLookUp = false;

    bool m_modified = false;
    bool m_hasChanged = false;
    bool m_sortingModifies = false;
    bool m_shortenFileNames = false;
    bool m_readOnly = false;
    bool m_allowCellDeletion = false;
    bool m_changedOnEdited = false;
    bool m_autoInitPrimaryKey = false;

    std::string m_markedIds;
    MarkSet m_markSet; // the fields of m_markedIds
    Color m_markedColor = clWindow;

    std::string m_databaseName, m_databaseDescription;

    int m_col = 0;
    int m_row = 1;

    // Folded key -> first record with that key. Cheap changes keep it in step;
    // row shifts drop it and the next lookup rebuilds it.
    mutable std::unordered_map<std::string, int> m_keyIndex;
    mutable bool m_keyIndexValid = false;
    // Every record above this row holds something besides its key, so looking
    // for an empty record to reuse starts here.
    mutable int m_firstPossiblyEmpty = 1;

    std::vector<GridObserver*> m_observers;
    int m_resetDepth = 0;
    std::string m_loadError;
};
