// The block list: groups, records, description values, data copies.
#include "engine/velmora.h"
#include "spectrum/spectrumfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the characters of the text one for one and adds no terminating zero, so "123456789"
// becomes exactly 9 bytes.
BlockBytes bytes(std::string_view text) {
    return BlockBytes(text.begin(), text.end());
}

// With the same-group flag set a block joins the highest group so far; without it the block opens
// the group one above. An empty list counts as highest group 0, so the case {true, false} puts the
// first block in 0 and the second in 1, while {false, true} gives 1 and 1.
TEST(SpectrumFile, GroupsFollowTheHighestGroup) {
    struct Case {
        bool firstSame, secondSame;
        int firstGroup, secondGroup;
    };
    for (const Case c : {Case{false, false, 1, 2}, Case{true, false, 0, 1}, Case{false, true, 1, 1},
                         Case{true, true, 0, 0}}) {
        // Each case needs a fresh list, because the numbering depends on the blocks already in it.
        TSpectrumFile list;
        EXPECT_EQ(list.AddBlock(kBlockImageFormat, {std::int64_t(8), std::int64_t(8)}, c.firstSame,
                                std::nullopt, -1),
                  c.firstGroup);
        EXPECT_EQ(list.AddBlock(kBlockImageFormat, {std::int64_t(8), std::int64_t(8)}, c.secondSame,
                                std::nullopt, -1),
                  c.secondGroup);
        // The group that AddBlock returns must also be the one stored with the block; indexes
        // count from 0, so 1 is the second block.
        EXPECT_EQ(list.BlockGroup(1), c.secondGroup);
    }
}

TEST(SpectrumFile, RecordHoldsTenFields) {
    TSpectrumFile list;
    int modified = 0;
    // Counts the notifications, to show further down that one AddBlock raises exactly one.
    list.OnModified = [&] { ++modified; };
    // The 9 is the block's length and comes back in field 5; the trailing 7 comes back in field
    // 10.
    list.AddBlock(kBlockColourCharMap, {std::string("1"), std::int64_t(2), std::int64_t(1)}, false,
                  bytes("123456789"), 9, 7);
    const std::string& record = list.blockRecord(0);
    // Fields are separated by zero characters and numbered from 1. Empty fields still count, so
    // the total is 10 although fields 6 to 8 hold nothing.
    EXPECT_EQ(FieldCount(record, '\0'), 10);
    EXPECT_EQ(GetField(record, 1, '\0'), "155");
    EXPECT_EQ(GetField(record, 2, '\0'), "1");
    EXPECT_EQ(GetField(record, 3, '\0'), "  Color char map");
    EXPECT_EQ(GetField(record, 4, '\0'), "ID:\"1\";  X-Chars:2;  Y-Chars:1");
    EXPECT_EQ(GetField(record, 5, '\0'), "9");
    // Joining the three fields checks in one go that each of them is empty.
    EXPECT_EQ(GetField(record, 6, '\0') + GetField(record, 7, '\0') + GetField(record, 8, '\0'),
              "");
    EXPECT_EQ(GetField(record, 9, '\0'), "CBF43926"); // the standard check value of "123456789"
    EXPECT_EQ(GetField(record, 10, '\0'), "7");
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(list.BlockLength(0), 9);
    // Stops the test on a null pointer, since the next line dereferences it.
    ASSERT_NE(list.BlockData(0), nullptr);
    EXPECT_EQ(list.BlockData(0)->size(), 9u);
}

// Keeps two kinds of block apart: present but empty data with length 0 writes "0" in the length
// field, while no data at all with length -1 leaves that field blank. Empty data gets a blank
// checksum field rather than the checksum of zero bytes.
TEST(SpectrumFile, EmptyBlocksHaveNoChecksumOrLength) {
    TSpectrumFile list;
    list.AddBlock(kBlockPictureData, {std::string("a"), std::string("PNG")}, false, BlockBytes(),
                  0);
    list.AddBlock(kBlockImageFormat, {std::int64_t(1), std::int64_t(2)}, false, std::nullopt, -1);
    EXPECT_EQ(GetField(list.blockRecord(0), 9, '\0'), "");
    EXPECT_EQ(GetField(list.blockRecord(0), 5, '\0'), "0");
    EXPECT_EQ(list.BlockLength(0), 0);
    EXPECT_EQ(GetField(list.blockRecord(1), 5, '\0'), "");
    EXPECT_EQ(GetField(list.blockRecord(1), 10, '\0'), "");
    EXPECT_EQ(list.BlockData(1), nullptr);
}

// The tab and \x01 each turn into a question mark and the carriage return stays, so a\tb\rc\x01 is
// stored as a?b\rc?. BlockValues joins its values with \001, so that character left inside a text
// would read as the start of another value.
TEST(SpectrumFile, ControlCharactersInTextsBecomeQuestionMarksExceptCarriageReturn) {
    TSpectrumFile list;
    list.AddBlock(kBlockPictureData, {std::string("a\tb\rc\x01"), std::string("GIF")}, false,
                  std::nullopt, -1);
    EXPECT_EQ(GetField(list.blockRecord(0), 4, '\0'), "\"a?b\rc?\";  Type:GIF");
}

// The list holds one block, so -1 and 1 are the nearest indexes outside it on either side. The
// group answer is -1 and not 0, because 0 is a group that a real block can have.
TEST(SpectrumFile, OutsideTheListGivesNeutralValues) {
    TSpectrumFile list;
    list.AddBlock(kBlockImageFormat, {std::int64_t(1), std::int64_t(2)}, false, bytes("x"), 1);
    std::string values = "old";
    for (int index : {-1, 1}) {
        EXPECT_EQ(list.BlockType(index), 0);
        EXPECT_EQ(list.BlockGroup(index), -1);
        EXPECT_EQ(list.BlockLength(index), 0);
        EXPECT_EQ(list.BlockData(index), nullptr);
        EXPECT_FALSE(list.BlockValues(index, values));
    }
    list.deleteBlock(0);
    EXPECT_EQ(list.BlockCount(), 0);
}

// The result starts with the block type, followed by the values taken from the description, all
// joined by \001. An image format of 256 by 192 therefore reads back as 154, 256, 192.
TEST(SpectrumFile, BlockValuesReadTheDescriptionBack) {
    TSpectrumFile list;
    list.AddBlock(kBlockImageFormat, {std::int64_t(256), std::int64_t(192)}, false, std::nullopt,
                  -1);
    list.AddBlock(kBlockColourCharMap, {std::string("12"), std::int64_t(32), std::int64_t(24)},
                  false, std::nullopt, -1);
    list.AddBlock(kBlockPictureData, {std::string("GIF-picture"), std::string("GIF")}, false,
                  std::nullopt, -1);
    // One string serves all three calls, so the comparisons also prove that each call replaces the
    // old content instead of appending to it.
    std::string values;
    ASSERT_TRUE(list.BlockValues(0, values));
    EXPECT_EQ(values, "154\001256\001192");
    ASSERT_TRUE(list.BlockValues(1, values));
    // An octal escape takes at most three digits, so \00112 is the separator followed by the text
    // 12.
    EXPECT_EQ(values, "155\00112\00132\00124");
    ASSERT_TRUE(list.BlockValues(2, values));
    EXPECT_EQ(values, "64\001GIF-picture\001GIF");
}

struct ParseCase {
    // Becomes part of the test's name, so it has to be unique within the list and made of letters
    // and digits.
    const char* name;
    std::string format;
    std::string text;
    bool ok;
    std::string values;
};

class ParseFormattedCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFormattedCases, ReadValues) {
    std::string values;
    EXPECT_EQ(ParseFormatted(GetParam().format, GetParam().text, values), GetParam().ok);
    // A failed parse promises nothing about the output string, so the values are compared only on
    // success.
    if (GetParam().ok) {
        EXPECT_EQ(values, GetParam().values);
    }
}

using namespace std::string_literals;

// Numbers may follow blanks and carry a minus sign; ten digits pass and eleven fail. Hexadecimal
// passes with four digits, comes back in upper case and fails with five. A text runs until the
// whole literal after it matches: in "a";b";  Type:GIF the first quote and semicolon are not
// followed by the type label, so they stay in the value a";b. The picture case needs the s suffix,
// as a plain literal would end at its embedded zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFormattedCases,
    ::testing::Values(ParseCase{"ImageFormatDetails", "X-Pixels:%d;  Y-Pixels:%d",
                                "X-Pixels:256;  Y-Pixels:192", true, "256\001192"},
                      ParseCase{"NegativeAndBlanks", "a%d,%d", "a  -5, 7", true, "-5\0017"},
                      ParseCase{"TenDigits", "n%d", "n1234567890", true, "1234567890"},
                      ParseCase{"ElevenDigits", "n%d", "n12345678901", false, ""},
                      ParseCase{"NoDigits", "n%d", "nx", false, ""},
                      ParseCase{"HexUpperCased", "h%x;", "h ab1f;", true, "AB1F"},
                      ParseCase{"FiveHexDigits", "h%x", "h12345", false, ""},
                      ParseCase{"TextUpToLastLiteral", "\"%s\";  Type:%s", "\"a\";b\";  Type:GIF",
                                true, "a\";b\001GIF"},
                      ParseCase{"TextWithoutItsLiteral", "\"%s\";x", "\"abc", false, ""},
                      ParseCase{"LiteralMismatch", "X-Pixels:%d", "Y-Pixels:5", false, ""},
                      ParseCase{"TextEndsBeforeTokens", "a%db%d", "a5b", false, ""},
                      ParseCase{"OtherPlaceholder", "a%q", "a5", false, ""},
                      ParseCase{"WidthPlaceholder", "a%3d", "a42", true, "42"},
                      ParseCase{"PictureDescription", "  Picture data\0\"%s\";  Type:%s"s,
                                "  Picture data\0\"BMP-picture\";  Type:BMP"s, true,
                                "BMP-picture\001BMP"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CopyCase {
    const char* name;
    // A positive offset skips bytes of the data and a negative one puts that many zeros in front.
    // A padded length of -1 keeps the natural length; otherwise the result is filled with zeros or
    // cut to exactly that length.
    std::int64_t offset, padded;
    std::string expected;
};

class CopyData : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyData, SkipsPadsAndCuts) {
    const std::string data = "abcdef";
    // Starts with text in it, so a copy that appended to the stream would fail.
    std::string stream = "left over";
    CopyBlockData(reinterpret_cast<const std::uint8_t*>(data.data()), 6, GetParam().offset, stream,
                  GetParam().padded);
    EXPECT_EQ(stream, GetParam().expected);
}

// The offset applies first and the length afterwards. With offset -2 and length 4, two zeros and
// abcdef make eight bytes, cut to two zeros and ab. With -3 and 3 the zeros alone fill the length
// and no data follows.
INSTANTIATE_TEST_SUITE_P(Cases, CopyData,
                         ::testing::Values(CopyCase{"Whole", 0, -1, "abcdef"},
                                           CopyCase{"SkipTwo", 2, -1, "cdef"},
                                           CopyCase{"SkipPastTheEnd", 9, -1, ""},
                                           CopyCase{"TwoZerosFirst", -2, -1, "\0\0abcdef"s},
                                           CopyCase{"PaddedLonger", 0, 8, "abcdef\0\0"s},
                                           CopyCase{"PaddedShorter", 1, 3, "bcd"},
                                           CopyCase{"PaddingReachedByZeros", -3, 3, "\0\0\0"s},
                                           CopyCase{"ZerosThenCut", -2, 4, "\0\0ab"s}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null pointer wins over both the stated size of 5 and the padding of 10: the old content goes
// and no zeros are written.
TEST(CopyData, WithoutDataLeavesTheStreamEmpty) {
    std::string stream = "x";
    CopyBlockData(nullptr, 5, 0, stream, 10);
    EXPECT_TRUE(stream.empty());
}

} // namespace
