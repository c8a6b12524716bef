// Field lists, text helpers, command-line parameters, settings defaults and the
// file-system helpers, the latter against real files in a temporary folder.
#include "engine/saferegistry.h"
#include "engine/velmora.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Makes test values readable in failure messages: bytes outside 32 to 126 are shown as \x and two
// hex digits, so a tab appears as \x09. The cast to unsigned matters, since a negative char would
// index outside the digit table after the shift.
std::string Printable(std::string_view text) {
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127) {
            static const char digits[] = "0123456789ABCDEF";
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 15];
        } else {
            result += c;
        }
    }
    return result;
}

// ---- Field lists -------------------------------------------------------------

TEST(FieldListTest, CountsFields) {
    struct Case {
        std::string text;
        char separator;
        int count;
    };
    // The count is the number of separators plus one, with empty text as the exception: it has no
    // field at all, while a lone separator has two empty ones. The s suffix keeps the zero bytes
    // inside the strings, and the split literals keep "b" from being read as part of the hex
    // escape.
    const Case cases[] = {
        {"", '|', 0},
        {"abc", '|', 1},
        {"|", '|', 2},
        {"a||b", '|', 3},
        {"a|b", '\t', 1},
        {"a\tb\t", '\t', 3},
        {"a\0b\0c"s, '\0', 3},
        {"a\x80"
         "b",
         '\x80', 2},
        {"||||", '|', 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        EXPECT_EQ(FieldCount(c.text, c.separator), c.count);
    }
}

TEST(FieldListTest, GetsFieldN) {
    struct Case {
        std::string text;
        int n;
        char separator;
        std::string field;
    };
    // Fields count from 1. A number outside the list gives an empty string, the same as an
    // existing empty field, so callers that must tell the two apart need FieldPosition, which
    // reports start 0 for a missing field.
    const Case cases[] = {
        {"a||b", 2, '|', ""},
        {"a|bc|d", 2, '|', "bc"},
        {"a|bc|d", 3, '|', "d"},
        {"a|bc|d", 1, '|', "a"},
        {"a|b", 3, '|', ""},
        {"a|b", 0, '|', ""},
        {"a|b", -1, '|', ""},
        {"|b", 1, '|', ""},
        {"|b", 2, '|', "b"},
        {"a|", 2, '|', ""},
        {"", 1, '|', ""},
        {"abc", 1, '|', "abc"},
        {"one\ttwo\tthree", 2, '\t', "two"},
        {"x\0yy\0z"s, 2, '\0', "yy"},
        {"a|b\tc", 2, '\t', "c"},
        {"a\x80"
         "b",
         2, '\x80', "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text) + " field " + std::to_string(c.n));
        EXPECT_EQ(GetField(c.text, c.n, c.separator), c.field);
    }
}

TEST(FieldListTest, ReportsStartAndLengthOfField) {
    struct Case {
        std::string text;
        int n;
        int start;
        int length;
    };
    // Starts are 1-based. In "a|bc|d" the second field starts at 3 and is 2 long; in "a|" the
    // empty second field starts at 3, one past the end of the text. Start 0 means there is no such
    // field.
    const Case cases[] = {
        {"a|bc|d", 2, 3, 2}, {"a|", 2, 3, 0},  {"a|bc|d", 1, 1, 1}, {"a|bc|d", 3, 6, 1},
        {"a|bc|d", 4, 0, 0}, {"a|b", 0, 0, 0}, {"", 1, 0, 0},       {"|", 1, 1, 0},
        {"|", 2, 2, 0},      {"|", 3, 0, 0},   {"abc", 1, 1, 3},    {"ab||", 3, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " field " + std::to_string(c.n));
        // Neither value can be a valid result, so the checks also prove that both outputs are
        // written when the field doesn't exist.
        int start = -1;
        int length = -1;
        FieldPosition(c.text, c.n, '|', start, length);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(FieldLength(c.text, c.n, '|'), c.length);
        if (start > 0) {
            // A start one past the end becomes an offset equal to the size, which substr still
            // accepts and answers with an empty string.
            EXPECT_EQ(c.text.substr(start - 1, length), GetField(c.text, c.n, '|'));
        }
    }
}

TEST(FieldListTest, ReplacesFieldN) {
    struct Case {
        std::string text;
        int n;
        std::string value;
        bool replaced;
        std::string result;
    };
    // A separator inside the new value isn't escaped: writing "x|y" into field 2 of three leaves
    // four fields, and later numbers shift by one. Empty text has no field 1, so nothing can be
    // set there, and a field number past the end doesn't extend the list.
    const Case cases[] = {
        {"a|b|c", 2, "", true, "a||c"},
        {"a|b|c", 1, "x", true, "x|b|c"},
        {"a|b|c", 3, "long value", true, "a|b|long value"},
        {"a|b|c", 2, "x|y", true, "a|x|y|c"},
        {"a|", 2, "z", true, "a|z"},
        {"|", 1, "z", true, "z|"},
        {"a|b|c", 4, "x", false, "a|b|c"},
        {"a|b|c", 0, "x", false, "a|b|c"},
        {"a|b|c", -2, "x", false, "a|b|c"},
        {"", 1, "x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " field " + std::to_string(c.n) + " := " + c.value);
        EXPECT_EQ(WithField(c.text, c.n, '|', c.value), c.result);
        std::string text = c.text;
        // SetField changes the text in place and tells whether the field existed. WithField works
        // on a copy and returns it unchanged in that case, without a sign of the failure.
        EXPECT_EQ(SetField(text, c.n, '|', c.value), c.replaced);
        EXPECT_EQ(text, c.result);
    }
}

TEST(FieldListTest, RemovesEmptyFields) {
    struct Case {
        std::string text;
        char separator;
        std::string result;
    };
    // Leading, trailing and repeated separators go, so a list of nothing but separators becomes
    // empty text. Only the given separator counts: "a||b" stays as it is when fields are split at
    // tabs.
    const Case cases[] = {
        {"a||c", '|', "a|c"},
        {"||a|||b|", '|', "a|b"},
        {"|||", '|', ""},
        {"|", '|', ""},
        {"", '|', ""},
        {"a|b", '|', "a|b"},
        {"|a", '|', "a"},
        {"a|", '|', "a"},
        {"\t\tx\t\ty\t", '\t', "x\ty"},
        {"a||b", '\t', "a||b"},
        {"\0\0a\0\0"s, '\0', "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        std::string text = c.text;
        RemoveEmptyFields(text, c.separator);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(text.find(std::string(2, c.separator)), std::string::npos);
    }
}

// Deletion takes two steps because SetField can only blank a field. The second step drops every
// empty field, so fields that were blank before disappear as well and later numbers may shift by
// more than one.
TEST(FieldListTest, DeletingAFieldBlanksItThenRemovesEmptyFields) {
    std::string text = "a|b|c";
    ASSERT_TRUE(SetField(text, 2, '|', ""));
    EXPECT_EQ(text, "a||c");
    RemoveEmptyFields(text, '|');
    EXPECT_EQ(text, "a|c");
    EXPECT_EQ(FieldCount(text, '|'), 2);
}

TEST(FieldListTest, FindsFirstEqualField) {
    struct Case {
        std::string text;
        std::string value;
        bool caseSensitive;
        bool found;
        int index;
    };
    // A field must match as a whole, so "a" is found in "ab|a" at 2, not at 1. An empty value
    // matches an empty field, but empty text has no fields to match. A value that contains the
    // separator can't be found.
    const Case cases[] = {
        {"One|two", "TWO", false, true, 2},
        {"One|two", "TWO", true, false, 0},
        {"One|two", "two", true, true, 2},
        {"abc|ABC", "ABC", false, true, 1},
        {"abc|ABC", "ABC", true, true, 2},
        {"a||b", "", true, true, 2},
        {"a|", "", false, true, 2},
        {"", "", false, false, 0},
        {"x|y", "z", false, false, 0},
        {"x|y", "x|y", false, false, 0},
        {"ab|a", "a", false, true, 2},
        // Only ASCII letters fold: e-acute and E-acute in UTF-8 stay different.
        {"caf\xC3\xA9", "CAF\xC3\x89", false, false, 0},
        {"caf\xC3\xA9", "CAF\xC3\xA9", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text) + " / " + Printable(c.value));
        int index = -7;
        EXPECT_EQ(FindField(c.text, c.value, index, c.caseSensitive, '|'), c.found);
        // The index is written only on success. The preset -7 must survive a failed search, so
        // callers have to test the result before using the index.
        EXPECT_EQ(index, c.found ? c.index : -7);
    }
}

// ---- String lists ------------------------------------------------------------

TEST(StringListTest, JoinsItems) {
    struct Case {
        StringList list;
        std::string separator;
        std::size_t length;
        std::string joined;
    };
    // The length is that of all items plus one separator between each pair: three letters and two
    // separators of two characters make 7. Empty items still get their separators, so two of them
    // joined by "|" give one character.
    const Case cases[] = {
        {{}, ", ", 0, ""},
        {{"a"}, ", ", 1, "a"},
        {{"a", "b", "c"}, ", ", 7, "a, b, c"},
        {{"ab", "c"}, "", 3, "abc"},
        {{"", ""}, "", 0, ""},
        {{"", ""}, "|", 1, "|"},
        {{"x", "", "y"}, "|", 4, "x||y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        // Only the separator's size is passed, as its content doesn't affect the length.
        EXPECT_EQ(JoinedLength(c.list, c.separator.size()), c.length);
        EXPECT_EQ(JoinStrings(c.list, c.separator), c.joined);
        if (c.separator.size() == 1) {
            EXPECT_EQ(JoinStringsChar(c.list, c.separator[0]), c.joined);
        }
    }
}

TEST(StringListTest, JoinsWithControlCharacters) {
    EXPECT_EQ(JoinStringsChar({"a", "b"}, '\t'), "a\tb");
    // The zero byte is an ordinary separator here. The trailing empty item shows up as a final
    // zero, and FieldCount gets all three items back.
    EXPECT_EQ(JoinStringsChar({"a", "b", ""}, '\0'), "a\0b\0"s);
    EXPECT_EQ(FieldCount(JoinStringsChar({"a", "b", ""}, '\0'), '\0'), 3);
}

TEST(StringListTest, SplitsLinesAtCarriageReturns) {
    struct Case {
        std::string text;
        StringList lines;
    };
    // A line ends at a carriage return, which takes one directly following line feed with it. A
    // line feed elsewhere is ordinary text, so "a\r\n\nb" gives "a" and "\nb". A final line end
    // adds no empty line, and a zero byte ends the whole text.
    const Case cases[] = {
        {"a\r\nb\rc\n", {"a", "b", "c\n"}},
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"x\n\ry", {"x\n", "y"}},
        {"\n", {"\n"}},
        {"a\r\n\nb", {"a", "\nb"}},
        {"one\0two\rthree"s, {"one"}},
        {"\0abc"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        // The old entry proves that the list is emptied first and not appended to, even when the
        // text gives no lines.
        StringList lines = {"left over"};
        SplitLines(lines, c.text);
        EXPECT_EQ(lines, c.lines);
    }
}

// ---- Comparison --------------------------------------------------------------

TEST(TextCompareTest, FoldsAsciiLettersOnly) {
    struct Case {
        std::string a;
        std::string b;
        int text;
        int str;
    };
    // The result is the difference of the first two unequal bytes, or of the lengths when one text
    // is the beginning of the other, so "ab" against "abcd" gives -2. Folding to upper case puts
    // "[" after "a" (91 - 65 = 26); folding to lower case would give 91 - 97 = -6 and turn the
    // sort order round.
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
        SCOPED_TRACE(Printable(c.a) + " vs " + Printable(c.b));
        EXPECT_EQ(compareTextAscii(c.a, c.b), c.text);
        // Swapping the arguments must only change the sign, which sorting relies on.
        EXPECT_EQ(compareTextAscii(c.b, c.a), -c.text);
        EXPECT_EQ(compareStrAscii(c.a, c.b), c.str);
        EXPECT_EQ(sameTextAscii(c.a, c.b), c.text == 0);
    }
}

TEST(TextCompareTest, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(upperCaseAscii("Jet Set Willy 2 {caf\xC3\xA9}"), "JET SET WILLY 2 {CAF\xC3\xA9}");
    EXPECT_EQ(upCaseChar('a'), 'A');
    EXPECT_EQ(upCaseChar('z'), 'Z');
    // The brace and the backquote are the direct neighbours of "z" and "a" in ASCII, so these two
    // lines catch a range that is one too wide at either end.
    EXPECT_EQ(upCaseChar('{'), '{');
    EXPECT_EQ(upCaseChar('`'), '`');
    EXPECT_EQ(upCaseChar('\xE9'), '\xE9');
}

// ---- Other text functions ----------------------------------------------------

TEST(TextHelperTest, ReadsTrimmedIntegers) {
    struct Case {
        std::string text;
        int value;
    };
    // No valid entry in the table has this value, so getting it back shows that the text was
    // refused.
    const int d = -99;
    // Hex numbers may start with "$", "0x" or a bare "x", and a sign goes before the prefix.
    // Blanks and control characters are removed from the ends only, so "- 4" is refused. Leading
    // zeros don't mean octal. Values outside the int range give the default instead of wrapping:
    // "$80000000" is one too large, while "-$80000000" is exactly INT_MIN.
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
        SCOPED_TRACE(Printable(c.text));
        EXPECT_EQ(StrToIntDefTrim(c.text, d), c.value);
    }
}

TEST(TextHelperTest, FindsLastOccurrence) {
    struct Case {
        std::string substring;
        std::string text;
        int position;
    };
    // Positions count from 1, and 0 means not found, also for an empty substring. Occurrences may
    // overlap: the last "aa" in "aaaa" starts at 3.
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
    // A space becomes an underscore, and ASCII letters and digits are kept. Other characters are
    // dropped, including a tab and an underscore already in the name: "a\tb_c" gives "abc". Both
    // bytes of the UTF-8 letter in the sixth name vanish too.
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
        SCOPED_TRACE(Printable(c.name));
        EXPECT_EQ(IdentifierFromName(c.name), c.identifier);
    }
}

TEST(TextHelperTest, TrimsBlanksAndControlCharacters) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // Bytes up to 32, zero included, are cut from both ends while blanks inside the text stay. The
    // byte 0xA0 is kept: it is a no-break space in Latin-1 but can be part of a longer character
    // in UTF-8.
    const Case cases[] = {
        {" \t a b \r\n", "a b"},    {"", ""},        {" \x01 ", ""}, {"\x01x\x20", "x"},
        {"\xA0x\xA0", "\xA0x\xA0"}, {"\0x\0"s, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        EXPECT_EQ(trimBlanks(c.text), c.trimmed);
    }
}

// ---- Command-line parameters -------------------------------------------------

TEST(CommandLineParameterTest, ReadsFileArgumentAndNamedParameters) {
    struct Case {
        std::vector<std::string> arguments;
        std::string name;
        bool found;
        std::string value;
    };
    // An empty name asks for the file argument, which is reported as found even when it is
    // missing. Named parameters have the form /NAME=VALUE, ignore letter case and blanks around
    // both parts, and the first match wins. A second "=" makes an argument invalid as a parameter,
    // so "/A=B=C" is passed over and the later "/A=D" is used. A leading slash alone doesn't make
    // a parameter: "/SIZE=2" is one, "/tmp/a=b/list.ldb" is a file.
    const Case cases[] = {
        {{"games.ldb", "/SIZE=2"}, "", true, "games.ldb"},
        {{"games.ldb", "/SIZE=2"}, "size", true, "2"},
        {{"games.ldb", "/SIZE=2"}, "SIZE", true, "2"},
        {{"games.ldb", "/SIZE=2"}, "COLOR", false, ""},
        {{"games.ldb", "/A=B=C"}, "A", false, ""},
        {{"games.ldb", "/A=B=C", "/A=D"}, "A", true, "D"},
        {{"games.ldb", "/SIZE=1", "/size=2"}, "Size", true, "1"},
        {{"games.ldb", "/ SIZE = 7 "}, "SIZE", true, "7"},
        {{"games.ldb", "/SIZE="}, "SIZE", true, ""},
        {{"/home/user/My Games/list.ldb", "/SIZE=2"}, "", true, "/home/user/My Games/list.ldb"},
        {{"/home/user/My Games/list.ldb", "/SIZE=2"}, "SIZE", true, "2"},
        {{"a.ldb", "/DIR=/home/user/tapes", "/SIZE=3"}, "DIR", true, "/home/user/tapes"},
        {{"a.ldb", "/DIR=/home/user/tapes", "/SIZE=3"}, "SIZE", true, "3"},
        {{"/tmp/a=b/list.ldb"}, "", true, "/tmp/a=b/list.ldb"},
        {{"/SIZE=2"}, "", true, ""},
        {{"\"quoted name.ldb\"", "/X=1"}, "", true, "quoted name.ldb"},
        {{"\" spaced \""}, "", true, "spaced"},
        {{"\""}, "", true, ""},
        {{"  list.ldb  "}, "", true, "list.ldb"},
        {{}, "", true, ""},
        {{}, "SIZE", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinStringsChar(c.arguments, ' ') + " / " + c.name);
        setProgramArguments(c.arguments);
        // The old text shows that a parameter that isn't found empties the output and doesn't
        // leave it as it was.
        std::string value = "left over";
        EXPECT_EQ(GetParameter(c.name, value), c.found);
        EXPECT_EQ(value, c.value);
    }
    // The arguments are shared by the whole process, so they are reset to keep later tests from
    // seeing the last case.
    setProgramArguments({});
}

// ---- Settings defaults -------------------------------------------------------

TEST(SettingsDefaultTest, ReadsStoredValuesOrDefaults) {
    const std::string key = "Software\\Quendra\\VelmoraDefaults\\Settings";
    {
        // The block closes the writing registry object before a second one reads the key, so the
        // values must have been stored and can't come from the first object's memory.
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        ASSERT_TRUE(registry.WriteBool("Visible", false));
        ASSERT_TRUE(registry.WriteInteger("Width", -250));
        ASSERT_TRUE(registry.WriteString("Font", "Courier New"));
        ASSERT_TRUE(registry.WriteString("Broken", "not a number"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));

    EXPECT_FALSE(ReadBoolDefault(registry, "Visible", true));
    // "Missing" must never be written under this key; it is asked for with both defaults to show
    // that the answer follows the default.
    EXPECT_TRUE(ReadBoolDefault(registry, "Missing", true));
    EXPECT_FALSE(ReadBoolDefault(registry, "Missing", false));
    EXPECT_TRUE(ReadBoolDefault(registry, "Broken", true));
    // A stored integer counts as true when it isn't zero, so -250 overrides the default of false.
    EXPECT_TRUE(ReadBoolDefault(registry, "Width", false));

    EXPECT_EQ(ReadIntegerDefault(registry, "Width", 7), -250);
    EXPECT_EQ(ReadIntegerDefault(registry, "Missing", 7), 7);
    EXPECT_EQ(ReadIntegerDefault(registry, "Broken", 7), 7);
    EXPECT_EQ(ReadIntegerDefault(registry, "Font", 7), 7);

    EXPECT_EQ(ReadStringDefault(registry, "Font", "Arial"), "Courier New");
    EXPECT_EQ(ReadStringDefault(registry, "Missing", "Arial"), "Arial");
    // An integer can be read as text, but text that isn't a number gives the default when read as
    // an integer.
    EXPECT_EQ(ReadStringDefault(registry, "Width", "Arial"), "-250");
}

TEST(SettingsDefaultTest, KeyNotOpenGivesDefaults) {
    TSafeRegistry registry;
    // This depends on no test ever creating the key, otherwise it would open and the defaults
    // would go unchecked.
    ASSERT_FALSE(registry.OpenKeyReadOnly("Software\\Quendra\\VelmoraNeverWritten\\Settings"));
    EXPECT_TRUE(ReadBoolDefault(registry, "Visible", true));
    EXPECT_EQ(ReadIntegerDefault(registry, "Width", 3), 3);
    EXPECT_EQ(ReadStringDefault(registry, "Font", "Arial"), "Arial");
}

// ---- File system -------------------------------------------------------------

void WriteFile(const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'z');
}

// A tree whose names differ from the capitals a DOS catalogue would use:
//   Games/Spectrum Tapes/Jet Set Willy.TZX, Games/readme.txt,
//   Mixed/ and MIXED/ (both folders), NOTES/ (folder) beside notes (file).
class DiskTreeTest : public ::testing::Test {
protected:
    // Each test gets a fresh tree, which the temporary folder object removes at the end. The file
    // system has to tell upper from lower case, as Mixed and MIXED must exist side by side, and so
    // must NOTES and notes.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(m_dir.path()).toStdString();
        fs::create_directories(m_root + "/Games/Spectrum Tapes");
        fs::create_directories(m_root + "/Mixed");
        fs::create_directories(m_root + "/MIXED");
        fs::create_directories(m_root + "/NOTES");
        WriteFile(m_root + "/Games/Spectrum Tapes/Jet Set Willy.TZX", 10);
        WriteFile(m_root + "/Games/readme.txt", 3);
        WriteFile(m_root + "/notes", 1);
    }

    // Empty stays empty, so a case that expects no result compares with "" and not with the root
    // folder and a slash.
    std::string Under(const std::string& relative) const {
        return relative.empty() ? std::string() : m_root + "/" + relative;
    }

    QTemporaryDir m_dir;
    std::string m_root;
};

TEST_F(DiskTreeTest, ResolvesDirectoryNamesCaseInsensitively) {
    struct Case {
        std::string input;
        std::string expected; // relative to the tree; empty for no result
    };
    // Names are resolved one path component after another, so a missing first folder ends the
    // search whatever follows. Doubled and trailing slashes disappear from the result. For "mixed"
    // the answer is MIXED, because "I" (0x49) sorts before "i" (0x69).
    const Case cases[] = {
        {"games", "Games"},
        {"GAMES/SPECTRUM TAPES", "Games/Spectrum Tapes"},
        {"Games/Spectrum Tapes", "Games/Spectrum Tapes"},
        {"games/spectrum tapes/", "Games/Spectrum Tapes"},
        {"games//spectrum tapes//", "Games/Spectrum Tapes"},
        // An exact spelling wins; otherwise the first folded match in byte order.
        {"Mixed", "Mixed"},
        {"MIXED", "MIXED"},
        {"mixed", "MIXED"},
        // Files are no directories, even with the same name.
        {"notes", "NOTES"},
        {"games/readme.txt", ""},
        {"games/missing", ""},
        {"nowhere/spectrum tapes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(LongDirectoryName(Under(c.input)), Under(c.expected));
    }
    // The root is the one path that keeps its trailing slash, since removing it would leave
    // nothing.
    EXPECT_EQ(LongDirectoryName("/"), "/");
    EXPECT_EQ(LongDirectoryName(""), "");
}

TEST_F(DiskTreeTest, ResolvesFileNamesCaseInsensitively) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Only the last component has to be a file. "NOTES" matches a folder exactly, but that is
    // passed over in favour of the file notes. A path ending in a slash names no file and gives an
    // empty result.
    const Case cases[] = {
        {"games/spectrum tapes/jet set willy.tzx", "Games/Spectrum Tapes/Jet Set Willy.TZX"},
        {"GAMES/SPECTRUM TAPES/JET SET WILLY.TZX", "Games/Spectrum Tapes/Jet Set Willy.TZX"},
        {"GAMES/README.TXT", "Games/readme.txt"},
        {"Games/readme.txt", "Games/readme.txt"},
        // Directories are no files.
        {"NOTES", "notes"},
        {"games/spectrum tapes", ""},
        {"games/nothing.tzx", ""},
        {"nowhere/readme.txt", ""},
        {"games/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(LongFileName(Under(c.input)), Under(c.expected));
    }
}

TEST_F(DiskTreeTest, ResolvesRelativePathsAgainstCurrentFolder) {
    // The current folder belongs to the whole process and must be put back. The checks after the
    // switch use EXPECT because a failing ASSERT would leave the test before the last line
    // restores it.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    EXPECT_EQ(LongDirectoryName("games/spectrum tapes"), "Games/Spectrum Tapes");
    EXPECT_EQ(LongFileName("games/README.TXT"), "Games/readme.txt");
    EXPECT_EQ(LongFileName("NOTES"), "notes");
    // Results stay relative, and a leading "./" is kept as it was given.
    EXPECT_EQ(LongDirectoryName("./GAMES"), "./Games");
    EXPECT_EQ(LongDirectoryName("missing"), "");
    QDir::setCurrent(previous);
}

TEST_F(DiskTreeTest, ShortNamesAreThePathsThemselves) {
    struct Case {
        std::string path;
        bool exists;
    };
    // Both functions return an existing path unchanged, trailing slash included, and give an empty
    // string for a missing one. Neither cares whether it is a file or a folder, and letter case
    // must match exactly, unlike in the long-name functions.
    const Case cases[] = {
        {"Games/readme.txt", true},      {"Games/Spectrum Tapes", true},
        {"Games/Spectrum Tapes/", true}, {"GAMES/README.TXT", false},
        {"Games/missing.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = Under(c.path);
        EXPECT_EQ(ShortFileName(path), c.exists ? path : "");
        EXPECT_EQ(ShortDirectoryName(path), c.exists ? path : "");
    }
    EXPECT_EQ(ShortFileName(""), "");
    EXPECT_EQ(ShortDirectoryName(""), "");
}

TEST_F(DiskTreeTest, ClearsOnlyTheReadOnlyState) {
    struct Case {
        fs::perms before;
        fs::perms after;
    };
    using P = fs::perms;
    // Only the owner's write bit is added: 0444 becomes 0644 and 0500 becomes 0700. Group and
    // others gain nothing, and a file that is already writable keeps its mode.
    const Case cases[] = {
        {P::owner_read | P::group_read | P::others_read,
         P::owner_read | P::owner_write | P::group_read | P::others_read},
        {P::owner_read | P::owner_exec, P::owner_read | P::owner_write | P::owner_exec},
        {P::owner_read | P::owner_write | P::group_read,
         P::owner_read | P::owner_write | P::group_read},
    };
    const std::string path = Under("Games/readme.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        fs::permissions(path, c.before);
        ClearReadOnly(path);
        EXPECT_EQ(fs::status(path).permissions(), c.after);
    }
    // A missing file must neither raise an error nor be created.
    ClearReadOnly(Under("Games/missing.txt"));
    EXPECT_FALSE(fs::exists(Under("Games/missing.txt")));
}

TEST_F(DiskTreeTest, ReadsFileSizes) {
    WriteFile(Under("empty.bin"), 0);
    WriteFile(Under("tape.tap"), 6914);
    struct Case {
        std::string path;
        bool ok;
        std::int64_t size;
    };
    const Case cases[] = {
        {"tape.tap", true, 6914},  {"empty.bin", true, 0}, {"Games/readme.txt", true, 3},
        {"missing.bin", false, 0}, {"Games", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The preset 99 shows that a failure sets the size to 0, so only the return value tells a
        // missing file from an empty one. A folder counts as a failure too.
        std::int64_t size = 99;
        EXPECT_EQ(GetFileSize64(Under(c.path), size, false), c.ok);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(DiskTreeTest, ReadsSizesBeyondFourGigabytes) {
    const std::string path = Under("huge.img");
    WriteFile(path, 0);
    // This is 5368709137 bytes; cut to 32 bits it would read as 1073741841. The ull suffix makes
    // the whole product 64 bits wide, where plain int would overflow.
    const std::uintmax_t huge = 5ull * 1024 * 1024 * 1024 + 17; // sparse: takes no space
    fs::resize_file(path, huge);
    std::int64_t size = 0;
    EXPECT_TRUE(GetFileSize64(path, size, false));
    EXPECT_EQ(size, static_cast<std::int64_t>(huge));
}

TEST_F(DiskTreeTest, ClearsReadOnlyBeforeReadingSizeWhenAsked) {
    const std::string path = Under("Games/readme.txt");
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        // The mode is set anew in each round, so neither round depends on what the one before
        // left. Reading the size works without write permission, which is why the call succeeds in
        // both.
        fs::permissions(path, fs::perms::owner_read);
        std::int64_t size = 0;
        EXPECT_TRUE(GetFileSize64(path, size, clear));
        EXPECT_EQ(size, 3);
        const bool writable =
            (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
        EXPECT_EQ(writable, clear);
    }
}

TEST(DiskTest, StripsTrailingSeparators) {
    struct Case {
        std::string path;
        std::string stripped;
    };
    // Both kinds of slash are removed, even when mixed, but separators inside the path stay. The
    // root becomes empty here, while LongDirectoryName keeps it.
    const Case cases[] = {
        {"C:\\Games\\\\", "C:\\Games"},
        {"/home/x//", "/home/x"},
        {"x/\\/", "x"},
        {"", ""},
        {"/", ""},
        {"abc", "abc"},
        {"a\\b", "a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StripTrailingBackslashes(c.path), c.stripped);
    }
}

TEST(DiskTest, TempDirectoryFollowsEnvironmentWithTrailingSlash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // qgetenv returns an empty value both for an unset variable and for one set to nothing, so
    // this flag is needed to restore the right state.
    const bool hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    // The result has to be taken while the variable points to the test folder, and the variable is
    // put back before the first check.
    const std::string temp = TempDirectory();
    if (hadPrevious) {
        qputenv("TMPDIR", previous);
    } else {
        qunsetenv("TMPDIR");
    }
    // The system reports the folder with its links resolved.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(temp, QFile::encodeName(canonical).toStdString() + "/");
    EXPECT_EQ(TempDirectory().back(), '/');
    EXPECT_TRUE(fs::is_directory(TempDirectory()));
}

TEST(DiskTest, ListsMountedFileSystemsWithoutPseudoOnes) {
    const std::vector<std::string> drives = availableDrives();
    ASSERT_FALSE(drives.empty());
    std::set<std::string> seen;
    for (const std::string& drive : drives) {
        SCOPED_TRACE(drive);
        // insert reports false for a path already in the set, so a file system listed twice fails
        // here.
        EXPECT_TRUE(seen.insert(drive).second);
        EXPECT_TRUE(fs::is_directory(drive));
        const QStorageInfo volume(QFile::decodeName(QByteArray::fromStdString(drive)));
        EXPECT_NE(volume.fileSystemType(), "proc");
        EXPECT_NE(volume.fileSystemType(), "sysfs");
        EXPECT_NE(volume.fileSystemType(), "tmpfs");
        EXPECT_NE(volume.fileSystemType(), "devtmpfs");
    }
    const QStorageInfo root = QStorageInfo::root();
    // Where the root itself is a tmpfs, the rule above leaves it out of the list, so "/" is
    // expected only otherwise.
    if (root.fileSystemType() != "tmpfs") {
        EXPECT_EQ(seen.count("/"), 1u);
    }
}

// ---- Shortened paths ---------------------------------------------------------

// One pixel per byte keeps the expected widths readable.
const TextWidth kBytes = [](std::string_view text) { return static_cast<int>(text.size()); };

TEST(MinimizeNameTest, CutsLeadingDirectoriesUntilThePathFits) {
    struct Case {
        std::string path;
        int width;
        std::string shown;
    };
    // The full path has 29 characters and fits a width of exactly 29. At 28 the first folder gives
    // way to "...", and more folders follow from the left until the rest fits; then the drive or
    // root goes, and last the mark itself. The file name is never cut, so at width 0 it is shown
    // although it doesn't fit. The separator after the mark is the one that followed the last
    // folder removed, as the path with mixed slashes shows.
    const Case cases[] = {
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 100, "C:\\Games\\Spectrum\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 29, "C:\\Games\\Spectrum\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 28, "C:\\...\\Spectrum\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 25, "C:\\...\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 16, "C:\\...\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 10, "...\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 8, "x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 0, "x.tzx"},
        {"/home/a/b/x.tzx", 15, "/home/a/b/x.tzx"},
        {"/home/a/b/x.tzx", 14, "/.../a/b/x.tzx"},
        {"/home/a/b/x.tzx", 13, "/.../b/x.tzx"},
        {"/home/a/b/x.tzx", 11, "/.../x.tzx"},
        {"/home/a/b/x.tzx", 9, ".../x.tzx"},
        {"/home/a/b/x.tzx", 8, "x.tzx"},
        {"games/tapes/x.tzx", 16, ".../tapes/x.tzx"},
        {"games/tapes/x.tzx", 14, ".../x.tzx"},
        {"games/tapes/x.tzx", 8, "x.tzx"},
        {"C:/Games\\Tapes/x.tzx", 19, "C:/...\\Tapes/x.tzx"},
        // A folder whose name starts with a dot is a name, not the "..." mark.
        {"/home/.config/x", 14, "/.../.config/x"},
        {"/home/.config/x", 13, "/.../x"},
        {"C:\\x.tzx", 5, "x.tzx"},
        {"x.tzx", 1, "x.tzx"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.width));
        EXPECT_EQ(MinimizeName(c.path, kBytes, c.width), c.shown);
    }
}

TEST(MinimizeNameTest, MeasuresWithTheGivenWidthFunction) {
    // Three pixels per byte: "/.../x.tzx" (10 bytes) needs 30 pixels.
    const TextWidth wide = [](std::string_view text) { return 3 * static_cast<int>(text.size()); };
    EXPECT_EQ(MinimizeName("/home/a/b/x.tzx", wide, 30), "/.../x.tzx");
    // One pixel less and the leading slash goes, leaving 9 bytes or 27 pixels, so a limit is met
    // when the width is equal to it.
    EXPECT_EQ(MinimizeName("/home/a/b/x.tzx", wide, 29), ".../x.tzx");
}

TEST(MinimizeNameTest, ShortenPathKeepsTrailingSeparator) {
    struct Case {
        std::string path;
        int width;
        std::string shown;
    };
    // The last folder takes the role of the file name, and the trailing separator is set aside
    // while measuring. "/home/a/b/" at width 8 is shortened to "/.../a/b", exactly 8, and then
    // gets its slash back, so the text shown can be one character wider than asked for.
    const Case cases[] = {
        {"C:\\Games\\Spectrum\\Tapes\\", 16, "C:\\...\\Tapes\\"},
        {"C:\\Games\\Spectrum\\Tapes\\", 100, "C:\\Games\\Spectrum\\Tapes\\"},
        {"/home/a/b/", 100, "/home/a/b/"},
        {"/home/a/b/", 8, "/.../a/b/"},
        {"/home/a/b/", 1, "b/"},
        {"/home/a/b/x.tzx", 11, "/.../x.tzx"},
        {"/", 0, "/"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.width));
        EXPECT_EQ(ShortenPathForDisplay(c.path, kBytes, c.width), c.shown);
    }
}

} // namespace
