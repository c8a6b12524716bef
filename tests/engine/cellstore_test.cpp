// The table's compact cell store against a plain model: a vector of column names
// and a vector of records of std::string, changed in step with the table by a
// seeded random sequence of edits, inserts, deletes, sorts, column moves, saves
// and reloads. After every step both must hold the same cells.

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"
#include "engine/databasegridstore.h"
#include "engine/stream.h"
#include "engine/velmora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two levels are exercised here. The table is driven through long random edit sequences beside a
// simple model and compared cell by cell, and saved databases must come back byte for byte. The
// store below it is then loaded directly from hand-built blocks, to watch when a column stays
// sparse, reading from the loaded bytes, and when it builds references. A load starts at the
// stream's current position and adds records to those present, so streams are rewound before reuse
// and a store gets its columns by resize before loadCells.
constexpr std::size_t kMaxCounted = 65535;

// Cells are held as rows[record][column], both from 0, with one entry per name in each row.
// Whoever changes names must change the rows in the same step, or check indexes past a row's end.
struct Model {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;

    // Names and sizes are compared first, so that the cell loop runs only over indexes both sides
    // have. Table records count from 1 but columns from 0, hence the r + 1.
    void check(const TDatabaseGrid& table, const std::string& step) const {
        ASSERT_EQ(table.DatabaseColumns(), JoinStringsChar(names, '|')) << step;
        ASSERT_EQ(table.ColCount(), static_cast<int>(names.size())) << step;
        ASSERT_EQ(table.RecordCount(), static_cast<int>(rows.size())) << step;
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < names.size(); ++c)
                ASSERT_EQ(table.cell(static_cast<int>(c), static_cast<int>(r + 1)), rows[r][c])
                    << step << ": cell " << c << ", record " << r + 1;
    }
};

// One generator supplies both the choice of operations and the cell contents, so a seed fixes the
// sequence for a given standard library. An extra draw anywhere shifts everything after it.
class RandomSequence {
public:
    explicit RandomSequence(unsigned seed) : m_random(seed) {}

    // The bounds of uniform_int_distribution are inclusive, so this gives 0 to n - 1, and n must
    // be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Empty, short, long, as long as a counted string holds, or not UTF-8.
    std::string value() {
        // Cases 4 to 7 share the default, so half the values are short mixed text and the other
        // four kinds get an eighth each.
        switch (below(8)) {
        case 0:
            return {};
        case 1:
            return std::string(static_cast<std::size_t>(200 + below(3000)),
                               static_cast<char>('a' + below(26)));
        case 2:
            // Lengths run from 65486 to 65535, the largest that a two-byte count can express.
            return std::string(kMaxCounted - static_cast<std::size_t>(below(50)), 'L');
        case 3:
            // The explicit length carries the text past its embedded NUL. The literal has 15
            // characters, so 16 also takes in its terminating NUL.
            return std::string("\xff\xfe\x80 caf\xe9 \0 zero", 16);
        default: {
            std::string text;
            const int length = 1 + below(12);
            // About one byte in four lies in 0x80 to 0xFF, and the others run from 'A' to 'z' (65
            // + 57 = 122), including the punctuation between the two letter ranges.
            for (int i = 0; i < length; ++i)
                text += static_cast<char>(below(4) == 0 ? 0x80 + below(128) : 'A' + below(58));
            return text;
        }
        }
    }

private:
    std::mt19937 m_random;
};

// The table is read back into itself, so what it held before must be replaced and not added to.
// The final check shows that the load consumed exactly what the save wrote.
void saveAndReload(TDatabaseGrid& table) {
    MemoryStream stream;
    ASSERT_TRUE(table.SaveToStream(stream, true));
    stream.seek(0);
    ASSERT_TRUE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(stream.remaining(), 0);
}

// Each step applies one operation to the table and the same one to the model, then compares them
// in full. The operations are written out by hand for the model with plain vector calls, so an
// error in the table's code is not mirrored there.
void runSequence(unsigned seed, int steps) {
    RandomSequence random(seed);
    TDatabaseGrid table;
    Model model;
    table.setDatabaseColumns("A|B|C|D");
    model.names = {"A", "B", "C", "D"};
    // A new table already has one record, so the model starts with one row of four empty cells.
    model.rows.assign(1, std::vector<std::string>(4));
    int nextColumn = 0;

    for (int step = 0; step < steps; ++step) {
        const int records = static_cast<int>(model.rows.size());
        const int columns = static_cast<int>(model.names.size());
        // The range is never empty: deleting the last record leaves a blank one, and a column is
        // deleted only when there are seven.
        const int row = 1 + random.below(records);
        const int col = random.below(columns);
        std::string what;
        // Values 14 and 15 have no case of their own and fall to the default, giving save and
        // reload two chances in 17.
        switch (random.below(17)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::string value = random.value();
            what = "edit";
            table.setCell(col, row, value);
            model.rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)] = value;
            break;
        }
        case 4: {
            // The value is a view of another cell (or of the same one) of the table.
            const int fromRow = 1 + random.below(records);
            const int fromCol = random.below(columns);
            what = "copy a cell";
            table.setCell(col, row, table.cell(fromCol, fromRow));
            model.rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)] =
                model
                    .rows[static_cast<std::size_t>(fromRow - 1)][static_cast<std::size_t>(fromCol)];
            break;
        }
        case 5:
        case 6: {
            // With 5 records the draw is 0 to 6: 3 puts the new record at 3, while 0 and 6 both
            // put it at 6.
            const int position = random.below(records + 2); // 0 and beyond the end append
            what = "insert";
            const int made = table.NewRecord(position);
            const bool inside = position >= 1 && position <= records;
            ASSERT_EQ(made, inside ? position : records + 1);
            model.rows.insert(model.rows.begin() + (made - 1),
                              std::vector<std::string>(static_cast<std::size_t>(columns)));
            break;
        }
        case 7:
            what = "delete";
            // Deleting the only record empties its cells but keeps the record, so the count does
            // not fall below 1.
            table.DeleteRecord(row);
            if (records > 1)
                model.rows.erase(model.rows.begin() + (row - 1));
            else
                model.rows[0].assign(static_cast<std::size_t>(columns), std::string());
            break;
        case 8: {
            what = "sort";
            table.setSortColumns(model.names[static_cast<std::size_t>(col)]);
            table.Sort();
            // Sorting need not be stable: the table's order is taken once it is
            // shown to be sorted and to hold the same records.
            std::vector<std::vector<std::string>> sorted;
            for (int r = 1; r <= table.RecordCount(); ++r) {
                std::vector<std::string> record;
                for (int c = 0; c < columns; ++c)
                    record.emplace_back(table.cell(c, r));
                sorted.push_back(std::move(record));
            }
            for (std::size_t r = 1; r < sorted.size(); ++r)
                ASSERT_LE(compareTextAscii(sorted[r - 1][static_cast<std::size_t>(col)],
                                           sorted[r][static_cast<std::size_t>(col)]),
                          0)
                    << "step " << step;
            auto before = model.rows;
            auto after = sorted;
            // Putting both copies into the same full order compares them as collections,
            // duplicates counted, whatever order the table gave to records with equal keys.
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            ASSERT_EQ(before, after) << "step " << step << ": sorting lost or changed a record";
            model.rows = std::move(sorted);
            break;
        }
        case 9: {
            const int to = random.below(columns);
            what = "move a column";
            table.moveColumn(col, to);
            if (col != to) {
                std::string name = model.names[static_cast<std::size_t>(col)];
                // The target is the index after the move, which erasing first and then inserting
                // gives directly: moving column 0 to 2 turns A|B|C|D into B|C|A|D.
                model.names.erase(model.names.begin() + col);
                model.names.insert(model.names.begin() + to, name);
                for (auto& record : model.rows) {
                    std::string cell = std::move(record[static_cast<std::size_t>(col)]);
                    record.erase(record.begin() + col);
                    record.insert(record.begin() + to, std::move(cell));
                }
            }
            break;
        }
        case 10: {
            const int to = 1 + random.below(records);
            what = "move a record";
            table.moveRecord(row, to);
            if (row != to) {
                auto record = std::move(model.rows[static_cast<std::size_t>(row - 1)]);
                // Records follow the same rule with numbers from 1: moving record 1 to 3 among
                // four gives the order 2, 3, 1, 4.
                model.rows.erase(model.rows.begin() + (row - 1));
                model.rows.insert(model.rows.begin() + (to - 1), std::move(record));
            }
            break;
        }
        case 11: {
            const int other = 1 + random.below(records);
            what = "swap records";
            table.SwapRecords(row, other);
            std::swap(model.rows[static_cast<std::size_t>(row - 1)],
                      model.rows[static_cast<std::size_t>(other - 1)]);
            break;
        }
        case 12:
            if (columns < 7) {
                // The number is never reused, so names stay unique even after deletions. Sorting
                // and deleting find their column by name and depend on that.
                const std::string name = "N" + std::to_string(nextColumn++);
                what = "add a column";
                table.AddColumn(name, "Text");
                model.names.push_back(name);
                for (auto& record : model.rows)
                    record.emplace_back();
            } else {
                what = "delete a column";
                table.DeleteColumn(model.names[static_cast<std::size_t>(col)]);
                model.names.erase(model.names.begin() + col);
                for (auto& record : model.rows)
                    record.erase(record.begin() + col);
            }
            break;
        case 16:
            // Reads out of order: from a sparse column's marks, up to the
            // point where the column builds its references.
            what = "read at random";
            for (int i = 0; i < 40; ++i) {
                const int r = random.below(records);
                const int c = random.below(columns);
                ASSERT_EQ(table.cell(c, r + 1),
                          model.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                    << "step " << step << ": cell " << c << ", record " << r + 1;
            }
            break;
        case 13: {
            what = "save";
            MemoryStream stream;
            // The bytes are thrown away. What matters is the comparison after the switch, which
            // shows that saving left the cells unchanged.
            ASSERT_TRUE(table.SaveToStream(stream, true));
            break;
        }
        default:
            what = "save and reload";
            saveAndReload(table);
            break;
        }
        model.check(table, "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                               " (" + what + ")");
        // A failed ASSERT inside check or saveAndReload leaves only that function, so the failure
        // is looked for here to stop before later steps bury the first mismatch.
        if (::testing::Test::HasFatalFailure())
            return;
    }

    // Saved, read back and saved again, the block is the same to the byte.
    MemoryStream first;
    ASSERT_TRUE(table.SaveToStream(first, true));
    // A separate table does the reading, so nothing remembered from the edits can help to
    // reproduce the bytes.
    TDatabaseGrid reread;
    first.seek(0);
    ASSERT_TRUE(reread.LoadFromStream(first, true, true));
    MemoryStream second;
    ASSERT_TRUE(reread.SaveToStream(second, true));
    EXPECT_EQ(first.bytes(), second.bytes()) << "seed " << seed;
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// string, which the caller has to check for.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

} // namespace

class CellStoreSequence : public ::testing::TestWithParam<unsigned> {};

// The sequence runs 400 steps for each seed, and the seed appears in the test's name, so a failing
// one can be run alone.
TEST_P(CellStoreSequence, MatchesAPlainModelAfterEveryStep) {
    runSequence(GetParam(), 400);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CellStoreSequence,
                         ::testing::Values(1u, 2u, 3u, 17u, 1982u, 65535u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

TEST(CellStore, TheDemoCatalogueSavedReadAndSavedAgainIsByteIdentical) {
    const std::string original = readFile(SHELVIO_DEMO);
    ASSERT_FALSE(original.empty());
    Catalogue catalogue;
    MemoryStream in(original);
    const Result<void> read =
        readDatabase(in, catalogue.DetectionTable(), catalogue.DirectoriesTable());
    ASSERT_TRUE(read) << read.errorString();
    MemoryStream first;
    ASSERT_TRUE(WriteDatabase(first, catalogue.DetectionTable(), catalogue.DirectoriesTable()));
    // This first comparison is made before any edit, so it covers reading and writing alone.
    EXPECT_EQ(first.bytes(), original);

    // Edited, then saved twice with a reload between: the same bytes.
    TDatabaseGrid& games = catalogue.DetectionTable();
    // A lone 0xE9 is not valid UTF-8, so the cell would come back changed if text were converted
    // on the way. The next line covers the opposite case, a filled cell made empty.
    games.setCell(games.ColumnIndex("Game name"), 1, "Edited \xe9");
    games.setCell(games.ColumnIndex("Year"), 2, "");
    MemoryStream edited;
    ASSERT_TRUE(WriteDatabase(edited, catalogue.DetectionTable(), catalogue.DirectoriesTable()));
    Catalogue reread;
    edited.seek(0);
    const Result<void> readAgain =
        readDatabase(edited, reread.DetectionTable(), reread.DirectoriesTable());
    ASSERT_TRUE(readAgain) << readAgain.errorString();
    MemoryStream again;
    ASSERT_TRUE(WriteDatabase(again, reread.DetectionTable(), reread.DirectoriesTable()));
    EXPECT_EQ(again.bytes(), edited.bytes());
    EXPECT_EQ(reread.DetectionTable().cell(games.ColumnIndex("Game name"), 1), "Edited \xe9");
}

TEST(CellStore, AppendingABlockKeepsTheCellsAlreadyThere) {
    // Loaded cells of two blocks end up in one arena; edits in between survive.
    TDatabaseGrid source;
    source.setDatabaseColumns("ID|Name");
    source.AddRecord("1|Alpha");
    source.AddRecord("2|Beta", 0);
    MemoryStream block;
    ASSERT_TRUE(source.SaveToStream(block, true));

    TDatabaseGrid table;
    block.seek(0);
    ASSERT_TRUE(table.LoadFromStream(block, true, true));
    // The edit falls between the loads, so the later ones must add their cells without disturbing
    // a changed one.
    table.setCell(1, 2, "Beta edited");
    // A load leaves the stream at the end of the block, so it is rewound before each further one.
    // With false for both flags the records are added: two, then four, then six.
    block.seek(0);
    ASSERT_TRUE(table.LoadFromStream(block, false, false));
    block.seek(0);
    ASSERT_TRUE(table.LoadFromStream(block, false, false));
    std::vector<std::string> names;
    for (int row = 1; row <= table.RecordCount(); ++row)
        names.emplace_back(table.cell(1, row));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha", "Beta edited", "Alpha", "Beta", "Alpha", "Beta"}));
}

namespace {

// A table block's cells: `records` counted strings per column, column by column.
std::string cellBlock(const std::vector<std::vector<std::string>>& columns) {
    std::string bytes;
    for (const auto& column : columns)
        for (const std::string& cell : column) {
            bytes += static_cast<char>(cell.size() & 0xFF);
            bytes += static_cast<char>(cell.size() >> 8);
            bytes += cell;
        }
    return bytes;
}

} // namespace

TEST(CellStore, LoadedColumnsReadInAnyOrderGiveTheirCells) {
    // 1,000 records in three columns: short, empty and long cells.
    constexpr int kRecords = 1000;
    std::vector<std::vector<std::string>> cells(3);
    RandomSequence random(7);
    for (auto& column : cells)
        for (int i = 0; i < kRecords; ++i)
            column.push_back(random.below(5) == 0 ? std::string() : random.value().substr(0, 700));
    // The five extra bytes stand for whatever follows a block in a file. The position check below
    // shows that loading stops in front of them.
    MemoryStream block(cellBlock(cells) + "after");
    CellStore store;
    store.resize(3, 0);
    // Entry k names the store column that receives block column k, and -1 drops it. Store column 0
    // thus holds cells[2] and column 2 holds cells[0], the pairing used in the comparisons that
    // follow.
    ASSERT_TRUE(store.loadCells(block, kRecords, {2, -1, 0}));
    EXPECT_EQ(block.position(), static_cast<std::int64_t>(block.bytes().size() - 5));
    ASSERT_EQ(store.records(), kRecords);
    ASSERT_EQ(store.columnCount(), 3);
    EXPECT_TRUE(store.isSparse(0));
    EXPECT_FALSE(store.isSparse(1)); // no block column goes there: empty
    EXPECT_TRUE(store.isSparse(2));

    // Runs forward and back, single cells and repeats, without building the
    // references; a view taken early stays valid throughout.
    const std::string_view early = store.get(0, 517);
    EXPECT_EQ(early, cells[2][517]);
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(store.get(2, i), cells[0][static_cast<std::size_t>(i)]) << i;
    for (int i = kRecords - 1; i >= 900; --i)
        ASSERT_EQ(store.get(0, i), cells[2][static_cast<std::size_t>(i)]) << i;
    // The list jumps from end to start, repeats 16 and touches both sides of 16 and 32, so
    // neighbouring reads cannot simply carry on from the one before.
    for (const int i : {999, 0, 15, 16, 17, 16, 31, 32, 998, 1})
        ASSERT_EQ(store.get(0, i), cells[2][static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(store.isSparse(0));
    EXPECT_TRUE(store.isSparse(2));
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(store.get(1, i), "") << i;

    // Reads at random build the references after a while, and keep giving the
    // same cells.
    for (int n = 0; n < 2 * kRecords; ++n) {
        const int i = random.below(kRecords);
        ASSERT_EQ(store.get(0, i), cells[2][static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(store.isSparse(0));
    EXPECT_EQ(early, cells[2][517]);

    // Changing a cell gives only its column references; moving records gives
    // every column its references.
    store.set(2, 3, "edited");
    EXPECT_FALSE(store.isSparse(2));
    EXPECT_EQ(store.get(2, 3), "edited");
    EXPECT_EQ(store.get(2, 4), cells[0][4]);
    // The store numbers records from 0, unlike the table, so this exchanges the first and the
    // last.
    store.swapRecords(0, kRecords - 1);
    EXPECT_EQ(store.get(0, 0), cells[2][kRecords - 1]);
    EXPECT_EQ(store.get(2, kRecords - 1), cells[0][0]);
}

TEST(CellStore, ALargeMappedBlockGivesAndSavesItsCells) {
    // A block of several megabytes in a mapped file: its cells stay in the
    // mapping, read from their marks at random, in order and as saved.
    constexpr int kRecords = 50000;
    std::vector<std::vector<std::string>> cells(4);
    RandomSequence random(11);
    for (auto& column : cells)
        for (int i = 0; i < kRecords; ++i)
            column.push_back(random.value().substr(0, 60));
    const std::string bytes = cellBlock(cells);
    const std::string path = ::testing::TempDir() + "cellstore-mapped.bin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is mapped. The text in front makes offsets in the file differ from offsets in the block.
    std::ofstream(path, std::ios::binary) << "head" << bytes << "tail";
    FileStream file(path, FileStream::Mode::MapRead);
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(file.seek(4));
    CellStore store;
    store.resize(3, 0);
    const std::vector<int> target = {2, -1, 0, 1};
    ASSERT_TRUE(store.loadCells(file, kRecords, target));
    EXPECT_EQ(file.position(), static_cast<std::int64_t>(4 + bytes.size()));

    // Single cells at random (too few to build references), then every cell in
    // order, then each column as it is saved.
    for (int n = 0; n < 3000; ++n) {
        // Draws of block column 1 are skipped because it has no place in the store. The other
        // three share roughly 2250 reads, about 750 for each column of 50000 records.
        const int k = random.below(4);
        const int i = random.below(kRecords);
        if (const int col = target[static_cast<std::size_t>(k)]; col >= 0) {
            ASSERT_EQ(store.get(col, i),
                      cells[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)])
                << "column " << k << ", record " << i;
        }
    }
    for (std::size_t k = 0; k < target.size(); ++k) {
        const int col = target[k];
        if (col < 0)
            continue;
        // Asked before the ordered pass, this confirms that the random reads left the column
        // sparse, so the reads and the save below work from the loaded bytes.
        EXPECT_TRUE(store.isSparse(col));
        for (int i = 0; i < kRecords; ++i)
            ASSERT_EQ(store.get(col, i), cells[k][static_cast<std::size_t>(i)])
                << "column " << k << ", record " << i;
        MemoryStream saved;
        // With a null filter the column is written whole, and the result must equal a block built
        // from that one column, counts included.
        ASSERT_TRUE(store.writeColumn(saved, col, nullptr));
        EXPECT_EQ(saved.bytes(), cellBlock({cells[k]})) << "column " << k;
    }
    std::remove(path.c_str());
}

TEST(CellStore, SparseColumnsAreSavedErasedAndAppendedTo) {
    // Saved whole and filtered, a sparse column writes its cells as they were.
    constexpr int kRecords = 100;
    std::vector<std::vector<std::string>> cells(2);
    // Column 1 mixes empty cells with lengths up to 98, so an offset wrong by one cell shows up as
    // a wrong length as well as wrong text.
    for (int i = 0; i < kRecords; ++i) {
        cells[0].push_back(std::to_string(i));
        cells[1].push_back(i % 3 == 0 ? std::string()
                                      : std::string(static_cast<std::size_t>(i), 'x'));
    }
    const std::string bytes = cellBlock(cells);
    MemoryStream in(bytes);
    CellStore store;
    store.resize(2, 0);
    ASSERT_TRUE(store.loadCells(in, kRecords, {0, 1}));
    MemoryStream whole;
    ASSERT_TRUE(store.writeColumn(whole, 0, nullptr));
    ASSERT_TRUE(store.writeColumn(whole, 1, nullptr));
    EXPECT_EQ(whole.bytes(), bytes);
    MemoryStream even;
    // The filter gets the record's index from 0 and keeps 50 of the 100 cells. The sparse checks
    // below show that writing, filtered or not, builds no references.
    ASSERT_TRUE(store.writeColumn(even, 1, [](int i) { return i % 2 == 0; }));
    std::vector<std::vector<std::string>> evenCells(1);
    for (int i = 0; i < kRecords; i += 2)
        evenCells[0].push_back(cells[1][static_cast<std::size_t>(i)]);
    EXPECT_EQ(even.bytes(), cellBlock(evenCells));
    EXPECT_TRUE(store.isSparse(0));
    EXPECT_TRUE(store.isSparse(1));

    // A column that goes leaves the other sparse and whole; a second block is
    // appended after the records there.
    store.eraseColumn(0);
    EXPECT_TRUE(store.isSparse(0));
    EXPECT_EQ(store.get(0, 50), cells[1][50]);
    MemoryStream again(cellBlock({cells[1]}));
    // The new cells take records 100 to 199, which is why the expected value is looked up with i %
    // kRecords.
    ASSERT_TRUE(store.loadCells(again, kRecords, {0}));
    ASSERT_EQ(store.records(), 2 * kRecords);
    for (int i = 0; i < 2 * kRecords; ++i)
        ASSERT_EQ(store.get(0, i), cells[1][static_cast<std::size_t>(i % kRecords)]) << i;
    store.set(0, 3, "edited");
    // Compacting comes after both an append and an edit, so it has to keep loaded cells and a
    // changed one together. Record 107 is record 7 of the second block, seven letters long.
    store.compact();
    EXPECT_EQ(store.get(0, 3), "edited");
    EXPECT_EQ(store.get(0, kRecords + 7), cells[1][7]);
}

namespace {

// Reads a string and cannot seek: the load must read exactly what it needs.
class UnseekableStream final : public Stream {
public:
    explicit UnseekableStream(std::string bytes) : m_data(std::move(bytes)) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(m_data.size()); }
    std::int64_t position() const override { return m_position; }
    std::int64_t read(void* buffer, std::int64_t count) override {
        // A request beyond the end is cut to what remains, so a truncated block shows itself as a
        // short read, and at the end as 0.
        const std::int64_t n = std::min(count, size() - m_position);
        std::memcpy(buffer, m_data.data() + m_position, static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    std::int64_t write(const void* /*buffer*/, std::int64_t /*count*/) override { return 0; }

private:
    std::string m_data;
    std::int64_t m_position = 0;
};

} // namespace

TEST(CellStore, ABlockCutShortKeepsTheCellsReadBeforeTheBreak) {
    // For every length, the finished columns and the start of the broken one
    // hold their cells, the rest are empty, and all of them can be read and
    // changed: read from memory, from a stream that cannot seek, and from a
    // mapped file where the block starts part-way in.
    constexpr int kRecords = 40;
    // Cell lengths repeat 0 to 4, so a column takes 40 counts of 2 bytes plus 80 letters, 160
    // bytes, and the block 480. The letter tells the columns apart.
    std::vector<std::vector<std::string>> cells(3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRecords; ++i)
            cells[static_cast<std::size_t>(c)].push_back(
                std::string(static_cast<std::size_t>(i % 5), static_cast<char>('a' + c)));
    const std::string bytes = cellBlock(cells);
    const std::string prefix = "header";
    const std::string path = ::testing::TempDir() + "cellstore-cut-short.bin";
    for (int kind = 0; kind < 3; ++kind) {
        // Steps of 7 stop at 476, below the 480 of the whole block, so no length tried is complete
        // and each load has to fail. The cuts fall within counts, within text and between cells.
        for (std::size_t length = 0; length < bytes.size(); length += 7) {
            const std::string block = bytes.substr(0, length);
            std::unique_ptr<Stream> in;
            if (kind == 0) {
                in = std::make_unique<MemoryStream>(block);
            } else if (kind == 1) {
                in = std::make_unique<UnseekableStream>(block);
            } else {
                // The file is rewritten for each length. The previous stream was destroyed when
                // its loop pass ended, so no mapping is open while the file is truncated.
                std::ofstream(path, std::ios::binary) << prefix << block;
                auto file = std::make_unique<FileStream>(path, FileStream::Mode::MapRead);
                ASSERT_TRUE(file->isOpen());
                ASSERT_TRUE(file->seek(static_cast<std::int64_t>(prefix.size())));
                in = std::move(file);
            }
            // Being declared after the stream, the store is destroyed before it, so a mapping its
            // cells may point into outlasts it.
            CellStore store;
            store.resize(2, 0);
            ASSERT_FALSE(store.loadCells(*in, kRecords, {1, -1, 0})) << length;
            // The failed load still adds the full number of records, which is what lets the loops
            // below ask for cells behind the break.
            ASSERT_EQ(store.records(), kRecords);
            // Cells wholly inside the first `length` bytes were read.
            std::size_t end = 0;
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < kRecords; ++i) {
                    const std::string& cell =
                        cells[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                    // The dropped column counts too, since its bytes take up room in the block. At
                    // length 168, column 0 ends at 160 and is whole, column 1 breaks off in its
                    // third cell, and column 2 must read as empty.
                    end += 2 + cell.size();
                    // This is the target list turned round: block column 0 went to store column 1,
                    // and block column 2 to store column 0.
                    const int col = c == 0 ? 1 : c == 2 ? 0 : -1;
                    if (col < 0)
                        continue;
                    ASSERT_EQ(store.get(col, i), end <= length ? cell : std::string())
                        << "kind " << kind << ", length " << length << ": column " << c
                        << ", record " << i;
                }
            // The last record is changed and then the first one erased, so the new value moves
            // from index 39 to 38. Both must work on a column whose load broke off.
            store.set(0, kRecords - 1, "set");
            store.eraseRecord(0);
            EXPECT_EQ(store.get(0, kRecords - 2), "set") << length;
        }
    }
    std::remove(path.c_str());
}
