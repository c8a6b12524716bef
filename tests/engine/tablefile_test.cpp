#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Counted(const std::string& text) {
    std::string out;
    out += static_cast<char>(text.size() & 0xFF);
    out += static_cast<char>(text.size() >> 8);
    return out + text;
}

std::string SignatureArea(const std::string& signature = "Database file (C) 2003 by Quillmatic") {
    std::string area(128, '\0');
    area.replace(0, signature.size(), signature);
    return area;
}

// The block of a table ID|Name (Number|Text, key ID) holding (1, Alpha), name T.
std::string SmallBlock(const std::string& count = "1", const std::string& version = "v1.00") {
    return SignatureArea() + Counted(version) + Counted("T") + Counted("") + Counted(count) +
           Counted("ID|Name") + Counted("Number|Text") + Counted("ID") + Counted("") +
           Counted("1") + Counted("Alpha");
}

void MakeSmallTable(TDatabaseGrid& table) {
    table.SetDatabaseName("T");
    table.SetDatabaseColumns("ID|Name");
    table.SetColumnTypes("Number|Text");
    table.SetPrimaryKeyColumn("ID");
    table.AddRecord("1|Alpha");
}

// A stream that accepts only the first `limit` bytes written.
class FailingStream final : public Stream {
public:
    explicit FailingStream(std::int64_t limit) : m_limit(limit) {}
    std::int64_t Size() const override { return m_written; }
    std::int64_t Position() const override { return m_written; }
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t count) override {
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
    MakeSmallTable(table);
    MemoryStream stream;
    ASSERT_TRUE(table.SaveToStream(stream, false));
    EXPECT_EQ(stream.Bytes(), SmallBlock());
    EXPECT_FALSE(table.HasChanged());
    EXPECT_FALSE(table.Modified());
}

TEST(TableBlock, ReadsAcceptedVariants) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string lowerCase = SmallBlock();
    lowerCase.replace(0, 8, "DATABASE");
    const Case cases[] = {
        {"signature in other letter case", lowerCase},
        {"other version text", SmallBlock("1", "v9.99")},
        {"record count with blanks", SmallBlock(" 1 ")},
    };
    for (const Case& c : cases) {
        TDatabaseGrid table;
        MemoryStream stream(c.bytes);
        EXPECT_TRUE(table.LoadFromStream(stream, true, true)) << c.what;
        EXPECT_EQ(table.DatabaseName(), "T") << c.what;
        EXPECT_EQ(table.Cell(1, 1), "Alpha") << c.what;
        EXPECT_EQ(table.PrimaryKeyColumn(), "ID") << c.what;
    }
}

TEST(TableBlock, RejectsBadRecordCountAfterAdoptingStructure) {
    for (const char* count : {"0", "x", "", "-3"}) {
        TDatabaseGrid table;
        MemoryStream stream(SmallBlock(count));
        EXPECT_FALSE(table.LoadFromStream(stream, true, true)) << count;
        EXPECT_EQ(table.DatabaseColumns(), "ID|Name") << count;
        EXPECT_EQ(table.RecordCount(), 1) << count;
    }
}

TEST(TableBlock, RejectsWrongSignature) {
    std::string bytes = SmallBlock();
    bytes[5] = 'X';
    TDatabaseGrid table;
    MemoryStream stream(bytes);
    EXPECT_FALSE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(table.DatabaseColumns(), "");
}

TEST(TableBlock, EveryTruncationFailsCleanly) {
    const std::string full = SmallBlock();
    const std::size_t headerEnd = full.size() - Counted("1").size() - Counted("Alpha").size();
    for (std::size_t length = 0; length < full.size(); ++length) {
        TDatabaseGrid table;
        table.SetDatabaseColumns("Old");
        table.AddRecord("kept");
        MemoryStream stream(full.substr(0, length));
        ASSERT_FALSE(table.LoadFromStream(stream, true, true)) << length;
        if (length < headerEnd) {
            // Ends inside the header: the table is unchanged.
            EXPECT_EQ(table.DatabaseColumns(), "Old") << length;
            EXPECT_EQ(table.Cell(0, 1), "kept") << length;
        } else {
            EXPECT_EQ(table.DatabaseColumns(), "ID|Name") << length;
        }
    }
    // Ending inside the second column keeps the first column's cells.
    TDatabaseGrid table;
    MemoryStream stream(full.substr(0, full.size() - 2));
    EXPECT_FALSE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(table.Cell(0, 1), "1");
    EXPECT_EQ(table.Cell(1, 1), "");
}

TEST(TableBlock, HostileRecordCountIsRefusedBeforeRecordsAreMade) {
    TDatabaseGrid table;
    MemoryStream stream(SmallBlock("2000000000"));
    EXPECT_FALSE(table.LoadFromStream(stream, true, true));
    EXPECT_EQ(table.RecordCount(), 1);

    // Many columns times a large count must not overflow the check either.
    std::string columns(60000, '|');
    const std::string bytes = SignatureArea() + Counted("v1.00") + Counted("") + Counted("") +
                              Counted("2147483647") + Counted(columns) + Counted("") + Counted("") +
                              Counted("");
    TDatabaseGrid wide;
    MemoryStream wideStream(bytes);
    EXPECT_FALSE(wide.LoadFromStream(wideStream, true, true));
    EXPECT_EQ(wide.RecordCount(), 1);
}

TEST(TableBlock, ReadsIntoExistingColumnsOnly) {
    TDatabaseGrid table;
    table.SetDatabaseColumns("Name|Extra");
    MemoryStream stream(SmallBlock());
    ASSERT_TRUE(table.LoadFromStream(stream, false, true));
    EXPECT_EQ(table.DatabaseColumns(), "Name|Extra");
    EXPECT_EQ(table.Cell(0, 1), "Alpha");
    EXPECT_EQ(table.Cell(1, 1), "");
    EXPECT_EQ(stream.Remaining(), 0); // the skipped column was read past
}

TEST(TableBlock, AppendsOrReplacesRecords) {
    TDatabaseGrid table;
    MakeSmallTable(table);
    table.AddRecord("2|Beta", 0);

    MemoryStream append(SmallBlock());
    ASSERT_TRUE(table.LoadFromStream(append, false, false));
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.Cell(1, 3), "Alpha");

    MemoryStream replace(SmallBlock());
    ASSERT_TRUE(table.LoadFromStream(replace, false, true));
    EXPECT_EQ(table.RecordCount(), 1);

    // A table holding only its empty start record is replaced, not appended to.
    TDatabaseGrid empty;
    empty.SetDatabaseColumns("ID|Name");
    MemoryStream into(SmallBlock());
    ASSERT_TRUE(empty.LoadFromStream(into, false, false));
    EXPECT_EQ(empty.RecordCount(), 1);
    EXPECT_EQ(empty.Cell(1, 1), "Alpha");
}

TEST(TableBlock, RoundTripsSeveralBlocksAndFilteredRecords) {
    TDatabaseGrid first;
    MakeSmallTable(first);
    first.AddRecord("2|" + std::string(70000, 'x'), 0); // longer than a counted string holds
    first.AddRecord("3|Gamma\r\nwith\ttab", 0);
    first.OnSaveRecord = [](TDatabaseGrid& sender, int row, bool& canSave) {
        canSave = sender.Cell(0, row) != "1";
    };
    TDatabaseGrid second;
    second.SetDatabaseName("Second");
    second.SetDatabaseDescription("desc");
    second.SetDatabaseColumns("A");
    second.AddRecord("only");

    MemoryStream stream;
    ASSERT_TRUE(first.SaveToStream(stream, false));
    ASSERT_TRUE(second.SaveToStream(stream, false));
    stream.Seek(0);

    TDatabaseGrid readFirst;
    TDatabaseGrid readSecond;
    ASSERT_TRUE(readFirst.LoadFromStream(stream, true, true));
    ASSERT_TRUE(readSecond.LoadFromStream(stream, true, true));
    EXPECT_EQ(stream.Remaining(), 0);
    ASSERT_EQ(readFirst.RecordCount(), 2);
    EXPECT_EQ(readFirst.Cell(1, 1), std::string(65535, 'x'));
    EXPECT_EQ(readFirst.Cell(1, 2), "Gamma\r\nwith\ttab");
    EXPECT_EQ(readSecond.DatabaseName(), "Second");
    EXPECT_EQ(readSecond.DatabaseDescription(), "desc");
    EXPECT_EQ(readSecond.Cell(0, 1), "only");
}

TEST(TableBlock, ShortWritesFailAndKeepTheChangeFlags) {
    MemoryStream whole;
    TDatabaseGrid probe;
    MakeSmallTable(probe);
    ASSERT_TRUE(probe.SaveToStream(whole, false));
    for (std::int64_t limit = 0; limit < whole.Size(); limit += 7) {
        TDatabaseGrid table;
        MakeSmallTable(table);
        FailingStream stream(limit);
        EXPECT_FALSE(table.SaveToStream(stream, false)) << limit;
        EXPECT_TRUE(table.HasChanged()) << limit;
    }
}

TEST(TableBlock, ReadOnlyTablesAreWrittenOnlyWhenForced) {
    TDatabaseGrid table;
    MakeSmallTable(table);
    table.SetReadOnlyDatabase(true);
    MemoryStream skipped;
    EXPECT_TRUE(table.SaveToStream(skipped, false));
    EXPECT_EQ(skipped.Size(), 0);
    MemoryStream forced;
    EXPECT_TRUE(table.SaveToStream(forced, true));
    EXPECT_EQ(forced.Bytes(), SmallBlock());
}

TEST(TableBlock, ProgressIsSteppedPerColumn) {
    struct Recorder final : ProgressBar {
        std::vector<int> positions;
        int maximum = -1;
        void SetRange(int, int max) override { maximum = max; }
        void SetPosition(int position) override { positions.push_back(position); }
    } saving, loading;

    TDatabaseGrid table;
    MakeSmallTable(table);
    table.SaveProgressbar = &saving;
    MemoryStream stream;
    ASSERT_TRUE(table.SaveToStream(stream, false));
    EXPECT_EQ(saving.maximum, 2);
    EXPECT_EQ(saving.positions, (std::vector<int>{0, 1, 2, 0}));

    TDatabaseGrid read;
    read.LoadProgressbar = &loading;
    stream.Seek(0);
    ASSERT_TRUE(read.LoadFromStream(stream, true, true));
    EXPECT_EQ(loading.maximum, 2);
    EXPECT_EQ(loading.positions, (std::vector<int>{0, 1, 2, 0}));
}

namespace {

// A block header with the given record count and column list, then `cells`.
std::string HostileBlock(const std::string& count, const std::string& columns,
                         const std::string& cells = {}) {
    return SignatureArea() + Counted("v1.00") + Counted("T") + Counted("") + Counted(count) +
           Counted(columns) + Counted("") + Counted("") + Counted("") + cells;
}

} // namespace

// Tiny made-up blocks that once made the loader allocate without limit or merge
// columns silently: each is refused with a reason, before the table changes.
TEST(TableBlock, HostileBlocksAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason; // a part of LoadError()
    };
    const Case cases[] = {
        {"no columns, the largest count", HostileBlock("2147483647", ""), "no columns"},
        {"no columns, a million records", HostileBlock("1000000", ""), "no columns"},
        {"no columns, one record", HostileBlock("1", ""), "no columns"},
        {"names equal but for case",
         HostileBlock("1", "ID|Game name|Game Name", Counted("1") + Counted("a") + Counted("b")),
         "\"Game Name\" appears twice"},
        {"the same name twice", HostileBlock("1", "ID|ID", Counted("1") + Counted("2")),
         "\"ID\" appears twice"},
        {"an empty name inside",
         HostileBlock("1", "ID||Name", Counted("1") + Counted("") + Counted("x")),
         "empty column name"},
        {"an empty name at the end",
         HostileBlock("1", "ID|Name|", Counted("1") + Counted("x") + Counted("")),
         "empty column name"},
        {"only separators", HostileBlock("5", "||"), "empty column name"},
    };
    for (const Case& c : cases) {
        TDatabaseGrid table;
        table.SetDatabaseColumns("Old");
        table.AddRecord("kept");
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(table.LoadFromStream(stream, true, true)) << c.what;
        EXPECT_NE(table.LoadError().find(c.reason), std::string::npos)
            << c.what << ": " << table.LoadError();
        EXPECT_EQ(table.DatabaseColumns(), "Old") << c.what;
        EXPECT_EQ(table.RecordCount(), 1) << c.what;
        EXPECT_EQ(table.Cell(0, 1), "kept") << c.what;
    }
}

TEST(TableBlock, RecordCountsBeyondTheBytesLeftAreRefused) {
    // Two columns need four bytes per record at least: 1,000,000 records cannot
    // come from a few bytes, and neither can a count that overflows int products.
    for (const char* count : {"3", "1000000", "2147483647"}) {
        TDatabaseGrid table;
        MemoryStream stream(HostileBlock(count, "ID|Name", Counted("1") + Counted("Alpha")));
        EXPECT_FALSE(table.LoadFromStream(stream, true, true)) << count;
        EXPECT_NE(table.LoadError().find("bytes left"), std::string::npos) << count;
        EXPECT_EQ(table.RecordCount(), 1) << count;
    }
}

TEST(TableBlock, EveryTruncationOfALargerBlockFailsWithinTheFileSize) {
    TDatabaseGrid source;
    source.SetDatabaseColumns("ID|Name|Year");
    source.SetPrimaryKeyColumn("ID");
    source.AddRecord("1|Alpha|1982");
    source.AddRecord("2||1983", 0);
    source.AddRecord("3|" + std::string(300, 'g') + "|", 0);
    MemoryStream whole;
    ASSERT_TRUE(source.SaveToStream(whole, false));
    const std::string& full = whole.Bytes();
    for (std::size_t length = 0; length < full.size(); ++length) {
        TDatabaseGrid table;
        MemoryStream stream(full.substr(0, length));
        ASSERT_FALSE(table.LoadFromStream(stream, true, true)) << length;
        // Whatever was made fits the bytes given: two per cell at least.
        EXPECT_LE(static_cast<std::size_t>(table.RecordCount()) * table.ColCount() * 2,
                  std::max<std::size_t>(length, 2))
            << length;
        for (int row = 1; row <= table.RecordCount(); ++row)
            for (int col = 0; col < table.ColCount(); ++col) {
                const std::string_view cell = table.Cell(col, row);
                if (!cell.empty()) {
                    EXPECT_EQ(cell, source.Cell(col, row)) << length;
                }
            }
    }
    TDatabaseGrid complete;
    MemoryStream stream(full);
    EXPECT_TRUE(complete.LoadFromStream(stream, true, true));
    EXPECT_EQ(complete.LoadError(), "");
}
