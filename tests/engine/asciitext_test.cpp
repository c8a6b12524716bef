// ASCII-only comparison, integers, identifiers and trimming.
#include "engine/asciitext.h"

#include "printable.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

// Tables of inputs and expected results pin down byte-wise text helpers that treat only ASCII
// letters as having case, whatever the locale. Each loop feeds one table to one group of
// functions, and a trace built from the input names the failing row. The tests share no state, so
// a row can be added without touching another test. Bytes above 0x7F recur in the tables to show
// that they pass through unfolded, untrimmed and compared as unsigned values.
TEST(TextCompareTest, FoldsAsciiLettersOnly) {
    struct Case {
        std::string a;
        std::string b;
        int text;
        int str;
    };
    // The result is the difference at the first unequal byte, or of the lengths when one text
    // begins the other. For "abc" and "ABD" folding skips two letters and gives 'C' - 'D' = -1,
    // while the exact comparison stops at once with 'a' - 'A' = 32.
    const Case cases[] = {
        {"abc", "ABC", 0, 'a' - 'A'},
        {"abc", "ABD", 'C' - 'D', 'a' - 'A'},
        {"ab", "abcd", -2, -2},
        {"abcd", "AB", 2, 'a' - 'A'},
        {"", "", 0, 0},
        {"a", "B", 'A' - 'B', 'a' - 'B'},
        // "[" lies between the upper- and lower-case letters: folding is to upper case.
        {"[", "a", '[' - 'A', '[' - 'a'},
        // Bytes compare unsigned.
        {"\x80", "\x7f", 1, 1},
        {"\xE9", "\xC9", 0xE9 - 0xC9, 0xE9 - 0xC9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.a) + " vs " + printable(c.b));
        EXPECT_EQ(compareTextAscii(c.a, c.b), c.text);
        EXPECT_EQ(compareTextAscii(c.b, c.a), -c.text);
        EXPECT_EQ(compareStrAscii(c.a, c.b), c.str);
        EXPECT_EQ(sameTextAscii(c.a, c.b), c.text == 0);
    }
}

TEST(TextCompareTest, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(upperCaseAscii("Jet Set Willy 2 {caf\xC3\xA9}"), "JET SET WILLY 2 {CAF\xC3\xA9}");
    EXPECT_EQ(upCaseChar('a'), 'A');
    EXPECT_EQ(upCaseChar('z'), 'Z');
    EXPECT_EQ(upCaseChar('{'), '{');
    EXPECT_EQ(upCaseChar('`'), '`');
    EXPECT_EQ(upCaseChar('\xE9'), '\xE9');
}

TEST(TextHelperTest, SplitsLinesAtCrLfCrAndLf) {
    using Lines = std::vector<std::string>;
    // CR LF counts as one break but LF CR as two, and a break at the very end opens no further
    // line: "one\n\n" gives "one" and one empty line.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\rthree\nfour", {"one", "two", "three", "four"}},
        {"one\r\n", {"one"}},
        {"one\n\n", {"one", ""}},
        {"\r\n\r\n", {"", ""}},
        {"one\n\rtwo", {"one", "", "two"}},
        {"one\r\r\ntwo\r", {"one", "", "two"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(splitLines(text), lines) << text;
}

TEST(TextHelperTest, ReadsTrimmedIntegers) {
    struct Case {
        std::string text;
        int value;
    };
    // The fallback differs from each number the valid rows yield, so a refused text cannot pass
    // for a parsed one.
    const int d = -99;
    // A sign comes before the hexadecimal prefix, and the range is checked with the sign applied:
    // -$80000000 is INT_MIN, but $80000000 is refused instead of wrapping round.
    const Case cases[] = {
        {" 42 ", 42},
        {"4x", d},
        {"", d},
        {"   ", d},
        {"\t\r\n42\x01", 42},
        {"0", 0},
        {"007", 7},
        {"-17", -17},
        {"+5", 5},
        {"$FF", 255},
        {"$ff", 255},
        {"0x1f", 31},
        {"0X1F", 31},
        {"x10", 16},
        {"X10", 16},
        {"-$10", -16},
        {"+0x10", 16},
        {"0x0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", d},
        {"-2147483649", d},
        {"99999999999999999999", d},
        {"$7FFFFFFF", INT_MAX},
        {"-$80000000", INT_MIN},
        {"$80000000", d},
        {"$", d},
        {"0x", d},
        {"-", d},
        {"+", d},
        {"4 2", d},
        {"- 4", d},
        {"--1", d},
        {"0x-1", d},
        {"$G", d},
        {"1e3", d},
        {"12\xA0", d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.text));
        EXPECT_EQ(StrToIntDefTrim(c.text, d), c.value);
    }
}

TEST(TextHelperTest, FindsLastOccurrence) {
    struct Case {
        std::string substring;
        std::string text;
        int position;
    };
    // Positions count from 1 and 0 means not found, also for an empty substring. Matches may
    // overlap: "aa" last starts at position 3 of "aaaa".
    const Case cases[] = {
        {"ab", "abcab", 4}, {"", "abc", 0},   {"a", "", 0},    {"x", "abc", 0},
        {"aa", "aaaa", 3},  {"abc", "ab", 0}, {"c", "abc", 3}, {"abc", "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.substring + " in " + c.text);
        EXPECT_EQ(LastPos(c.substring, c.text), c.position);
    }
}

TEST(TextHelperTest, MakesIdentifiersFromNames) {
    struct Case {
        std::string name;
        std::string identifier;
    };
    // A space becomes an underscore and other characters outside ASCII letters and digits are
    // dropped, even an underscore already there: "a\tb_c" gives "abc".
    const Case cases[] = {
        {"Ab-c d", "Abc_d"},
        {"", ""},
        {"  ", "__"},
        {"Jet Set Willy II", "Jet_Set_Willy_II"},
        {"R-Type (1988)!", "RType_1988"},
        {"Caf\xC3\xA9", "Caf"},
        {"a\tb_c", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.name));
        EXPECT_EQ(IdentifierFromName(c.name), c.identifier);
    }
}

TEST(TextHelperTest, TrimsBlanksAndControlCharacters) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // Bytes up to the space go from both ends, while 0xA0 stays. The s suffix keeps the NUL bytes,
    // at which a plain literal would be cut off.
    const Case cases[] = {
        {" \t a b \r\n", "a b"},    {"", ""},        {" \x01 ", ""}, {"\x01x\x20", "x"},
        {"\xA0x\xA0", "\xA0x\xA0"}, {"\0x\0"s, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.text));
        EXPECT_EQ(trimBlanks(c.text), c.trimmed);
    }
}

} // namespace
