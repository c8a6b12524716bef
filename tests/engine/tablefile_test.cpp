/*
 * Checks the binary block that TDatabaseGrid writes to a Stream and loads from it. Some tests
 * build a block by hand out of counted strings and look at the columns, cells and loadError()
 * after a load, while others save a table and compare its bytes or load it again. A block has a
 * fixed order: a 128-byte signature area, then the header strings, with the record count held as
 * text, then the cells. A load can fail before or after the table takes over the block's columns,
 * and the tests pin down which.
 */
#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length comes first as two bytes, low byte first: 300 characters give 2C 01. Texts must not
// exceed 65535 bytes, because higher bits of the length would be lost in the cast.
std::string counted(const std::string& text) {
    std::string out;
    out += static_cast<char>(text.size() & 0xFF);
    out += static_cast<char>(text.size() >> 8);
    return out + text;
}

// The signature overwrites the start of a zero-filled area and leaves its size at 128. A signature
// longer than that would lengthen the area and shift every field behind it.
std::string signatureArea(const std::string& signature = "Database file (C) 2003 by Quillmatic") {
    std::string area(128, '\0');
    area.replace(0, signature.size(), signature);
    return area;
}

// The block of a table ID|Name (Number|Text, key ID) holding (1, Alpha), name T.
std::string smallBlock(const std::string& count = "1", const std::string& version = "v1.00") {
    // The count is passed as text, which lets tests hand in values such as " 1 " or "x" that a
    // number could not express.
    return signatureArea() + counted(version) + counted("T") + counted("") + counted(count) +
           counted("ID|Name") + counted("Number|Text") + counted("ID") + counted("") +
           counted("1") + counted("Alpha");
}

// Holds the same content as smallBlock() with its default arguments, so saved bytes can be
// compared with it directly. Columns are set first because the record text is split over them. The
// first AddRecord() takes the place of the empty start record, leaving one record and not two.
void makeSmallTable(TDatabaseGrid& table) {
    table.setDatabaseName("T");
    table.setDatabaseColumns("ID|Name");
    table.setColumnTypes("Number|Text");
    table.setPrimaryKeyColumn("ID");
    table.AddRecord("1|Alpha");
}

// A stream that accepts only the first `limit` bytes written.
class FailingStream final : public Stream {
public:
    explicit FailingStream(std::int64_t limit) : m_limit(limit) {}
    std::int64_t size() const override { return m_written; }
    std::int64_t position() const override { return m_written; }
    std::int64_t read(void*, std::int64_t) override { return 0; }
    std::int64_t write(const void*, std::int64_t count) override {
        // With a limit of 7 and 5 bytes already taken, a write of 4 accepts 2 and returns 2. The
        // short count is the only sign of failure, so a saver has to compare it with what it asked
        // for. The outer max keeps the result from going below zero.
        const std::int64_t n = std::max<std::int64_t>(0, std::min(count, m_limit - m_written));
        m_written += n;
        return n;
    }

private:
    std::int64_t m_limit;
    std::int64_t m_written = 0;
};

} // namespace

TEST(TableBlock, WritesTheDocumentedLayout) {
    TDatabaseGrid table;
    makeSmallTable(table);
    MemoryStream stream;
    ASSERT_TRUE(table.SaveToStream(stream, false));
    EXPECT_EQ(stream.bytes(), smallBlock());
    // A successful save clears both change flags that the edits had set.
    EXPECT_FALSE(table.HasChanged());
    EXPECT_FALSE(table.Modified());
}

TEST(TableBlock, ReadsAcceptedVariants) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string lowerCase = smallBlock();
    // The replacement has the same length as the word it covers, so the fields behind it keep
    // their offsets.
    lowerCase.replace(0, 8, "DATABASE");
    const Case cases[] = {
        {"signature in other letter case", lowerCase},
        {"other version text", smallBlock("1", "v9.99")},
        {"record count with blanks", smallBlock(" 1 ")},
    };
    for (const Case& c : cases) {
        TDatabaseGrid table;
        MemoryStream stream(c.bytes);
        // The first flag takes over the block's column structure and the second replaces the
        // existing records. Later tests switch them off one at a time.
        EXPECT_TRUE(table.LoadFromStream(stream, true, true)) << c.what;
        EXPECT_EQ(table.DatabaseName(), "T") << c.what;
        // cell() takes the column first, counted from 0, then the row, counted from 1.
        EXPECT_EQ(table.cell(1, 1), "Alpha") << c.what;
        EXPECT_EQ(table.PrimaryKeyColumn(), "ID") << c.what;
    }
}

TEST(TableBlock, RejectsBadRecordCountAfterAdoptingStructure) {
    for (const char* count : {"0", "x", "", "-3"}) {
        TDatabaseGrid table;
        MemoryStream stream(smallBlock(count));
        EXPECT_FALSE(table.LoadFromStream(stream, true, true)) << count;
        // The count is judged only after the structure has been adopted, so the new columns stay
        // although the load fails. The one record left is the empty start record.
        EXPECT_EQ(table.DatabaseColumns(), "ID|Name") << count;
        EXPECT_EQ(table.RecordCount(), 1) << count;
    }
}

TEST(TableBlock, RejectsWrongSignature) {
    std::string bytes = smallBlock();
    // Index 5 lies inside the word Database, so the signature no longer matches in any letter
    // case, and the load stops before it touches the columns.
    bytes[5] = 'X';
    TDatabaseGrid table;
    MemoryStream stream(bytes);
    EXPECT_FALSE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(table.DatabaseColumns(), "");
}

TEST(TableBlock, EveryTruncationFailsCleanly) {
    const std::string full = smallBlock();
    // The two cells take 3 and 7 bytes, so the header ends 10 bytes before the end. From that
    // length on the structure can be read and is adopted, while the load still fails for lack of
    // cells.
    const std::size_t headerEnd = full.size() - counted("1").size() - counted("Alpha").size();
    for (std::size_t length = 0; length < full.size(); ++length) {
        TDatabaseGrid table;
        table.setDatabaseColumns("Old");
        table.AddRecord("kept");
        MemoryStream stream(full.substr(0, length));
        ASSERT_FALSE(table.LoadFromStream(stream, true, true)) << length;
        if (length < headerEnd) {
            // Ends inside the header: the table is unchanged.
            EXPECT_EQ(table.DatabaseColumns(), "Old") << length;
            EXPECT_EQ(table.cell(0, 1), "kept") << length;
        } else {
            EXPECT_EQ(table.DatabaseColumns(), "ID|Name") << length;
        }
    }
    // Ending inside the second column keeps the first column's cells.
    TDatabaseGrid table;
    // Two bytes less leaves "Alp" behind a length of 5. The cut cell must stay empty and not
    // receive the three letters that are there.
    MemoryStream stream(full.substr(0, full.size() - 2));
    EXPECT_FALSE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(table.cell(0, 1), "1");
    EXPECT_EQ(table.cell(1, 1), "");
}

TEST(TableBlock, HostileRecordCountIsRefusedBeforeRecordsAreMade) {
    TDatabaseGrid table;
    MemoryStream stream(smallBlock("2000000000"));
    EXPECT_FALSE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(table.RecordCount(), 1);

    // Many columns times a large count must not overflow the check either.
    std::string columns(60000, '|');
    // 60,000 separators stand for 60,001 columns, and multiplied by 2,147,483,647 records that is
    // about 1.3 * 10^14, far beyond a 32-bit int. The test checks the refusal and the record
    // count, not the reason given.
    const std::string bytes = signatureArea() + counted("v1.00") + counted("") + counted("") +
                              counted("2147483647") + counted(columns) + counted("") + counted("") +
                              counted("");
    TDatabaseGrid wide;
    MemoryStream wideStream(bytes);
    EXPECT_FALSE(wide.LoadFromStream(wideStream, true, true));
    EXPECT_EQ(wide.RecordCount(), 1);
}

TEST(TableBlock, ReadsIntoExistingColumnsOnly) {
    TDatabaseGrid table;
    table.setDatabaseColumns("Name|Extra");
    MemoryStream stream(smallBlock());
    // With the structure flag off, block columns are matched to the table's own by name. Name
    // moves from second place to first, ID has no target and is dropped, and Extra has no source
    // and stays empty.
    ASSERT_TRUE(table.LoadFromStream(stream, false, true));
    EXPECT_EQ(table.DatabaseColumns(), "Name|Extra");
    EXPECT_EQ(table.cell(0, 1), "Alpha");
    EXPECT_EQ(table.cell(1, 1), "");
    EXPECT_EQ(stream.remaining(), 0); // the skipped column was read past
}

TEST(TableBlock, AppendsOrReplacesRecords) {
    TDatabaseGrid table;
    makeSmallTable(table);
    // With 0 as second argument the record goes to the end of the table.
    table.AddRecord("2|Beta", 0);

    MemoryStream append(smallBlock());
    ASSERT_TRUE(table.LoadFromStream(append, false, false));
    // Two records plus one from the block make three. The loaded record has the same ID as the
    // first one, and it is still added and not merged.
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.cell(1, 3), "Alpha");

    MemoryStream replace(smallBlock());
    ASSERT_TRUE(table.LoadFromStream(replace, false, true));
    EXPECT_EQ(table.RecordCount(), 1);

    // A table holding only its empty start record is replaced, not appended to.
    TDatabaseGrid empty;
    empty.setDatabaseColumns("ID|Name");
    MemoryStream into(smallBlock());
    ASSERT_TRUE(empty.LoadFromStream(into, false, false));
    EXPECT_EQ(empty.RecordCount(), 1);
    EXPECT_EQ(empty.cell(1, 1), "Alpha");
}

// A cell longer than a counted string holds is never cut short: the block is
// not written, and the table says which cell it is.
TEST(TableBlock, RefusesACellLongerThanACountedStringHolds) {
    TDatabaseGrid table;
    makeSmallTable(table);
    EXPECT_EQ(table.overlongCellError(), "");
    // 65536 is one more than the largest length that two bytes can express.
    table.AddRecord("2|" + std::string(65536, 'x'), 0);
    EXPECT_EQ(table.overlongCellError(),
              "line " + std::to_string(table.RecordCount()) + ", column \"" + table.columnName(1) +
                  "\": 65536 bytes, more than the 65,535 bytes a cell can hold");
    // Copied into a string of its own, so the comparison after the save does not depend on the
    // table's storage.
    const std::string before(table.cell(1, 1));
    MemoryStream stream;
    EXPECT_FALSE(table.SaveToStream(stream, true));
    // The refused save compacted the table: the long cell stays whole beside the others.
    EXPECT_EQ(table.cell(1, table.RecordCount()), std::string(65536, 'x'));
    EXPECT_EQ(table.cell(1, 1), before);
    // 65535 bytes is the longest cell that fits. Shortening the cell is enough to clear the error,
    // with no separate reset.
    table.setCell(1, table.RecordCount(), std::string(65535, 'x'));
    EXPECT_EQ(table.overlongCellError(), "");
    MemoryStream fits;
    EXPECT_TRUE(table.SaveToStream(fits, true));
}

TEST(TableBlock, RoundTripsSeveralBlocksAndFilteredRecords) {
    TDatabaseGrid first;
    makeSmallTable(first);
    first.AddRecord("2|" + std::string(65535, 'x'), 0); // as long as a counted string holds
    first.AddRecord("3|Gamma\r\nwith\ttab", 0);
    // The hook is asked about each record before it is written. It turns down ID 1, so the header
    // must announce 2 records and not the 3 in the table, or the reader would run into the next
    // block.
    first.OnSaveRecord = [](TDatabaseGrid& sender, int row, bool& canSave) {
        canSave = sender.cell(0, row) != "1";
    };
    TDatabaseGrid second;
    second.setDatabaseName("Second");
    second.setDatabaseDescription("desc");
    second.setDatabaseColumns("A");
    second.AddRecord("only");

    MemoryStream stream;
    ASSERT_TRUE(first.SaveToStream(stream, false));
    ASSERT_TRUE(second.SaveToStream(stream, false));
    // Saving leaves the stream positioned behind the second block, so it has to be rewound before
    // loading.
    stream.seek(0);

    TDatabaseGrid readFirst;
    TDatabaseGrid readSecond;
    ASSERT_TRUE(readFirst.LoadFromStream(stream, true, true));
    ASSERT_TRUE(readSecond.LoadFromStream(stream, true, true));
    // Blocks follow each other without a separator. The second load works only if the first
    // stopped exactly at the end of its own block.
    EXPECT_EQ(stream.remaining(), 0);
    ASSERT_EQ(readFirst.RecordCount(), 2);
    EXPECT_EQ(readFirst.cell(1, 1), std::string(65535, 'x'));
    EXPECT_EQ(readFirst.cell(1, 2), "Gamma\r\nwith\ttab");
    EXPECT_EQ(readSecond.DatabaseName(), "Second");
    EXPECT_EQ(readSecond.DatabaseDescription(), "desc");
    EXPECT_EQ(readSecond.cell(0, 1), "only");
}

TEST(TableBlock, ShortWritesFailAndKeepTheChangeFlags) {
    MemoryStream whole;
    TDatabaseGrid probe;
    makeSmallTable(probe);
    // The probe saves the same table once without a limit, to learn how many bytes a whole block
    // takes.
    ASSERT_TRUE(probe.SaveToStream(whole, false));
    // The limit stays below the full size, so each run lacks at least one byte. Steps of 7 spread
    // the break over signature, header and cells.
    for (std::int64_t limit = 0; limit < whole.size(); limit += 7) {
        TDatabaseGrid table;
        makeSmallTable(table);
        FailingStream stream(limit);
        EXPECT_FALSE(table.SaveToStream(stream, false)) << limit;
        // If a failed save cleared the flag, the table would look saved and the changes could be
        // lost unnoticed.
        EXPECT_TRUE(table.HasChanged()) << limit;
    }
}

TEST(TableBlock, ReadOnlyTablesAreWrittenOnlyWhenForced) {
    TDatabaseGrid table;
    makeSmallTable(table);
    table.setReadOnlyDatabase(true);
    MemoryStream skipped;
    // Skipping a read-only table counts as success, so a true result alone does not mean that a
    // block was written.
    EXPECT_TRUE(table.SaveToStream(skipped, false));
    EXPECT_EQ(skipped.size(), 0);
    MemoryStream forced;
    EXPECT_TRUE(table.SaveToStream(forced, true));
    EXPECT_EQ(forced.bytes(), smallBlock());
}

namespace {

// A block header with the given record count and column list, then `cells`.
std::string hostileBlock(const std::string& count, const std::string& columns,
                         const std::string& cells = {}) {
    // The column types and the primary key stay empty, which leaves the column list and the count
    // as the parts under test. The cells are added as they come, so callers wrap them in counted()
    // themselves.
    return signatureArea() + counted("v1.00") + counted("T") + counted("") + counted(count) +
           counted(columns) + counted("") + counted("") + counted("") + cells;
}

} // namespace

// Tiny made-up blocks that once made the loader allocate without limit or merge
// columns silently: each is refused with a reason, before the table changes.
TEST(TableBlock, HostileBlocksAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason; // a part of loadError()
    };
    // With no columns a record needs no bytes at all, so a check against the bytes left could not
    // stop a huge count. The cases with one record bring a full set of cells, three for
    // "ID||Name", so that only the column names can be the cause of the refusal.
    const Case cases[] = {
        {"no columns, the largest count", hostileBlock("2147483647", ""), "no columns"},
        {"no columns, a million records", hostileBlock("1000000", ""), "no columns"},
        {"no columns, one record", hostileBlock("1", ""), "no columns"},
        {"names equal but for case",
         hostileBlock("1", "ID|Game name|Game Name", counted("1") + counted("a") + counted("b")),
         "\"Game Name\" appears twice"},
        {"the same name twice", hostileBlock("1", "ID|ID", counted("1") + counted("2")),
         "\"ID\" appears twice"},
        {"an empty name inside",
         hostileBlock("1", "ID||Name", counted("1") + counted("") + counted("x")),
         "empty column name"},
        {"an empty name at the end",
         hostileBlock("1", "ID|Name|", counted("1") + counted("x") + counted("")),
         "empty column name"},
        {"only separators", hostileBlock("5", "||"), "empty column name"},
    };
    for (const Case& c : cases) {
        TDatabaseGrid table;
        table.setDatabaseColumns("Old");
        table.AddRecord("kept");
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(table.LoadFromStream(stream, true, true)) << c.what;
        // Only part of the message is searched for, so the rest of its wording may change freely.
        EXPECT_NE(table.loadError().find(c.reason), std::string::npos)
            << c.what << ": " << table.loadError();
        // Unlike a count that does not parse, these faults are found before the block's structure
        // is adopted, so the old columns and the old record survive.
        EXPECT_EQ(table.DatabaseColumns(), "Old") << c.what;
        EXPECT_EQ(table.RecordCount(), 1) << c.what;
        EXPECT_EQ(table.cell(0, 1), "kept") << c.what;
    }
}

TEST(TableBlock, RecordCountsBeyondTheBytesLeftAreRefused) {
    // Two columns need four bytes per record at least: 1,000,000 records cannot
    // come from a few bytes, and neither can a count that overflows int products.
    for (const char* count : {"3", "1000000", "2147483647"}) {
        TDatabaseGrid table;
        // The cells bring 3 + 7 = 10 bytes. At four bytes per record two records would need 8 and
        // fit, while three need 12, which makes 3 the smallest count to be refused.
        MemoryStream stream(hostileBlock(count, "ID|Name", counted("1") + counted("Alpha")));
        EXPECT_FALSE(table.LoadFromStream(stream, true, true)) << count;
        EXPECT_NE(table.loadError().find("bytes left"), std::string::npos) << count;
        EXPECT_EQ(table.RecordCount(), 1) << count;
    }
}

TEST(TableBlock, EveryTruncationOfALargerBlockFailsWithinTheFileSize) {
    TDatabaseGrid source;
    source.setDatabaseColumns("ID|Name|Year");
    source.setPrimaryKeyColumn("ID");
    source.AddRecord("1|Alpha|1982");
    source.AddRecord("2||1983", 0);
    // 300 characters need both length bytes, so some of the cuts fall inside a long cell and
    // behind a length above 255. The empty cells here and in the record before still take two
    // bytes each.
    source.AddRecord("3|" + std::string(300, 'g') + "|", 0);
    MemoryStream whole;
    ASSERT_TRUE(source.SaveToStream(whole, false));
    const std::string& full = whole.bytes();
    for (std::size_t length = 0; length < full.size(); ++length) {
        TDatabaseGrid table;
        MemoryStream stream(full.substr(0, length));
        // The bound below follows from the format: a cell costs at least its two length bytes, so
        // rows times columns times two cannot exceed the bytes given. The minimum of 2 allows for
        // the single start cell of a table that adopted nothing, even at length 0.
        ASSERT_FALSE(table.LoadFromStream(stream, true, true)) << length;
        // Whatever was made fits the bytes given: two per cell at least.
        EXPECT_LE(static_cast<std::size_t>(table.RecordCount()) * table.ColCount() * 2,
                  std::max<std::size_t>(length, 2))
            << length;
        for (int row = 1; row <= table.RecordCount(); ++row)
            for (int col = 0; col < table.ColCount(); ++col) {
                const std::string_view cell = table.cell(col, row);
                // A cell is either whole or empty. A cut that falls inside a cell must not leave
                // part of its text behind.
                if (!cell.empty()) {
                    EXPECT_EQ(cell, source.cell(col, row)) << length;
                }
            }
    }
    // The uncut block loads, so the failures above come from the cuts and not from the block
    // itself. A successful load leaves loadError() empty.
    TDatabaseGrid complete;
    MemoryStream stream(full);
    EXPECT_TRUE(complete.LoadFromStream(stream, true, true));
    EXPECT_EQ(complete.loadError(), "");
}
