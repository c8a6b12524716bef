/*
 * Pins down how TDatabaseGrid behaves when its columns, records, marks, lookups, sorting and edits
 * change, mostly by calling it and reading the cells back as text. Columns count from 0 and
 * records from 1, lists of names, values and keys are joined with "|", and a new table already
 * holds one empty record. Columns have to be set first, because types, key, headers and widths are
 * matched against them. Marks and lookups go by the key column's text, not by row number, so many
 * tests move rows and then ask again by key. The helpers build a filled table, a pair of tables
 * joined by a lookup, and an observer that logs what it is told.
 */
#include "engine/databasegrid.h"
#include "engine/velmora.h"
#include "guardedpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A table with the columns ID|Name|Year, key ID, and the given records.
void fill(TDatabaseGrid& table, const std::vector<std::string>& records) {
    // The order matters: types are matched to the columns by position, and a key name that is not
    // yet a column would leave the table without a key.
    table.setDatabaseColumns("ID|Name|Year");
    table.setColumnTypes("Number|Text|Number");
    table.setPrimaryKeyColumn("ID");
    // Cuts the table down to one blank record, which the first AddRecord then fills instead of
    // adding a second.
    table.setRecordCount(1);
    table.ClearRecord(1);
    // Position -1 reuses an empty record and 0 appends. Only the first record may reuse: "5||"
    // counts as empty apart from its key, so with -1 a following "7|C|" would overwrite it.
    for (const auto& record : records)
        table.AddRecord(record, table.IsTableEmpty() ? -1 : 0);
}

// Reads one column from top to bottom. The column counts from 0 and the rows from 1, so after fill
// column 1 is Name. Each cell is copied into a string of its own, so the result stays valid when
// the table changes later.
std::vector<std::string> columnValues(TDatabaseGrid& table, int col) {
    std::vector<std::string> cells;
    for (int row = 1; row <= table.RecordCount(); ++row)
        cells.emplace_back(table.cell(col, row));
    return cells;
}

using Cells = std::vector<std::string>;

} // namespace

// Setters accept any letter case and store the table's own spelling; what they don't recognise is
// replaced or dropped rather than refused.
TEST(DatabaseGridColumns, SettersNormalizeLists) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name|Year");
    // An unknown type falls back to Text, so "bogus" gives the third column Text.
    table.setColumnTypes("number|TEXT|bogus");
    EXPECT_EQ(table.ColumnTypes(), "Number|Text|Text");
    // Becoming the key changes a column's type as well: Name was Text and is Number afterwards.
    table.setPrimaryKeyColumn("name");
    EXPECT_EQ(table.PrimaryKeyColumn(), "Name");
    EXPECT_EQ(table.ColumnTypes(), "Number|Number|Text");

    // Here an unknown name simply drops out, whereas an unknown key name, as below, clears the key
    // that was set before.
    table.setButtonColumns("year|Nope");
    EXPECT_EQ(table.ButtonColumns(), "Year");
    table.setPrimaryKeyColumn("Nope");
    EXPECT_EQ(table.PrimaryKeyColumn(), "");

    // Headers are fitted to the number of columns: four headers for three columns lose "D", and a
    // single "A" is filled up to "A||".
    table.setColumnHeaders("A|B|C|D");
    EXPECT_EQ(table.ColumnHeaders(), "A|B|C");
    table.setColumnHeaders("A");
    EXPECT_EQ(table.ColumnHeaders(), "A||");
    EXPECT_EQ(table.headerText(1), "");
    // An empty header inside a list is shown as empty, but with no header list at all the column
    // name takes its place.
    table.setColumnHeaders("");
    EXPECT_EQ(table.headerText(1), "Name");
}

// These helpers compare names without regard to case and answer in the table's spelling. The order
// is that of the list passed in, not that of the columns: "year|x|game NAME" gives "Year|Game
// name".
TEST(DatabaseGridColumns, ColumnListHelpers) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Game name|Year");
    EXPECT_EQ(table.ColumnIndex("GAME NAME"), 1);
    EXPECT_EQ(table.ColumnIndex("missing"), -1);
    EXPECT_EQ(table.ColumnIndex(""), -1);
    EXPECT_EQ(table.NormalizeColumnList("year|x|game NAME"), "Year|Game name");

    // list and known are both outputs and are written by each call; the second argument is the
    // list to add to.
    std::string list;
    bool known = false;
    table.AddToColumnList("year", "ID", list, known);
    EXPECT_TRUE(known);
    EXPECT_EQ(list, "ID|Year");
    // A name already in the list is not added twice, even in another case. A name the table lacks
    // leaves the list as it was and sets known to false.
    table.AddToColumnList("id", "ID", list, known);
    EXPECT_EQ(list, "ID");
    table.AddToColumnList("Nope", "", list, known);
    EXPECT_FALSE(known);
    EXPECT_EQ(list, "");
    // Removal takes out each spelling of the name, here both "Year" and "YEAR".
    EXPECT_EQ(table.RemoveFromColumnList("year", "Year|ID|YEAR"), "ID");
}

// Types, headers and cells belong to columns by position, so adding or deleting a column has to
// shift each of these lists alike.
TEST(DatabaseGridColumns, AddAndDeleteColumnsKeepCellsAligned) {
    TDatabaseGrid table;
    fill(table, {"1|Jetpac|1983", "2|Atic Atac|1983"});
    table.setHasChanged(false);

    table.AddColumn("Rating", "Number");
    EXPECT_EQ(table.DatabaseColumns(), "ID|Name|Year|Rating");
    EXPECT_EQ(table.ColumnTypes(), "Number|Text|Number|Number");
    EXPECT_TRUE(table.HasChanged());
    EXPECT_TRUE(table.IsColumnEmpty("rating"));

    // Name gets the empty header. Deleting Name must take out that empty field by position and
    // leave "Key|When|Stars"; skipping empty fields while counting would remove "When" instead.
    table.setColumnHeaders("Key||When|Stars");
    table.DeleteColumn("name");
    EXPECT_EQ(table.DatabaseColumns(), "ID|Year|Rating");
    EXPECT_EQ(table.ColumnTypes(), "Number|Number|Number");
    // The empty header of another column stays in its place.
    EXPECT_EQ(table.ColumnHeaders(), "Key|When|Stars");
    // Index 1 was Name and is now Year, so the cells moved left along with the column names.
    EXPECT_EQ(columnValues(table, 1), (Cells{"1983", "1983"}));

    // Deleting a column the table doesn't have changes nothing; the three columns remain.
    table.DeleteColumn("unknown");
    EXPECT_EQ(table.ColCount(), 3);
}

// An empty name still makes a column: "A||B" has three, the middle one unnamed. After A is deleted
// the list is "|B", whose leading "|" must survive, or the table would have one column for two
// columns of cells.
TEST(DatabaseGridColumns, DeletingAColumnBesideAnUnnamedOneKeepsData) {
    TDatabaseGrid table;
    table.setDatabaseColumns("A||B");
    // No record has been added; the cells go into the empty record a new table starts with.
    table.setCell(0, 1, "a");
    table.setCell(1, 1, "unnamed");
    table.setCell(2, 1, "b");
    table.DeleteColumn("A");
    EXPECT_EQ(table.DatabaseColumns(), "|B");
    EXPECT_EQ(table.cell(0, 1), "unnamed");
    EXPECT_EQ(table.cell(1, 1), "b");
}

TEST(DatabaseGridColumns, ColumnWidths) {
    TDatabaseGrid table;
    table.setDatabaseColumns("A|B|C");
    table.setcolumnwidths("42|116|64");
    EXPECT_EQ(table.getcolumnwidths(), "42|116|64");
    // Widths are taken field by field: "x" is no number, so the second column keeps 116, and the
    // fourth field has no column and is dropped.
    table.setcolumnwidths("10|x|30|99");
    EXPECT_EQ(table.getcolumnwidths(), "10|116|30");
}

// MoveField counts fields from 1, while moveColumn counts columns from 0, so MoveField(list, 1, 3)
// and moveColumn(0, 2) describe the same move. The other fields close up and keep their order.
TEST(DatabaseGridColumns, MovingAColumnMovesEveryList) {
    EXPECT_EQ(MoveField("ID|Name|Year", 1, 3), "Name|Year|ID");
    EXPECT_EQ(MoveField("ID|Name|Year", 1, 2), "Name|ID|Year");
    EXPECT_EQ(MoveField("ID|Name|Year", 3, 1), "Year|ID|Name");
    // Position 0 lies outside the list, and moving a field onto itself is no move; both return the
    // list unchanged.
    EXPECT_EQ(MoveField("ID|Name|Year", 0, 2), "ID|Name|Year");
    EXPECT_EQ(MoveField("ID|Name|Year", 2, 2), "ID|Name|Year");
    // Empty fields count as fields: A moves past the empty one and C, which leaves the empty one
    // in front.
    EXPECT_EQ(MoveField("A||C", 1, 3), "|C|A");

    TDatabaseGrid table;
    fill(table, {"1|Jetpac|1983"});
    table.setColumnHeaders("Key|Title|When");
    table.setcolumnwidths("10|20|30");
    table.moveColumn(0, 2);
    EXPECT_EQ(table.DatabaseColumns(), "Name|Year|ID");
    EXPECT_EQ(table.ColumnTypes(), "Text|Number|Number");
    EXPECT_EQ(table.ColumnHeaders(), "Title|When|Key");
    EXPECT_EQ(table.getcolumnwidths(), "20|30|10");
    EXPECT_EQ(table.cell(0, 1), "Jetpac");
    EXPECT_EQ(table.cell(2, 1), "1");
    // The key column went from index 0 to 2, and searching by key has to follow it there.
    EXPECT_EQ(table.findRecordByKey("1"), 1);
}

// The argument chooses the place: -1 takes an empty record if there is one, an existing row
// inserts in front of that row, and 0 or a row past the end appends. The result is the row of the
// new record.
TEST(DatabaseGridRecords, NewRecordReusesEmptyRecordOrInserts) {
    TDatabaseGrid table;
    fill(table, {"1|A|", "5||", "7|C|"});
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.NewRecord(-1), 2); // empty apart from its key, which stays
    EXPECT_EQ(table.cell(0, 2), "5");

    // Inserting at row 2 pushes the record with key 5 down to row 3.
    EXPECT_EQ(table.NewRecord(2), 2);
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_TRUE(table.IsRecordEmpty(2, false));
    EXPECT_EQ(table.cell(0, 3), "5");

    EXPECT_EQ(table.NewRecord(0), 5);
    EXPECT_EQ(table.NewRecord(99), 6);
    EXPECT_FALSE(table.IsRecordEmpty(7, false)); // outside the table
}

// With -1 the table has to find its empty record after any kind of change, here among a thousand.
// A remembered position has to be renewed when a cell is emptied, a record is cleared or inserted,
// or the rows are sorted.
TEST(DatabaseGridRecords, ReusesRecordsEmptiedAfterEarlierAdds) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    table.setPrimaryKeyColumn("ID");
    // The first call fills the empty start record, so a thousand calls make exactly a thousand
    // records.
    for (int i = 1; i <= 1000; ++i)
        table.AddRecord(std::to_string(i) + "|game " + std::to_string(i));
    ASSERT_EQ(table.RecordCount(), 1000);

    // Whatever empties a record makes it the next one reused.
    table.setCell(1, 500, "");
    EXPECT_EQ(table.NewRecord(-1), 500);
    // NewRecord handed out row 500 but left its Name empty, so the record still counts as empty
    // and AddRecord picks it again.
    table.AddRecord("500|again");
    EXPECT_EQ(table.cell(1, 500), "again");
    table.ClearRecord(20);
    table.AddRecord("20|cleared");
    EXPECT_EQ(table.cell(1, 20), "cleared");
    table.NewRecord(3); // an empty record inserted in the middle
    table.AddRecord("3|inserted");
    EXPECT_EQ(table.cell(1, 3), "inserted");
    table.setCell(1, 2, "");
    table.setSortColumns("ID");
    table.Sort(); // rows move: the emptied record is found wherever it went
    // The row is asked for by key, so that the check doesn't depend on where the sort put the
    // record.
    const int emptied = table.findRecordByKey("2");
    EXPECT_EQ(table.NewRecord(-1), emptied);
    // Only NewRecord(3) made the table longer; the other additions went into emptied records.
    EXPECT_EQ(table.RecordCount(), 1001);
}

TEST(DatabaseGridRecords, AddRecordFillsColumnsInOrder) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name|Year");
    // Values go to the columns in order, and the fourth has no column and is dropped.
    table.AddRecord("1|Jetpac|1983|extra");
    EXPECT_EQ(table.RecordCount(), 1); // the empty start record is reused
    EXPECT_EQ(columnValues(table, 2), (Cells{"1983"}));
    // Names and values are paired before unknown names are dropped, so "Nope" uses up "x" and
    // "Knight Lore" still reaches Name. Columns not named, here ID, stay empty.
    table.AddRecordByColumns("year|Nope|name", "1984|x|Knight Lore");
    EXPECT_EQ(table.cell(1, 2), "Knight Lore");
    EXPECT_EQ(table.cell(2, 2), "1984");
    EXPECT_EQ(table.cell(0, 2), "");
    // Position 1 inserts in front of the first record. The text has two values for three columns,
    // which is accepted.
    table.AddRecord("3|Ins", 1);
    EXPECT_EQ(columnValues(table, 1), (Cells{"Ins", "Jetpac", "Knight Lore"}));
}

// A table never falls below one record here: deleting the last one leaves it in place, emptied,
// and with automatic keys its key becomes 1 again.
TEST(DatabaseGridRecords, DeleteAndClearRecords) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    table.setPrimaryKeyColumn("ID");
    table.setAutoInitPrimaryKey(true);
    EXPECT_EQ(table.cell(0, 1), "1"); // an empty table always shows key 1

    table.setCell(1, 1, "Alpha");
    table.DeleteRecord(1);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.cell(1, 1), "");
    EXPECT_EQ(table.cell(0, 1), "1");

    table.AddRecord("2|B"); // reuses the emptied record
    table.AddRecord("3|C");
    table.AddRecord("4|D");
    // Deleting a record also removes its key from the marks: of "2|3" only "3" remains once the
    // record with key 2 is gone.
    table.setMarkedIds("2|3");
    table.DeleteRecord(0); // rows below 1 mean the first record
    EXPECT_EQ(columnValues(table, 0), (Cells{"3", "4"}));
    EXPECT_EQ(table.MarkedIds(), "3");
    table.DeleteRecord(99); // rows past the end mean the last record
    EXPECT_EQ(columnValues(table, 0), (Cells{"3"}));

    int changes = 0;
    // The checks inside the callback allow for the Name cell only. Clearing the record turns its
    // key from 3 into 1 as well, but no event is raised for that.
    table.OnCellValueChanged = [&](TDatabaseGrid&, int col, int row, const std::string& column,
                                   const std::string& value) {
        ++changes;
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
        EXPECT_EQ(column, "Name");
        EXPECT_EQ(value, "");
    };
    table.SelectCell(1, 1);
    table.ClearRecord(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table.cell(0, 1), "1"); // emptied again, so the initial key returns
}

// The table is filled before it becomes read-only, and the change flag is reset afterwards, so
// that the final check sees just the refused calls. The void methods refuse silently, while
// editCell and deleteCurrentCell return false.
TEST(DatabaseGridRecords, ReadOnlyTableRefusesChanges) {
    TDatabaseGrid table;
    fill(table, {"1|A|1983"});
    table.setReadOnlyDatabase(true);
    table.setHasChanged(false);
    table.AddRecord("2|B|");
    table.AddRecordByColumns("ID", "3");
    table.DeleteRecord(1);
    table.ClearRecord(1);
    EXPECT_FALSE(table.editCell(1, 1, "x"));
    table.SelectCell(1, 1);
    // Cell deletion is allowed explicitly, so that the refusal comes from the read-only state and
    // not from a missing permission.
    table.setAllowCellDeletion(true);
    EXPECT_FALSE(table.deleteCurrentCell());
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.cell(1, 1), "A");
    EXPECT_FALSE(table.HasChanged());
}

// The new identifier is one more than the highest number among the keys: 1, 7, "x" and an empty
// key give 8. Keys that are no number don't count.
TEST(DatabaseGridIdentifiers, NewId) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    EXPECT_EQ(table.NewId(), 0); // no key column
    table.setPrimaryKeyColumn("ID");
    for (const char* key : {"1", "7", "x", ""})
        table.AddRecordByColumns("ID|Name", std::string(key) + "|n", 0);
    EXPECT_EQ(table.NewId(), 8);

    TDatabaseGrid prefixed;
    prefixed.setDatabaseColumns("ID");
    prefixed.setPrimaryKeyColumn("ID");
    // ID is the only column, so these records hold nothing but a key. Appending with 0 keeps them
    // apart, since -1 looks for a record that is empty apart from its key.
    for (const char* key : {"A3", "A10", "B99"})
        prefixed.AddRecord(key, 0);
    // Only keys with exactly this prefix count, and what follows is compared as a number: of A3
    // and A10 the highest is 10, and B99 plays no part. The prefix is case-sensitive, so "a"
    // starts at 1.
    EXPECT_EQ(prefixed.NewId("A"), 11);
    EXPECT_EQ(prefixed.NewId("a"), 1);
    EXPECT_EQ(prefixed.NewId("C"), 1);
}

TEST(DatabaseGridMarks, MarkAndUnmarkByKey) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    table.setPrimaryKeyColumn("ID");
    for (const char* key : {"1", "2", "3"})
        table.AddRecord(std::string(key) + "|x");
    int notifications = 0;
    table.OnMarksChanged = [&](TDatabaseGrid&) { ++notifications; };

    // Marks are compared as whole fields: key 1 is not marked although both "11" and "21" contain
    // a 1.
    table.setMarkedIds("11|21");
    EXPECT_FALSE(table.IsMarked(1));

    struct Case {
        int row;
        const char* expected;
    };
    // Takes the key out of the middle, the start and the end of the list, since each place has to
    // lose a different "|".
    for (const Case& c : {Case{2, "1|3"}, Case{1, "2|3"}, Case{3, "1|2"}}) {
        table.setMarkedIds("1|2|3");
        table.UnmarkRecord(c.row);
        EXPECT_EQ(table.MarkedIds(), c.expected) << "row " << c.row;
    }
    table.setMarkedIds("");
    // Marking twice lists the key once, and row 0 is ignored. The list keeps the order of marking,
    // not that of the rows, hence "2|1".
    table.MarkRecord(2);
    table.MarkRecord(2);
    table.MarkRecord(1);
    table.MarkRecord(0);
    EXPECT_EQ(table.MarkedIds(), "2|1");
    EXPECT_EQ(table.markedCount(), 2);
    EXPECT_TRUE(table.IsMarked(1));
    EXPECT_FALSE(table.IsMarked(3));
    EXPECT_GT(notifications, 0);

    // A key that holds "|" is marked when the list holds its fields in a row.
    const int key = table.ColumnIndex("ID");
    table.setCell(key, 1, "2|3");
    // The same fields in the other order don't match: "1|2|3" contains "2|3" but not "3|2".
    table.setCell(key, 2, "3|2");
    table.setMarkedIds("1|2|3");
    EXPECT_TRUE(table.IsMarked(1));
    EXPECT_FALSE(table.IsMarked(2));
    EXPECT_TRUE(table.IsMarked(3));
}

// Checks the bulk question against the single one: addMarkedRecords must flag exactly those
// records for which IsMarked answers true.
TEST(DatabaseGridMarks, AddMarkedRecordsSaysOfEveryRecordWhatIsMarkedSays) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    // Short, eight-byte and long keys, with and without "|", empty, and twice.
    const std::vector<std::string> keys = {
        "1",          "2", "3|4", "12345678",     "1234|678", "123456789",
        "long|key|x", "",  "2",   "longer key 9", "4",        "a|b|c|d|e|f"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The key is set in a second step, because AddRecord would split a key such as "3|4" at
        // its "|". The "x" keeps the record from counting as empty and being reused, so keys[i]
        // ends up in row i + 1.
        table.AddRecord("|x");
        table.setCell(0, static_cast<int>(i) + 1, keys[i]);
    }
    // Takes the vector by value, so each call works on a copy and none stays all zero for the next
    // round.
    auto shown = [&](std::vector<char> already) {
        table.addMarkedRecords(already);
        return already;
    };
    const std::vector<char> none(keys.size(), 0);
    // Key "1" is in the marks, but no key column has been set, so nothing may be flagged yet.
    table.setMarkedIds("1|2");
    EXPECT_EQ(shown(none), none) << "no key column";
    table.setPrimaryKeyColumn("ID");
    for (const char* marks : {"", "2", "3|4", "12345678|123456789", "long|key|x|1", "x|long|key",
                              "a|b|c|d|e|f|1234|678", "nothing|here"}) {
        table.setMarkedIds(marks);
        const std::vector<char> marked = shown(none);
        ASSERT_EQ(marked.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(marked[i] != 0, table.IsMarked(static_cast<int>(i) + 1))
                << "marks \"" << marks << "\", key \"" << keys[i] << "\"";
    }
    // Records already shown stay so; a shorter list asks about its records only.
    table.setMarkedIds("2|a|b|c|d|e|f");
    std::vector<char> some(keys.size(), 0);
    // Record 1 has key "1", which is not among the marks; its flag must survive because flags are
    // only added. The marks themselves bring in both records with key "2" and the last one.
    some[0] = 1;
    EXPECT_EQ(shown(some), (std::vector<char>{1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(shown(std::vector<char>(2, 0)), (std::vector<char>{0, 1}));
}

// The mark set reads a short key in one piece where that stays in the key's
// page: keys that end right before an unreadable page are answered all the same.
TEST(DatabaseGridMarks, KeysThatEndRightBeforeAPageNobodyMayRead) {
    const GuardedPage page;
    // Without the guarded page the reads below would prove nothing, so the test stops here.
    ASSERT_TRUE(page.ready());
    std::string list;
    MarkSet set;
    std::vector<std::string> keys;
    // Makes two keys of each length from 1 to 12: a repeated letter ("b", "cc", "ddd") and leading
    // digits ("1", "10", "100"). Each digit key begins with the shorter ones, so a comparison that
    // ignores the length would mix them up.
    for (std::size_t size = 1; size <= 12; ++size) {
        keys.push_back(std::string(size, static_cast<char>('a' + size)));
        keys.push_back(std::to_string(1000000000000 + size).substr(0, size));
    }
    for (const std::string& key : keys) {
        if (!list.empty())
            list += '|';
        // The offset is taken after the separator and before the key is appended. The string may
        // move in memory as it grows, so the set gets offset and length, and the list itself is
        // passed again with each call.
        const std::size_t offset = list.size();
        list += key;
        set.insertNew(list, offset, key.size());
    }
    for (const std::string& key : keys) {
        // Asks for the key itself, for one byte more, and for the same length with another first
        // byte. No key contains an "x", so only the first of the three may be found.
        for (const std::string& asked : {key, key + "x", "x" + key.substr(1)}) {
            EXPECT_EQ(set.contains(list, page.atEnd(asked)), asked == key) << asked;
        }
    }
    EXPECT_FALSE(set.contains(list, std::string_view()));
}

// Moves between marked records in row order, not in the order of the list: with "4|2" the first
// marked one is row 2. The argument says whether to wrap: from row 4, false stays there and true
// goes on to row 2.
TEST(DatabaseGridMarks, GotoMarked) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    table.setPrimaryKeyColumn("ID");
    for (int i = 1; i <= 5; ++i)
        table.AddRecord(std::to_string(i) + "|x");
    table.setMarkedIds("4|2");
    table.GotoFirstMarked();
    EXPECT_EQ(table.Row(), 2);
    table.GotoNextMarked(false);
    EXPECT_EQ(table.Row(), 4);
    table.GotoNextMarked(false);
    EXPECT_EQ(table.Row(), 4);
    table.GotoNextMarked(true);
    EXPECT_EQ(table.Row(), 2);
    table.GotoPreviousMarked(true);
    EXPECT_EQ(table.Row(), 4);
    table.GotoLastMarked();
    EXPECT_EQ(table.Row(), 4);
    // With no marks, first and last fall back to the first and last record of the table.
    table.setMarkedIds("");
    table.GotoLastMarked();
    EXPECT_EQ(table.Row(), 5);
    table.GotoFirstMarked();
    EXPECT_EQ(table.Row(), 1);
}

namespace {

// Games with a "Dir" lookup into a folders table.
struct LookupFixture {
    TDatabaseGrid games;
    TDatabaseGrid folders;

    // Fills both tables and joins them by the callback. The callback captures this and hands out
    // the address of folders, so a fixture must stay where it was built and not be copied or
    // moved.
    LookupFixture() {
        folders.setDatabaseColumns("ID|Path");
        folders.setPrimaryKeyColumn("ID");
        folders.AddRecord("1|/games/ultimate/");
        folders.AddRecord("2|/games/ocean/");
        folders.AddRecord("3|/games/ultimate/extra/");

        games.setDatabaseColumns("ID|Name|Dir|Year");
        games.setPrimaryKeyColumn("ID");
        // Marks Dir as a lookup column: its cells hold a folder's ID, and the callback names the
        // table and the column whose text is shown instead.
        games.setLookupColumns("Dir");
        games.OnLookUpColumnChange = [this](TDatabaseGrid&, const std::string& column, int, int,
                                            TDatabaseGrid*& table, std::string& result) {
            if (column == "Dir") {
                table = &folders;
                result = "Path";
            }
        };
        games.AddRecord("1|Jetpac|1|1983");
        games.AddRecord("2|Knight Lore|3|1984");
        games.AddRecord("3|Daley Thompson|2|1984");
        // No folder has the ID 9, which makes this the record for a lookup that finds nothing.
        games.AddRecord("4|JET SET WILLY|9|1984");
        games.AddRecord("5|Manic Jet|2|1990");
    }
};

} // namespace

// Looks up by key after each kind of change that can make a remembered row wrong: a changed key,
// an insertion, a deletion, a sort and a duplicate key.
TEST(DatabaseGridLookups, LookupValueUsesTheKeyIndexAndFollowsChanges) {
    LookupFixture f;
    std::string value;
    f.folders.LookupValue("2", "Path", value, false);
    EXPECT_EQ(value, "/games/ocean/");
    // A key that isn't found empties value; the path from the call before must not remain in it.
    f.folders.LookupValue("9", "Path", value, false);
    EXPECT_EQ(value, "");
    f.folders.LookupValue("2", "Nope", value, false);
    EXPECT_EQ(value, "");

    EXPECT_EQ(f.games.displayText(2, 2), "/games/ultimate/extra/");
    EXPECT_EQ(f.games.displayText(2, 4), ""); // no folder with ID 9
    EXPECT_EQ(f.games.displayText(1, 1), "Jetpac");

    // Every change that can move a key keeps lookups true.
    f.folders.setCell(0, 2, "20");
    f.folders.LookupValue("2", "Path", value, false);
    EXPECT_EQ(value, "");
    f.folders.LookupValue("20", "Path", value, false);
    EXPECT_EQ(value, "/games/ocean/");
    // Inserting at row 1 moves the other folders down and also gives game 4 the folder it lacked.
    f.folders.AddRecord("9|/games/new/", 1);
    EXPECT_EQ(f.games.displayText(2, 4), "/games/new/");
    f.folders.DeleteRecord(1);
    f.folders.LookupValue("1", "Path", value, false);
    EXPECT_EQ(value, "/games/ultimate/");
    f.folders.setSortColumns("Path");
    f.folders.Sort();
    f.folders.LookupValue("3", "Path", value, false);
    EXPECT_EQ(value, "/games/ultimate/extra/");

    // Duplicate keys: the first record wins, also after the first one changes.
    f.folders.AddRecord("1|/duplicate/");
    f.folders.LookupValue("1", "Path", value, false);
    EXPECT_EQ(value, "/games/ultimate/");
    // Once the first record with key 1 becomes 77, the search has to fall back to the later record
    // with the same key instead of finding nothing.
    f.folders.setCell(0, f.folders.findRecordByKey("1"), "77");
    f.folders.LookupValue("1", "Path", value, false);
    EXPECT_EQ(value, "/duplicate/");
}

// A lookup needs a lookup column, the owner's consent and a target table with records; each
// condition is taken away in turn.
TEST(DatabaseGridLookups, TargetIsRefusedForAnEmptyTableAndOwnerCanVeto) {
    LookupFixture f;
    std::string result;
    TDatabaseGrid* target = nullptr;
    EXPECT_TRUE(f.games.LookupPossible(2, 1));
    EXPECT_FALSE(f.games.LookupPossible(1, 1));
    EXPECT_TRUE(f.games.GetLookupTarget(2, 1, result, target));
    EXPECT_EQ(target, &f.folders);

    f.games.OnOwnerLookUpPossible = [](TDatabaseGrid&, int, int row, const std::string&,
                                       const std::string&, bool& possible) {
        if (row == 2)
            possible = false;
    };
    EXPECT_FALSE(f.games.LookupPossible(2, 2));
    // When the owner refuses, the cell shows the stored key 3 instead of the folder's path.
    EXPECT_EQ(f.games.displayText(2, 2), "3");

    TDatabaseGrid empty;
    empty.setDatabaseColumns("ID|Path");
    empty.setPrimaryKeyColumn("ID");
    f.games.OnLookUpColumnChange = [&](TDatabaseGrid&, const std::string&, int, int,
                                       TDatabaseGrid*& table, std::string& column) {
        table = &empty;
        column = "Path";
    };
    EXPECT_FALSE(f.games.GetLookupTarget(2, 1, result, target));
}

// Values belong to the columns by position. The all flag asks for a match in each column instead
// of in at least one, and without wildcards the whole cell has to match, ignoring case. An empty
// value matches nothing, so "|1984" finds by year alone.
TEST(DatabaseGridSearch, MarkMatchingTable) {
    struct Case {
        const char* values;
        const char* columns;
        bool all;
        bool wildcard;
        const char* marked;
    };
    // "jet*" must match from the start, so Manic Jet is left out. In the "Nope" case unknown
    // columns go before the pairing, which gives 1984 to Year and "jet*" to Name;
    // AddRecordByColumns, by contrast, lets an unknown name use up its value.
    const Case cases[] = {
        {"jet*", "Name", false, true, "1|4"},
        {"*pac", "Name", false, true, "1"},
        {"jetpac", "Name", false, false, "1"},
        {"jet*", "Name", false, false, ""},
        {"|1984", "Name|Year", false, true, "2|3|4"},
        {"198?", "Year", false, true, "1|2|3|4"},
        {"198?", "Year", false, false, ""},
        {"jet*|1984", "Name|Year", true, true, "4"},
        {"jet*|1984", "Name|Year", false, true, "1|2|3|4"},
        {"|", "Name|Year", true, true, ""},
        {"1984|jet*", "Nope|Year|Name", true, true, "4"}, // unknown names drop out
        {"*ultimate*", "Dir", false, true, "1|2"},        // lookups compare the shown path
        {"/games/ocean/", "Dir", false, false, "3|5"},
        {"2", "Dir", false, false, ""},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no marks are carried over from the one before.
        LookupFixture f;
        f.games.MarkMatching(c.values, c.columns, c.all, true, true, c.wildcard);
        EXPECT_EQ(f.games.MarkedIds(), c.marked)
            << c.values << " in " << c.columns << (c.all ? " all" : " any")
            << (c.wildcard ? " wildcard" : " exact");
    }
}

TEST(DatabaseGridSearch, MarkMatchingListsEveryFoundKeyOnceInTheOrderFound) {
    // Forty found records whose keys come back after 1 to 12 others: the list
    // holds each key once, where it was first found, and the old marks first.
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name");
    table.setPrimaryKeyColumn("ID");
    std::string expected = "old";
    for (int i = 0; i < 40; ++i) {
        // The first 13 records bring the keys 0 to 12; after that they return in another order: i
        // = 13 gives 91 % 13 = 0 and i = 14 gives 98 % 13 = 7.
        const std::string key = std::to_string(i < 13 ? i : (i * 7) % 13);
        table.AddRecord(key + "|Jet " + std::to_string(i));
        if (i < 13)
            expected += "|" + key;
    }
    table.AddRecord("99|Other");
    table.setMarkedIds("old");
    std::vector<char> matched;
    table.MarkMatching("*jet*", "Name", false, false, false, true, &matched);
    EXPECT_EQ(table.MarkedIds(), expected);
    // The flags are per record and the marks per key: 40 records are flagged although only 13 keys
    // were added to the list.
    EXPECT_EQ(std::count(matched.begin(), matched.end(), 1), 40);
    EXPECT_FALSE(table.IsMarked(41));
}

// The fourth argument decides about the old marks: false keeps "5" and adds the found key behind
// it, true starts from an empty list. A search that finds nothing can therefore still clear the
// marks.
TEST(DatabaseGridSearch, MarkMatchingKeepsOrClearsMarks) {
    LookupFixture f;
    f.games.setMarkedIds("5");
    f.games.MarkMatching("Jetpac", "Name", false, false, true, true);
    EXPECT_EQ(f.games.MarkedIds(), "5|1");
    EXPECT_EQ(f.games.Row(), 1);

    f.games.MarkMatching("", "Name", false, true, true, true);
    EXPECT_EQ(f.games.MarkedIds(), "");
}

// The comparison depends on the column. Keys are ordered by their prefix without regard to case
// and then by number, so A2 comes before a10; in a number column text counts as 0, which puts "x"
// between -3 and 9.
TEST(DatabaseGridSort, KeyKinds) {
    struct Case {
        const char* type;
        bool key;
        Cells input;
        Cells expected;
    };
    // The last case uses both ends of the 32-bit range, where comparing by subtraction would
    // overflow.
    const Case cases[] = {
        {"Text", true, {"B1", "a10", "A2"}, {"A2", "a10", "B1"}},
        {"Number", false, {"10", "9", "x", "-3"}, {"-3", "x", "9", "10"}},
        {"Text", false, {"beta", "Alpha", "alpha2", "ALPHA"}, {"Alpha", "ALPHA", "alpha2", "beta"}},
        {"Number", false, {"2147483647", "-2147483648", "0"}, {"-2147483648", "0", "2147483647"}},
    };
    for (const Case& c : cases) {
        TDatabaseGrid table;
        table.setDatabaseColumns("K|Other");
        table.setColumnTypes(std::string(c.type) + "|Text");
        if (c.key)
            table.setPrimaryKeyColumn("K");
        // Appending leaves the empty start record in row 1, so it has to be deleted before the
        // sort moves it in among the others.
        for (const auto& value : c.input)
            table.AddRecord(value + "|row of " + value, 0);
        table.DeleteRecord(1); // the empty start record
        table.setSortColumns("K");
        table.Sort();
        Cells sorted = columnValues(table, 0);
        if (c.input.size() == 4 && std::string(c.type) == "Text" && !c.key) {
            // "Alpha" and "ALPHA" are equal keys and may come in either order.
            ASSERT_EQ(sorted.size(), 4u);
            EXPECT_TRUE(sameTextAscii(sorted[0], "alpha") && sameTextAscii(sorted[1], "alpha"));
            EXPECT_EQ(sorted[2], "alpha2");
            EXPECT_EQ(sorted[3], "beta");
        } else {
            EXPECT_EQ(sorted, c.expected) << c.type;
        }
        // Other was filled from the key, so this shows that whole records moved and not just the
        // sorted column.
        for (int row = 1; row <= table.RecordCount(); ++row)
            EXPECT_EQ(table.cell(1, row), "row of " + std::string(table.cell(0, row)));
    }
}

TEST(DatabaseGridSort, SeveralKeysAndLargeTables) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Name|Year");
    table.setColumnTypes("Number|Text|Number");
    table.setPrimaryKeyColumn("ID");
    // A deterministic shuffle of 2,000 records with many equal names.
    unsigned state = 12345;
    for (int i = 1; i <= 2000; ++i) {
        // Unsigned arithmetic wraps around by definition, and the fixed start value gives the same
        // records on each run.
        state = state * 1103515245u + 12345u;
        // There are 50 names for 2,000 records and 12 years, 1982 to 1993, so names repeat often
        // and the second sort column has to decide.
        table.AddRecord(std::to_string(i) + "|Game " + std::to_string((state >> 16) % 50) + "|" +
                        std::to_string(1982 + (state >> 8) % 12));
    }
    table.setSortColumns("Name|Year");
    // With this set, sorting counts as a change to the data: it sets the change flag, and a
    // read-only table refuses it.
    table.setSortingModifies(true);
    table.setHasChanged(false);
    table.Sort();
    EXPECT_TRUE(table.HasChanged());
    for (int row = 2; row <= table.RecordCount(); ++row) {
        const int byName = compareTextAscii(table.cell(1, row - 1), table.cell(1, row));
        ASSERT_LE(byName, 0) << row;
        // The years need to be in order only within the same name; across names they may fall.
        if (byName == 0) {
            ASSERT_LE(StrToIntDefTrim(table.cell(2, row - 1), 0),
                      StrToIntDefTrim(table.cell(2, row), 0));
        }
    }
    EXPECT_EQ(table.RecordCount(), 2000);
    EXPECT_EQ(table.NewId(), 2001);

    table.setReadOnlyDatabase(true);
    table.setSortColumns("ID");
    const std::string before(table.cell(0, 1));
    table.Sort(); // refused: read-only and sorting modifies
    EXPECT_EQ(table.cell(0, 1), before);
}

// The return value says whether the edit was permitted, not whether anything changed. Writing the
// same text again returns true without raising an event or setting the change flag.
TEST(DatabaseGridEditing, EditRulesAndChangeEvents) {
    LookupFixture f;
    f.games.setDeniedColumns("Year");
    std::vector<std::string> changed;
    f.games.OnCellValueChanged = [&](TDatabaseGrid&, int, int, const std::string& column,
                                     const std::string& value) {
        changed.push_back(column + "=" + value);
    };
    f.games.setHasChanged(false);

    EXPECT_TRUE(f.games.editCell(1, 1, "Jetpac")); // unchanged: no event
    EXPECT_FALSE(f.games.HasChanged()) << "the bytes the cell holds are no change";
    EXPECT_TRUE(f.games.chooseLookupValue(2, 1, std::string(f.games.cell(2, 1))));
    EXPECT_FALSE(f.games.HasChanged()) << "nor is the key the cell holds";
    EXPECT_TRUE(f.games.editCell(1, 1, "Jet Pac"));
    EXPECT_TRUE(f.games.HasChanged());
    EXPECT_FALSE(f.games.editCell(3, 1, "1999")); // denied column
    EXPECT_FALSE(f.games.editCell(2, 1, "2"));    // lookup cells change through the combobox
    EXPECT_EQ(f.games.cell(3, 1), "1983");
    EXPECT_TRUE(f.games.chooseLookupValue(2, 1, "2"));
    EXPECT_EQ(f.games.displayText(2, 1), "/games/ocean/");
    // From here on an edit raises the event even if the text stays the same, which accounts for
    // the second "Name=Jet Pac" in the log.
    f.games.setChangedOnEdited(true);
    EXPECT_TRUE(f.games.editCell(1, 1, "Jet Pac"));
    // The refused edits left no entry, and the lookup reports the stored key 2, not the path
    // shown.
    EXPECT_EQ(changed, (Cells{"Name=Jet Pac", "Dir=2", "Name=Jet Pac"}));

    f.games.setAllowCellDeletion(true);
    f.games.SelectCell(3, 2);
    EXPECT_FALSE(f.games.deleteCurrentCell()); // denied column
    f.games.SelectCell(1, 2);
    EXPECT_TRUE(f.games.deleteCurrentCell());
    EXPECT_EQ(f.games.cell(1, 2), "");
    f.games.setHasChanged(false);
    EXPECT_TRUE(f.games.deleteCurrentCell()); // an empty cell stays empty
    EXPECT_FALSE(f.games.HasChanged());
}

// Two flags are kept apart: setHasChanged(false) resets HasChanged but leaves Modified set.
TEST(DatabaseGridEvents, ChangeFlags) {
    TDatabaseGrid table;
    int modified = 0, hasChanged = 0, lines = 0;
    table.OnModified = [&](TDatabaseGrid&) { ++modified; };
    table.OnHasChanged = [&](TDatabaseGrid&) { ++hasChanged; };
    table.OnLinesChanged = [&](TDatabaseGrid&) { ++lines; };
    EXPECT_FALSE(table.HasChanged());
    EXPECT_FALSE(table.Modified());
    table.setDatabaseColumns("ID|Name");
    EXPECT_TRUE(table.HasChanged());
    EXPECT_TRUE(table.Modified());
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(lines, 1);
    table.setHasChanged(false);
    EXPECT_TRUE(table.Modified()); // only a complete block write clears it
    table.AddRecord("1|A");
    EXPECT_EQ(lines, 2);
    table.setMarkedIds("1"); // marks are not changes
    // The flag is reset between the two mark calls, so that the check looks only at the clearing
    // of the marks.
    table.setHasChanged(false);
    table.setMarkedIds("");
    EXPECT_FALSE(table.HasChanged());
    // Only a lower bound is checked, so how many notifications a single change sends is left open.
    EXPECT_GE(hasChanged, 3);
}

namespace {

// Writes every notification it gets, tagged with its own name.
class RecordingObserver final : public GridObserver {
public:
    // The log is held by reference and shared, so one list shows the order in which several
    // observers were called. It has to outlive the observers.
    RecordingObserver(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}
    void beginInsertRecords(int firstRow, int count) override {
        log("BeginInsert " + std::to_string(firstRow) + " " + std::to_string(count));
    }
    void endInsertRecords() override { log("EndInsert"); }
    void beginRemoveRecords(int firstRow, int count) override {
        log("BeginRemove " + std::to_string(firstRow) + " " + std::to_string(count));
    }
    void endRemoveRecords() override { log("EndRemove"); }
    void beginReset() override { log("BeginReset"); }
    void endReset() override { log("EndReset"); }
    // Gets the first and last row, unlike the insert and remove calls, which get a first row and a
    // count: "Cells 2 2" is one record, and so is "BeginInsert 2 1".
    void cellsChanged(int firstRow, int lastRow) override {
        log("Cells " + std::to_string(firstRow) + " " + std::to_string(lastRow));
    }
    void marksChanged() override { log("Marks"); }
    void currentCellMoved(int col, int row) override {
        log("Current " + std::to_string(col) + " " + std::to_string(row));
    }
    void tableDestroyed(TDatabaseGrid& table) override {
        log("Destroyed");
        // Detached already: removing itself again is harmless.
        table.removeObserver(this);
    }

private:
    void log(const std::string& event) { m_log.push_back(m_name + ": " + event); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

} // namespace

TEST(DatabaseGridObservers, EveryObserverGetsEveryEventInTheOrderAdded) {
    // Log and observers are declared outside the block, because the table still calls its
    // observers while it is being destroyed.
    std::vector<std::string> log;
    RecordingObserver first("first", log);
    RecordingObserver second("second", log);
    {
        TDatabaseGrid table;
        // Columns and key are set before anyone observes, so these changes don't appear in the
        // log.
        table.setDatabaseColumns("ID|Name");
        table.setPrimaryKeyColumn("ID");
        table.addObserver(&first);
        table.addObserver(&second);
        table.addObserver(&first); // once only
        table.AddRecord("1|Alpha");
        table.AddRecord("2|Beta", 0);
        table.SelectCell(1, 2);
        table.MarkRecord(2);
        // Key 1 is not marked, so the deletion reports the removal but no change of marks.
        table.DeleteRecord(1);
        table.removeObserver(&second);
        table.setCell(1, 1, "Gamma");
        // Added again, the second observer goes to the end of the order, which here is the place
        // it had before.
        table.addObserver(&second);
    }
    const std::vector<std::string> expected = {
        // AddRecord reuses the empty start record: its two cells change.
        "first: Cells 1 1", "second: Cells 1 1", "first: Cells 1 1", "second: Cells 1 1",
        // A record appended, cleared and filled with two cells.
        "first: BeginInsert 2 1", "second: BeginInsert 2 1", "first: EndInsert",
        "second: EndInsert", "first: Cells 2 2", "second: Cells 2 2", "first: Cells 2 2",
        "second: Cells 2 2", "first: Cells 2 2", "second: Cells 2 2", "first: Current 1 2",
        "second: Current 1 2", "first: Marks", "second: Marks", "first: BeginRemove 1 1",
        "second: BeginRemove 1 1", "first: EndRemove", "second: EndRemove",
        // Only the first observer while the second is away.
        "first: Cells 1 1",
        // The table goes: both are told, in the order they were added.
        "first: Destroyed", "second: Destroyed"};
    EXPECT_EQ(log, expected);
}

TEST(DatabaseGridObservers, ResetsAreBracketedOnceForAllObservers) {
    std::vector<std::string> log;
    RecordingObserver first("first", log);
    RecordingObserver second("second", log);
    TDatabaseGrid table;
    table.addObserver(&first);
    table.addObserver(&second);
    // Nested structural changes (MoveColumn sets the columns again) make one reset.
    table.setDatabaseColumns("A|B|C");
    table.moveColumn(0, 2);
    table.removeObserver(&first);
    table.removeObserver(&second);
    // Both observers hear of the start before either hears of the end, and each of the two calls
    // makes one such bracket.
    EXPECT_EQ(log, (std::vector<std::string>{"first: BeginReset", "second: BeginReset",
                                             "first: EndReset", "second: EndReset",
                                             "first: BeginReset", "second: BeginReset",
                                             "first: EndReset", "second: EndReset"}));
}
