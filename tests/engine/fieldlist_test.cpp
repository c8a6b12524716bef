// Field lists and string lists.
#include "engine/fieldlist.h"

#include "printable.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace std::string_literals;

namespace {

// The count is the number of separators plus one, so "a||b" has three fields and "|" has two; only
// the empty text has none. The "s" suffix on a literal keeps embedded null characters, which a
// plain literal would cut off at the first one.
TEST(FieldListTest, CountsFields) {
    struct Case {
        std::string text;
        char separator;
        int count;
    };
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
        SCOPED_TRACE(printable(c.text));
        EXPECT_EQ(FieldCount(c.text, c.separator), c.count);
    }
}

// Fields are numbered from 1. A number that is zero, negative or past the last field gives an
// empty string, so the result alone can't tell a missing field from an empty one: field 2 of
// "a||b" and field 3 of "a|b" both give "".
TEST(FieldListTest, GetsFieldN) {
    struct Case {
        std::string text;
        int n;
        char separator;
        std::string field;
    };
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
        SCOPED_TRACE(printable(c.text) + " field " + std::to_string(c.n));
        EXPECT_EQ(GetField(c.text, c.n, c.separator), c.field);
    }
}

// Start positions count from 1, and 0 means that there is no such field. In "a|bc|d" field 2
// starts at 3 with length 2. An empty last field starts one past the end of the text: field 2 of
// "a|" gives start 3, length 0.
TEST(FieldListTest, ReportsStartAndLengthOfField) {
    struct Case {
        std::string text;
        int n;
        int start;
        int length;
    };
    const Case cases[] = {
        {"a|bc|d", 2, 3, 2}, {"a|", 2, 3, 0},  {"a|bc|d", 1, 1, 1}, {"a|bc|d", 3, 6, 1},
        {"a|bc|d", 4, 0, 0}, {"a|b", 0, 0, 0}, {"", 1, 0, 0},       {"|", 1, 1, 0},
        {"|", 2, 2, 0},      {"|", 3, 0, 0},   {"abc", 1, 1, 3},    {"ab||", 3, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " field " + std::to_string(c.n));
        // Neither output can validly be -1, so the rows that expect 0 and 0 prove that both are
        // written even for a missing field.
        int start = -1;
        int length = -1;
        FieldPosition(c.text, c.n, '|', start, length);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(FieldLength(c.text, c.n, '|'), c.length);
        // For a missing field start - 1 would be -1, which becomes a huge unsigned offset and
        // makes substr throw. An offset equal to the size is allowed, as for field 3 of "ab||",
        // where substr(4, 0) is empty.
        if (start > 0) {
            EXPECT_EQ(c.text.substr(start - 1, length), GetField(c.text, c.n, '|'));
        }
    }
}

// Only an existing field can be replaced; the text is never extended to reach field n, and the
// empty text has not even a field 1. The value goes in as it is, so "x|y" put into field 2 of
// "a|b|c" leaves four fields.
TEST(FieldListTest, ReplacesFieldN) {
    struct Case {
        std::string text;
        int n;
        std::string value;
        bool replaced;
        std::string result;
    };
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
        // SetField edits its argument in place, so it gets a copy of the constant row. On failure
        // the copy must stay unchanged.
        std::string text = c.text;
        EXPECT_EQ(SetField(text, c.n, '|', c.value), c.replaced);
        EXPECT_EQ(text, c.result);
    }
}

// Leading, trailing and repeated separators all go, leaving single ones between non-empty fields:
// "||a|||b|" becomes "a|b", and a text of separators alone becomes empty.
TEST(FieldListTest, RemovesEmptyFields) {
    struct Case {
        std::string text;
        char separator;
        std::string result;
    };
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
        SCOPED_TRACE(printable(c.text));
        std::string text = c.text;
        RemoveEmptyFields(text, c.separator);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(text.find(std::string(2, c.separator)), std::string::npos);
    }
}

// Blanking keeps both separators, so "c" is still field 3 until the removal makes it field 2. The
// removal covers the whole text, so fields that were already empty would go too.
TEST(FieldListTest, DeletingAFieldBlanksItThenRemovesEmptyFields) {
    std::string text = "a|b|c";
    ASSERT_TRUE(SetField(text, 2, '|', ""));
    EXPECT_EQ(text, "a||c");
    RemoveEmptyFields(text, '|');
    EXPECT_EQ(text, "a|c");
    EXPECT_EQ(FieldCount(text, '|'), 2);
}

// The value must equal a whole field, and the lowest matching number wins: "a" is field 2 of
// "ab|a". A value containing the separator can't match, and the empty text has no field that even
// "" could equal.
TEST(FieldListTest, FindsFirstEqualField) {
    struct Case {
        std::string text;
        std::string value;
        bool caseSensitive;
        bool found;
        int index;
    };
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
        SCOPED_TRACE(printable(c.text) + " / " + printable(c.value));
        // A failed search must leave the index as it was, so callers have to check the returned
        // bool before using it.
        int index = -7;
        EXPECT_EQ(FindField(c.text, c.value, index, c.caseSensitive, '|'), c.found);
        EXPECT_EQ(index, c.found ? c.index : -7);
    }
}

// The length is the sum of the items plus one separator between neighbours: "a", "b", "c" with ",
// " give 3 + 2 * 2 = 7. Empty items still get their separators.
TEST(StringListTest, JoinsItems) {
    struct Case {
        StringList list;
        std::string separator;
        std::size_t length;
        std::string joined;
    };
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
        EXPECT_EQ(JoinedLength(c.list, c.separator.size()), c.length);
        EXPECT_EQ(JoinStrings(c.list, c.separator), c.joined);
        if (c.separator.size() == 1) {
            EXPECT_EQ(JoinStringsChar(c.list, c.separator[0]), c.joined);
        }
    }
}

// A trailing empty item leaves a trailing separator, which is why FieldCount gets back all three
// items.
TEST(StringListTest, JoinsWithControlCharacters) {
    EXPECT_EQ(JoinStringsChar({"a", "b"}, '\t'), "a\tb");
    EXPECT_EQ(JoinStringsChar({"a", "b", ""}, '\0'), "a\0b\0"s);
    EXPECT_EQ(FieldCount(JoinStringsChar({"a", "b", ""}, '\0'), '\0'), 3);
}

// A carriage return ends a line and takes one directly following line feed with it; any other line
// feed stays in the text. A final line end adds no empty line, and a null character ends the
// input.
TEST(StringListTest, SplitsLinesAtCarriageReturns) {
    struct Case {
        std::string text;
        StringList lines;
    };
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
        SCOPED_TRACE(printable(c.text));
        // The old entry must be gone afterwards, even when the text yields no lines.
        StringList lines = {"left over"};
        SplitLines(lines, c.text);
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
