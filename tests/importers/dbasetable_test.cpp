// The dBase reader over tables written by the tests' own writer (each field
// type, code page and memo layout, deleted records, damaged files), over
// tables cut at every byte, and against Debian's python3-dbf where installed.
#include "dbasewriter.h"

#include "importers/dbasetable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iconv.h>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace {

// Builds tables with DbaseWriter, damages some of them, and checks what DbaseTable makes of the
// bytes. The writer's table() and memo() strings mostly go into MemoryTable, which opens the
// reader over two buffers; tests of memo file names and of odd file kinds use a temporary folder
// instead. Two rules run through the cases: a table with a faulty structure is refused as a whole,
// while a faulty memo costs its own field and leaves the rest readable. Most tests take their
// cases from lists, so a new case is usually one more entry.
QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Opens a table and memo held in memory.
struct MemoryTable {
    // The order of the members matters. QBuffer keeps a pointer to its byte array and the table is
    // opened on the buffers, so the arrays come first and the table last; destruction runs the
    // other way and takes the table away before what it reads from.
    QByteArray tableBytes;
    QByteArray memoBytes;
    QBuffer tableBuffer;
    QBuffer memoBuffer;
    DbaseTable table;
    bool opened = false;

    MemoryTable(const std::string& dbf, const std::string& memo, bool withMemo = true)
        : tableBytes(bytes(dbf)), memoBytes(bytes(memo)) {
        // setBuffer has no effect on a buffer that is already open, so it comes before open.
        tableBuffer.setBuffer(&tableBytes);
        memoBuffer.setBuffer(&memoBytes);
        tableBuffer.open(QIODevice::ReadOnly);
        memoBuffer.open(QIODevice::ReadOnly);
        // A constructor cannot use gtest's ASSERT macros, so the result is kept for the test to
        // check.
        opened = table.open(tableBuffer, withMemo ? &memoBuffer : nullptr);
    }
};

// ---- Each field type -------------------------------------------------------

struct TypeCase {
    std::string name;
    std::uint8_t version;
    WriterField field;
    std::string cell;
    std::string text;                    // expected text, or "!" for an error
    std::optional<std::int64_t> integer; // expected whole number, or none (an error)
    // A property of the field's definition, not of the cell. A blank N(4) is a whole-number field
    // that gives no number, while "12.00" in N(6,2) gives 12 although the field is not one.
    bool isInteger = false;
};

class DbaseFieldTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DbaseFieldTypes, ReadAsTextAndNumber) {
    const TypeCase& c = GetParam();
    DbaseWriter writer(c.version, 0x01, {c.field});
    writer.addRecord({c.cell});
    // No first() is needed after opening: the reader already stands on the first live record.
    MemoryTable t(writer.table(), {});
    ASSERT_TRUE(t.opened) << t.table.errorString().toStdString();
    ASSERT_EQ(t.table.fieldCount(), 1);
    EXPECT_EQ(t.table.field(0).isInteger(), c.isInteger);
    const DbaseValue<std::string> text = t.table.text(0);
    // Because "!" marks an expected error, no case can expect that very text.
    if (c.text == "!") {
        EXPECT_FALSE(text.ok()) << text.value;
    } else {
        EXPECT_TRUE(text.ok()) << text.error.toStdString();
        EXPECT_EQ(text.value, c.text);
    }
    const DbaseValue<std::int64_t> number = t.table.integer(0);
    // Checked both ways: a number where none is expected fails just as a missing one does.
    EXPECT_EQ(number.ok(), c.integer.has_value()) << number.value;
    if (c.integer) {
        EXPECT_EQ(number.value, *c.integer);
    }
}

// 1984-03-15 is the Julian day 2445775.
const std::vector<TypeCase> kTypeCases = {
    {"CharacterTrimmedRight", 0x03, {"NAME", 'C', 12}, "  Jet Pac  ", "  Jet Pac", std::nullopt},
    {"CharacterPaddedWithZeros",
     0x03,
     {"NAME", 'C', 8},
     std::string("ABC\0\0\0\0\0", 8),
     "ABC",
     std::nullopt},
    {"CharacterHoldingNumber", 0x03, {"SIZE", 'C', 8}, "  48 ", "  48", 48},
    {"CharacterLongerThan255",
     0xF5,
     {"TEXT", 'C', 300},
     std::string(299, 'x') + "y",
     std::string(299, 'x') + "y",
     std::nullopt},
    {"NumericWhole", 0x03, {"YEAR", 'N', 4}, "1984", "1984", 1984, true},
    {"NumericPaddedNegative", 0x03, {"DELTA", 'N', 6}, "   -12", "-12", -12, true},
    {"NumericTenDigitsIsNotInteger",
     0x03,
     {"BIG", 'N', 10},
     "9876543210",
     "9876543210",
     9876543210},
    {"NumericWithDecimals", 0x03, {"SCORE", 'N', 6, 2}, " 12.50", "12.50", std::nullopt},
    {"NumericZeroFraction", 0x03, {"SCORE", 'N', 6, 2}, " 12.00", "12.00", 12},
    {"NumericBlank", 0x03, {"YEAR", 'N', 4}, "    ", "", std::nullopt, true},
    {"NumericOverflow",
     0x03,
     {"BIG", 'N', 20},
     "99999999999999999999",
     "99999999999999999999",
     std::nullopt},
    {"FloatWhole", 0x03, {"F", 'F', 5, 1}, " -3.0", "-3.0", -3},
    {"LogicalTrue", 0x03, {"OK", 'L', 1}, "T", "T", std::nullopt},
    {"LogicalYes", 0x03, {"OK", 'L', 1}, "y", "T", std::nullopt},
    {"LogicalNo", 0x03, {"OK", 'L', 1}, "N", "F", std::nullopt},
    {"LogicalUnset", 0x03, {"OK", 'L', 1}, "?", "", std::nullopt},
    {"LogicalGarbage", 0x03, {"OK", 'L', 1}, "X", "!", std::nullopt},
    {"Date", 0x03, {"BORN", 'D', 8}, "19840315", "1984-03-15", std::nullopt},
    {"DateBlank", 0x03, {"BORN", 'D', 8}, "        ", "", std::nullopt},
    {"DateGarbage", 0x03, {"BORN", 'D', 8}, "1984AB15", "!", std::nullopt},
    {"FoxInteger",
     0x30,
     {"COUNT", 'I', 4},
     DbaseWriter::le32(std::uint32_t(-123)),
     "-123",
     -123,
     true},
    {"FoxDouble", 0x30, {"RATIO", 'B', 8}, DbaseWriter::dbl(2.5), "2.5", std::nullopt},
    {"FoxDoubleWhole", 0x30, {"RATIO", 'B', 8}, DbaseWriter::dbl(-7), "-7", -7},
    {"FoxCurrency", 0xF5, {"PRICE", 'Y', 8}, DbaseWriter::le64(123400), "12.34", 12},
    {"FoxCurrencyNegative",
     0xF5,
     {"PRICE", 'Y', 8},
     DbaseWriter::le64(std::uint64_t(-50000)),
     "-5",
     -5},
    {"FoxDateTime",
     0x30,
     {"STAMP", 'T', 8},
     DbaseWriter::dateTime(2445775, 45296000),
     "1984-03-15 12:34:56",
     std::nullopt},
    {"FoxDateTimeEmpty", 0x30, {"STAMP", 'T', 8}, DbaseWriter::dateTime(0, 0), "", std::nullopt},
    // Visual FoxPro keeps a short varchar's length in a hidden field not read here.
    {"VisualFoxProVarcharIsRefused", 0x30, {"NAME", 'V', 10}, "Jet Pac", "!", std::nullopt},
    {"GeneralFieldIsNoText", 0xF5, {"OLE", 'G', 10}, "         1", "!", std::nullopt},
    {"FoxDateTimeBadTime",
     0x30,
     {"STAMP", 'T', 8},
     DbaseWriter::dateTime(2445775, 86400000),
     "!",
     std::nullopt},
};

// Some cases sit on a limit. 9876543210 is beyond 32 bits but fits 64, and twenty nines fit
// neither. Currency counts ten-thousandths, so 123400 is 12.34 and its whole number 12, whereas
// the double 2.5 gives no whole number. 45296000 milliseconds are 12:34:56, and 86400000, a full
// day, is the first time out of range. The zero-padded text is built with an explicit length, as a
// plain literal would end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(Types, DbaseFieldTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return info.param.name; });

// ---- Code pages ------------------------------------------------------------

struct CodePageCase {
    std::uint8_t driver;
    int codePage;
    std::string bytes;
    std::string utf8;
};

class DbaseCodePages : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(DbaseCodePages, TextsAndMemosBecomeUtf8) {
    const CodePageCase& c = GetParam();
    DbaseWriter writer(0x83, c.driver, {{"NAME", 'C', 10}, {"NOTES", 'M', 10}});
    writer.setMemo(WriterMemo::DbaseIII);
    // The same bytes go through a character field and a memo, which must be decoded alike. The
    // brackets tell the memo's text from the field's.
    writer.addRecord({c.bytes, writer.addMemo("<" + c.bytes + ">")});
    MemoryTable t(writer.table(), writer.memo());
    ASSERT_TRUE(t.opened) << t.table.errorString().toStdString();
    EXPECT_EQ(t.table.codePage(), c.codePage);
    EXPECT_EQ(t.table.text("NAME").value, c.utf8);
    EXPECT_EQ(t.table.text("notes").value, "<" + c.utf8 + ">");
}

// Several drivers share a page, such as 0x64 and 0x23 for 852. Driver 0x00 and the unknown 0xEE
// are both read as 437. Byte 0x9B appears under 437 as ¢ and under 850 as ø, so mixing up the two
// pages is noticed.
INSTANTIATE_TEST_SUITE_P(Drivers, DbaseCodePages,
                         ::testing::Values(CodePageCase{0x00, 437, "\x8E\x9B\xE1", "Ä¢ß"},
                                           CodePageCase{0x01, 437, "\xB0\xDB", "░█"},
                                           CodePageCase{0x02, 850, "\x9B\xD0", "øð"},
                                           CodePageCase{0x64, 852, "\xA5\xE6", "ąŠ"},
                                           CodePageCase{0x23, 852, "\x9D\xBE", "Łż"},
                                           CodePageCase{0x26, 866, "\x80\xAF\xE0", "Апр"},
                                           CodePageCase{0x65, 866, "\xF0", "Ё"},
                                           CodePageCase{0xC8, 1250, "\x8A\xE8", "Šč"},
                                           CodePageCase{0xC9, 1251, "\xC0\xFF", "Ая"},
                                           CodePageCase{0x03, 1252, "\x80\xE9", "€é"},
                                           CodePageCase{0x58, 1252, "\x9F", "Ÿ"},
                                           CodePageCase{0xEE, 437, "\x8E", "Ä"}), // unknown driver
                         [](const auto& info) {
                             // The driver is part of the name because pages repeat and gtest needs
                             // unique names. to_string widens the byte to an int, so 0x64 gives
                             // "Driver100_CodePage852".
                             return "Driver" + std::to_string(info.param.driver) + "_CodePage" +
                                    std::to_string(info.param.codePage);
                         });

// The own table of code page 437 agrees with the C library's.
TEST(DbaseCodePage, Own437TableAgreesWithIconv) {
    iconv_t handle = ::iconv_open("UTF-8", "CP437");
    // iconv_open reports failure with the value -1 and not with a null pointer.
    ASSERT_NE(handle, reinterpret_cast<iconv_t>(-1));
    const DbaseCodePage own(437);
    for (int b = 0; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        // iconv moves both pointers and lowers both counts, so they are set anew for each byte.
        // Afterwards outPtr - out is the length of the UTF-8 text.
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(::iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft), std::size_t(-1)) << b;
        // Strings are built with their length on both sides, so byte 0 is compared as a character
        // and does not end the text.
        EXPECT_EQ(own.toUtf8(std::string(1, char(b))), std::string(out, std::size_t(outPtr - out)))
            << "byte " << b;
    }
    ::iconv_close(handle);
}

TEST(DbaseCodePage, BytesOutsideTheCodePageBecomeReplacementCharacters) {
    const DbaseCodePage cp1252(1252);
    // Shows that page 1252 is really in use; the next line would mean nothing with another one.
    ASSERT_EQ(cp1252.codePage(), 1252);
    // 1252 leaves 0x81 unassigned. It becomes U+FFFD, the bytes EF BF BD, and the letters around
    // it stay.
    EXPECT_EQ(cp1252.toUtf8("a\x81z"), "a\xEF\xBF\xBDz");
    // In this page 0x82 opens a two-byte character. With 0xA0 it makes one letter; at the end of
    // the text it has no partner and gives one replacement character.
    const DbaseCodePage shiftJis(932);
    EXPECT_EQ(shiftJis.toUtf8("\x82\xA0x\x82"), "\xE3\x81\x82x\xEF\xBF\xBD"); // あ, then a cut pair
}

// ---- Memos -----------------------------------------------------------------

struct MemoCase {
    std::string name;
    std::uint8_t version;
    WriterMemo layout;
    int blockSize;
    // Ten bytes hold the block number as text digits; the four of Visual FoxPro hold it as a
    // binary number.
    int pointerLength;
    QString memoFile; // its name beside "games.dbf"
};

class DbaseMemos : public ::testing::TestWithParam<MemoCase> {};

TEST_P(DbaseMemos, ReadFromTheFileBesideTheTable) {
    const MemoCase& c = GetParam();
    DbaseWriter writer(c.version, 0x01, {{"NAME", 'C', 8}, {"NOTES", 'M', c.pointerLength}});
    writer.setMemo(c.layout, c.blockSize);
    // 1002 bytes, so the memo needs a second block of 512 and sixteen blocks of 64.
    const std::string longText = std::string(700, 'a') + "\r\n" + std::string(300, 'b');
    writer.addRecord({"ONE", writer.addMemo("Short note.")});
    // A record without a memo: the binary pointer is zero, the text pointer blank.
    writer.addRecord({"TWO", c.pointerLength == 4 ? DbaseWriter::le32(0) : ""});
    writer.addRecord({"THREE", writer.addMemo(longText)});
    // Unlike record TWO this one has a pointer, but to an empty memo.
    writer.addRecord({"FOUR", writer.addMemo("")});

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath("games.dbf"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(bytes(writer.table()));
    table.close();
    QFile memo(dir.filePath(c.memoFile));
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    memo.write(bytes(writer.memo()));
    memo.close();

    DbaseTable t;
    // Given folder and name, the reader has to find the memo file even where its case differs,
    // such as "GAMES.DBT" beside "games.dbf".
    ASSERT_TRUE(t.open(dir.path(), "games.dbf")) << t.errorString().toStdString();
    EXPECT_TRUE(t.hasMemoFile()) << t.memoError().toStdString();
    const std::vector<std::string> expected = {"Short note.", "", longText, ""};
    std::size_t i = 0;
    for (t.first(); !t.atEnd(); t.next(), ++i) {
        ASSERT_LT(i, expected.size());
        const DbaseValue<std::string> v = t.text("NOTES");
        EXPECT_TRUE(v.ok()) << v.error.toStdString();
        EXPECT_EQ(v.value, expected[i]) << "record " << i;
        // isBlank goes by the pointer and not by the memo's text: records 1 and 3 both read as "",
        // but just record 1 is blank.
        EXPECT_EQ(t.isBlank(1), i == 1) << "record " << i;
    }
    // Catches a walk that ends early, which the checks inside the loop would not notice.
    EXPECT_EQ(i, expected.size());

    // Without its memo file the table still opens; only memo fields fail.
    ASSERT_TRUE(QFile::remove(dir.filePath(c.memoFile)));
    // The same object is opened again; it drops the earlier table and stands on record ONE once
    // more.
    ASSERT_TRUE(t.open(dir.filePath("games.dbf")));
    EXPECT_FALSE(t.memoError().isEmpty());
    EXPECT_EQ(t.text("NAME").value, "ONE");
    EXPECT_FALSE(t.text("NOTES").ok());
}

// "DbaseIVWrittenAsDbaseIII" has a dBase IV table with a dBase III memo file, so the version byte
// of the table is not enough to tell the memo layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DbaseMemos,
    ::testing::Values(
        MemoCase{"DbaseIII", 0x83, WriterMemo::DbaseIII, 512, 10, "games.dbt"},
        MemoCase{"DbaseIIIUpperCaseName", 0x83, WriterMemo::DbaseIII, 512, 10, "GAMES.DBT"},
        MemoCase{"DbaseIVWrittenAsDbaseIII", 0x8B, WriterMemo::DbaseIII, 512, 10, "games.dbt"},
        MemoCase{"DbaseIV512", 0x8B, WriterMemo::DbaseIV, 512, 10, "games.dbt"},
        MemoCase{"DbaseIV64", 0x8B, WriterMemo::DbaseIV, 64, 10, "Games.Dbt"},
        MemoCase{"FoxPro64", 0xF5, WriterMemo::FoxPro, 64, 10, "games.fpt"},
        MemoCase{"FoxPro512", 0xF5, WriterMemo::FoxPro, 512, 10, "GAMES.FPT"},
        MemoCase{"VisualFoxPro", 0x30, WriterMemo::FoxPro, 64, 4, "games.fpt"}),
    [](const auto& info) { return info.param.name; });

// ---- Files that are no tables ----------------------------------------------

TEST(DbaseFiles, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo.dbf");
    // The pipe has no writer, so a plain blocking open for reading would wait for ever. /dev/zero
    // in the list is the opposite: it opens at once and its data never ends.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dbf"));
    for (const QString& path : {fifo, dir.filePath("folder.dbf"), dir.filePath("missing.dbf"),
                                QStringLiteral("/dev/zero")}) {
        DbaseTable t;
        EXPECT_FALSE(t.open(path)) << path.toStdString(); // returns, not waiting on the pipe
        // The message must name the path that was refused.
        EXPECT_TRUE(t.errorString().contains(path)) << t.errorString().toStdString();
    }
}

// ---- Deleted records --------------------------------------------------------

TEST(DbaseRecords, DeletedRecordsAreSkipped) {
    // Deleted records stand at the start, in the middle and at the end, so first(), next() and
    // atEnd() each have one to pass over.
    DbaseWriter writer(0x03, 0x00, {{"NAME", 'C', 8}});
    writer.addRecord({"GONE"}, true);
    writer.addRecord({"ONE"});
    writer.addRecord({"DELETED"}, true);
    writer.addRecord({"TWO"});
    writer.addRecord({"LAST"}, true);
    MemoryTable t(writer.table(), {});
    ASSERT_TRUE(t.opened);
    // The count is that of the file, deleted records included.
    EXPECT_EQ(t.table.recordCount(), 5);
    std::vector<std::string> names;
    std::vector<int> numbers;
    for (t.table.first(); !t.table.atEnd(); t.table.next()) {
        names.push_back(t.table.text(0).value);
        // Numbers start at 0 and count deleted records too: GONE is 0, so ONE is 1 and TWO is 3.
        numbers.push_back(t.table.recordNumber());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 3}));
    EXPECT_FALSE(t.table.text(0).ok()); // past the end
}

TEST(DbaseRecords, FieldsAreFoundByNameInAnyCase) {
    DbaseWriter writer(0x03, 0x00, {{"FILENAME", 'C', 12}, {"year", 'N', 4}});
    writer.addRecord({"JETPAC.TAP", "1983"});
    MemoryTable t(writer.table(), {});
    ASSERT_TRUE(t.opened);
    EXPECT_EQ(t.table.fieldIndex("filename"), 0);
    EXPECT_EQ(t.table.fieldIndex("YEAR"), 1);
    // The start of a name is no match; a field that is not found gives -1.
    EXPECT_EQ(t.table.fieldIndex("YEA"), -1);
    EXPECT_EQ(t.table.integer("Year").value, 1983);
    EXPECT_FALSE(t.table.text("MISSING").ok());
}

// ---- Damaged tables ---------------------------------------------------------

struct Damage {
    // A name that begins with "Fox" makes the test damage a FoxPro table instead of a dBase III
    // one.
    std::string name;
    std::function<void(std::string&)> apply;
};

// A good table: C(8) at 1, N(4) at 9, M(10) at 13, 2 records of 23 bytes.
std::string goodTable(std::uint8_t version = 0x83) {
    // The record length of 23 is one byte for the deletion mark plus 8, 4 and 10 for the fields.
    // The header before the records takes 32 bytes, three descriptors of 32 and the terminator.
    DbaseWriter writer(version, 0x01, {{"NAME", 'C', 8}, {"YEAR", 'N', 4}, {"NOTES", 'M', 10}});
    writer.setMemo(version == 0xF5 ? WriterMemo::FoxPro : WriterMemo::DbaseIII, 512);
    writer.addRecord({"A", "1982", writer.addMemo("x")});
    writer.addRecord({"B", "1983", ""});
    return writer.table();
}

// Descriptors are 32 bytes each, with the type at byte 11, the length at 16 and the decimals at
// 17. So kField + 32 + 16 is byte 80, the length of YEAR.
constexpr std::size_t kField = 32; // first field descriptor

class DbaseDamagedTable : public ::testing::TestWithParam<Damage> {};

TEST_P(DbaseDamagedTable, IsRefusedWithAnError) {
    std::string bytes = GetParam().name.rfind("Fox", 0) == 0 ? goodTable(0xF5) : goodTable();
    GetParam().apply(bytes);
    // The empty memo is not what gets the table refused: DbaseCut shows that a table opens with an
    // empty memo too.
    MemoryTable t(bytes, {});
    EXPECT_FALSE(t.opened);
    EXPECT_FALSE(t.table.errorString().isEmpty());
    // After a refusal the reader is closed and keeps no fields from the part it had already read.
    EXPECT_FALSE(t.table.isOpen());
    EXPECT_EQ(t.table.fieldCount(), 0);
}

// Bytes 4 to 7 hold the record count, 8 and 9 the header length, 10 and 11 the record length, low
// byte first. Single changes are enough to break the sums: NAME widened to 9 makes 1 + 9 + 4 + 10
// = 24 bytes in a record of 23, and a count of 3 asks for 69 bytes where two records fill 46. The
// last case moves YEAR to offset 3 although NAME before it runs to 8.
INSTANTIATE_TEST_SUITE_P(
    Faults, DbaseDamagedTable,
    ::testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }},
        Damage{"HeaderOnly", [](std::string& b) { b.resize(32); }},
        Damage{"UnknownVersion", [](std::string& b) { b[0] = 0x05; }},
        Damage{"DbaseSeven", [](std::string& b) { b[0] = 0x04; }},
        Damage{"HeaderLongerThanFile",
               [](std::string& b) {
                   // Makes the header length 65535, far more than the file holds.
                   b[8] = char(0xFF);
                   b[9] = char(0xFF);
               }},
        Damage{"HeaderTooShort",
               [](std::string& b) {
                   // A header of 32 bytes has no room for a descriptor or the terminator.
                   b[8] = 32;
                   b[9] = 0;
               }},
        Damage{"RecordLengthZero",
               [](std::string& b) {
                   // With a length of zero all records would start at the same place.
                   b[10] = 0;
                   b[11] = 0;
               }},
        Damage{"RecordShorterThanFields", [](std::string& b) { b[10] = 22; }},
        Damage{"NoTerminator", [](std::string& b) { b[kField + 3 * 32] = 'X'; }},
        Damage{"TerminatorFirst", [](std::string& b) { b[kField] = 0x0D; }},
        Damage{"NamelessField", [](std::string& b) { b[kField] = 0; }},
        Damage{"FieldLengthZero", [](std::string& b) { b[kField + 32 + 16] = 0; }},
        Damage{"LogicalOfTwoBytes",
               [](std::string& b) {
                   // Turns YEAR into a logical field of two bytes, though that type holds a single
                   // character.
                   b[kField + 32 + 11] = 'L';
                   b[kField + 32 + 16] = 2;
               }},
        Damage{"MemoPointerOfSeven", [](std::string& b) { b[kField + 64 + 16] = 7; }},
        Damage{"MoreDecimalsThanDigits", [](std::string& b) { b[kField + 32 + 17] = 5; }},
        Damage{"FieldPastRecord", [](std::string& b) { b[kField + 16] = 9; }},
        Damage{"TooManyRecords", [](std::string& b) { b[4] = 3; }},
        Damage{"HugeRecordCount", [](std::string& b) { b[4] = b[5] = b[6] = b[7] = char(0xFF); }},
        Damage{"CutInTheLastRecord", [](std::string& b) { b.resize(b.size() - 2); }},
        Damage{"FoxFieldAtWrongOffset", [](std::string& b) { b[kField + 32 + 12] = 3; }}),
    [](const auto& info) { return info.param.name; });

// ---- Damaged memo pointers and memo files -------------------------------------

struct MemoDamage {
    std::string name;
    WriterMemo layout;
    std::string pointer; // the memo field's bytes
    // May be empty, and then the memo file stays as written and the pointer is at fault. In turn
    // an empty pointer stands for the good one, with the fault in the memo file.
    std::function<void(std::string&)> damageMemo;
};

class DbaseDamagedMemo : public ::testing::TestWithParam<MemoDamage> {};

TEST_P(DbaseDamagedMemo, GivesAnErrorForThatFieldOnly) {
    const MemoDamage& c = GetParam();
    const std::uint8_t version = c.layout == WriterMemo::FoxPro    ? 0xF5
                                 : c.layout == WriterMemo::DbaseIV ? 0x8B
                                                                   : 0x83;
    DbaseWriter writer(version, 0x01, {{"NAME", 'C', 4}, {"NOTES", 'M', 10}});
    writer.setMemo(c.layout, 64);
    // The file holds one memo, and both records can point to it. Damage to it may spoil record OK
    // as well, so the checks below look at BAD.
    const std::string good = writer.addMemo("first memo");
    writer.addRecord({"OK", good});
    writer.addRecord({"BAD", c.pointer.empty() ? good : c.pointer});
    std::string memo = writer.memo();
    // Calling an empty std::function throws, hence the test before it.
    if (c.damageMemo)
        c.damageMemo(memo);
    MemoryTable t(writer.table(), memo);
    // Even a memo file too short for its own header must not keep the table from opening.
    ASSERT_TRUE(t.opened) << t.table.errorString().toStdString();
    // From the first record, OK, to BAD.
    t.table.next();
    ASSERT_FALSE(t.table.atEnd());
    EXPECT_EQ(t.table.text("NAME").value, "BAD");
    const DbaseValue<std::string> bad = t.table.text("NOTES");
    EXPECT_FALSE(bad.ok()) << bad.value;
    // An error comes with no text, not with the part read so far.
    EXPECT_TRUE(bad.value.empty());
}

// Pointers count blocks: in FoxPro, 3 times 64 is byte 192, inside the 512-byte header, and 4000
// times 64 is far past the end. In dBase III, block 99 starts at 50688.
INSTANTIATE_TEST_SUITE_P(
    Faults, DbaseDamagedMemo,
    ::testing::Values(MemoDamage{"DbaseIIIPastTheEnd", WriterMemo::DbaseIII, "99", {}},
                      MemoDamage{"DbaseIIIHugeBlock", WriterMemo::DbaseIII, "9999999999", {}},
                      MemoDamage{"DbaseIIINotANumber", WriterMemo::DbaseIII, "  12x4", {}},
                      MemoDamage{"DbaseIVLengthPastTheEnd", WriterMemo::DbaseIV, "",
                                 [](std::string& m) {
                                     // The first dBase IV memo is at byte 64, its length at byte 4
                                     // of the block, low byte first. FF 7F makes 32767. That
                                     // length counts the 8 bytes of the block's own header, so the
                                     // 3 of the next case is impossible. FoxPro puts the high byte
                                     // first, so there 0x7F in the first length byte means some
                                     // two thousand million.
                                     m[64 + 4] = char(0xFF);
                                     m[64 + 5] = char(0x7F);
                                 }},
                      MemoDamage{"DbaseIVLengthBelowItsHeader", WriterMemo::DbaseIV, "",
                                 [](std::string& m) { m[64 + 4] = 3; }},
                      MemoDamage{"FoxIntoTheHeader", WriterMemo::FoxPro, "3", {}},
                      MemoDamage{"FoxPastTheEnd", WriterMemo::FoxPro, "4000", {}},
                      MemoDamage{"FoxLengthPastTheEnd", WriterMemo::FoxPro, "",
                                 [](std::string& m) { m[512 + 4] = char(0x7F); }},
                      MemoDamage{"FoxPicture", WriterMemo::FoxPro, "",
                                 [](std::string& m) { m[512 + 3] = 0; }},
                      MemoDamage{"FoxBlockSizeZero", WriterMemo::FoxPro, "",
                                 [](std::string& m) { m[6] = m[7] = 0; }},
                      MemoDamage{"FoxMemoFileTooShort", WriterMemo::FoxPro, "",
                                 [](std::string& m) { m.resize(6); }}),
    [](const auto& info) { return info.param.name; });

// ---- Cut at every byte --------------------------------------------------------

// Every value the table gives, record by record, errors as "!".
std::vector<std::string> allValues(DbaseTable& t) {
    // One flat list: with the four fields of DbaseCut, index 7 is NOTES of the second live record.
    std::vector<std::string> values;
    for (t.first(); !t.atEnd(); t.next())
        for (int f = 0; f < t.fieldCount(); ++f) {
            const DbaseValue<std::string> v = t.text(f);
            values.push_back(v.ok() ? v.value : "!");
        }
    return values;
}

class DbaseCut : public ::testing::TestWithParam<WriterMemo> {};

TEST_P(DbaseCut, AtEveryByteGivesAnErrorOrTheSameValues) {
    const std::uint8_t version = GetParam() == WriterMemo::FoxPro    ? 0xF5
                                 : GetParam() == WriterMemo::DbaseIV ? 0x8B
                                                                     : 0x83;
    DbaseWriter writer(version, 0x02,
                       {{"NAME", 'C', 6}, {"YEAR", 'N', 4}, {"OK", 'L', 1}, {"NOTES", 'M', 10}});
    writer.setMemo(GetParam(), 64);
    // In page 850, chosen by driver 0x02, byte 0x82 is é, so the cuts also run over a text that
    // needs decoding.
    writer.addRecord({"Alpha", "1982", "T", writer.addMemo("first \x82 note")});
    writer.addRecord({"Gone", "1983", "F", writer.addMemo("deleted")}, true);
    writer.addRecord({"Gamma", "1984", "?", writer.addMemo(std::string(600, 'g'))});
    const std::string table = writer.table();
    const std::string memo = writer.memo();

    MemoryTable whole(table, memo);
    ASSERT_TRUE(whole.opened);
    const std::vector<std::string> expected = allValues(whole.table);
    // The uncut table is checked against literal values first; a wrong baseline would make the
    // comparisons below worthless.
    ASSERT_EQ(expected, (std::vector<std::string>{"Alpha", "1982", "T", "first é note", "Gamma",
                                                  "1984", "", std::string(600, 'g')}));

    // A cut table must be refused or give the full set of values. Opening with fewer records, or
    // with a shortened one, fails the test.
    for (std::size_t cut = 0; cut < table.size(); ++cut) {
        MemoryTable t(table.substr(0, cut), memo);
        if (!t.opened) {
            EXPECT_FALSE(t.table.errorString().isEmpty()) << cut;
            continue;
        }
        EXPECT_EQ(allValues(t.table), expected) << "table cut at " << cut;
    }
    for (std::size_t cut = 0; cut < memo.size(); ++cut) {
        MemoryTable t(table, memo.substr(0, cut));
        // The table has to open with the memo cut anywhere, even down to no bytes.
        ASSERT_TRUE(t.opened) << cut;
        const std::vector<std::string> values = allValues(t.table);
        // Fatal, because the loop below uses the same index in both lists.
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] != expected[i]) {
                // A cut memo may give the whole text or an error, but no shortened text: with 599
                // of the 600 letters left, the value must be "!".
                EXPECT_EQ(values[i], "!") << "memo cut at " << cut << ", value " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Memos, DbaseCut,
                         ::testing::Values(WriterMemo::DbaseIII, WriterMemo::DbaseIV,
                                           WriterMemo::FoxPro),
                         [](const auto& info) {
                             // The parameter is a bare enum with no name to use, so one is spelled
                             // out; gtest wants it as a std::string.
                             return std::string(info.param == WriterMemo::DbaseIII  ? "DbaseIII"
                                                : info.param == WriterMemo::DbaseIV ? "DbaseIV"
                                                                                    : "FoxPro");
                         });

} // namespace
