// Tests of the search-row pattern language: compiling pattern texts and matching
// compiled patterns against catalogue cells.
#include "casename.h"
#include "engine/megawildcard.h"
#include "guardedpage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace {

// ---- Compiling -------------------------------------------------------------

const char* codeName(PatternCode code) {
    switch (code) {
    case PatternCode::Literal:
        return "Literal";
    case PatternCode::AnyChar:
        return "AnyChar";
    case PatternCode::Letter:
        return "Letter";
    case PatternCode::AlphaNumeric:
        return "AlphaNumeric";
    case PatternCode::Digit:
        return "Digit";
    case PatternCode::HexDigit:
        return "HexDigit";
    case PatternCode::Dash:
        return "Dash";
    case PatternCode::AnyRun:
        return "AnyRun";
    case PatternCode::LetterRun:
        return "LetterRun";
    case PatternCode::AlphaNumericRun:
        return "AlphaNumericRun";
    case PatternCode::DigitRun:
        return "DigitRun";
    case PatternCode::HexDigitRun:
        return "HexDigitRun";
    case PatternCode::DashRun:
        return "DashRun";
    }
    return "?";
}

// Readable form of a compiled pattern: literals quoted, codes by name, blank-separated.
std::string describe(const CompiledPattern& pattern) {
    std::string out;
    for (const PatternItem& item : pattern) {
        if (!out.empty()) {
            out += ' ';
        }
        if (item.code == PatternCode::Literal) {
            out += '\'';
            out += item.literal;
            out += '\'';
        } else {
            out += codeName(item.code);
        }
    }
    return out;
}

struct CompileCase {
    const char* text;
    const char* expected; // describe() of the compiled pattern
};

std::ostream& operator<<(std::ostream& os, const CompileCase& c) {
    return os << "pattern \"" << c.text << '"';
}

class CompilePatternTest : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompilePatternTest, ProducesItems) {
    const CompileCase& c = GetParam();
    EXPECT_EQ(describe(CompilePattern(c.text)), c.expected);
}

const CompileCase kCompileCases[] = {
    {"", ""},
    {"Jet pac", "'J' 'e' 't' ' ' 'p' 'a' 'c'"},
    {"?&%#$=*", "AnyChar Letter AlphaNumeric Digit HexDigit Dash AnyRun"},
    {"/?/&/%/#/$/=", "AnyRun LetterRun AlphaNumericRun DigitRun HexDigitRun DashRun"},
    {"a/#b", "'a' DigitRun 'b'"},
    // A "/" before anything else is itself, as in every folder path.
    {"/a", "'/' 'a'"},
    {"/*", "'/' AnyRun"},
    {"//#", "'/' DigitRun"},
    {"/-", "'/' '-'"},
    {"a/", "'a' '/'"},
    {"/", "'/'"},
    {"*/A/*", "AnyRun '/' 'A' '/' AnyRun"},
    {"/home/*", "'/' 'h' 'o' 'm' 'e' '/' AnyRun"},
    // A "\" makes the next special character literal.
    {"\\#\\$\\%\\&\\*\\/\\=\\?\\\\", "'#' '$' '%' '&' '*' '/' '=' '?' '\\'"},
    {"a\\*b", "'a' '*' 'b'"},
    {"\\/#", "'/' Digit"},
    {"\\\\?", "'\\' AnyChar"},
    {"/\\#", "'/' '#'"},
    // A "\" before anything else, or at the end, is dropped.
    {"\\x", "'x'"},
    {"\\-", "'-'"},
    {"a\\", "'a'"},
    {"\\", ""},
    {"\\\\\\", "'\\'"},
};

INSTANTIATE_TEST_SUITE_P(MegaWildcard, CompilePatternTest, ::testing::ValuesIn(kCompileCases),
                         CaseName());

// ---- Matching --------------------------------------------------------------

struct MatchCase {
    const char* pattern; // pattern text, compiled by CompilePattern
    std::string_view text;
    bool caseSensitive;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c) {
    return os << "pattern \"" << c.pattern << "\" on \"" << c.text << '"'
              << (c.caseSensitive ? " (case-sensitive)" : "");
}

class MatchPatternTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchPatternTest, Decides) {
    const MatchCase& c = GetParam();
    const CompiledPattern pattern = CompilePattern(c.pattern);
    EXPECT_EQ(MatchPattern(pattern, c.text, c.caseSensitive), c.expected)
        << "compiled as " << describe(pattern);
}

constexpr bool kAnyCase = false;
constexpr bool kExactCase = true;

// Literals only: the whole text is compared.
const MatchCase kLiteralCases[] = {
    {"Jetpac", "JETPAC", kAnyCase, true},
    {"Jetpac", "JETPAC", kExactCase, false},
    {"Jetpac", "Jetpac", kExactCase, true},
    {"jet", "Jetpac", kAnyCase, false},
    {"Jetpac", "Jet", kAnyCase, false},
    {"a\\*b", "a*b", kAnyCase, true},
    {"a\\*b", "axb", kAnyCase, false},
    {"a\\*b", "a*bc", kAnyCase, false},
    {"\\x", "x", kAnyCase, true},
    {"\\x", "X", kAnyCase, true},
    {"\\x", "\\x", kAnyCase, false},
    {"\\?", "?", kAnyCase, true},
    {"\\?", "a", kAnyCase, false},
    {"\\\\", "\\", kAnyCase, true},
    {"/x", "x", kAnyCase, false},
    {"/x", "/X", kAnyCase, true},
    {"a\\", "a", kAnyCase, true},
    {"a\\", "a\\", kAnyCase, false},
    {"a/", "a", kAnyCase, false},
    {"a/", "a/", kAnyCase, true},
    {"/home/user/Spectrum/A", "/home/user/spectrum/a", kAnyCase, true},
    // Folding covers ASCII only.
    {"\xE9", "\xC9", kAnyCase, false},
    {"\xE9", "\xE9", kExactCase, true},
};

INSTANTIATE_TEST_SUITE_P(Literals, MatchPatternTest, ::testing::ValuesIn(kLiteralCases),
                         CaseName());

// Single-character codes without runs: one character per item.
const MatchCase kSingleCodeCases[] = {
    {"Jet?ac", "Jetpac", kAnyCase, true}, {"Jet?ac", "Jetpack", kAnyCase, false},
    {"Jet?ac", "Jetac", kAnyCase, false}, {"198?", "1984", kAnyCase, true},
    {"198?", "1990", kAnyCase, false},    {"198?", "198", kAnyCase, false},
    {"198?", "19845", kAnyCase, false},   {"?", " ", kAnyCase, true},
    {"?", "ab", kAnyCase, false},         {"&", "a", kExactCase, true},
    {"&", "Z", kAnyCase, true},           {"&", "1", kAnyCase, false},
    {"&", "-", kAnyCase, false},          {"&", "\xE9", kAnyCase, false},
    {"%", "q", kExactCase, true},         {"%", "7", kAnyCase, true},
    {"%", "_", kAnyCase, false},          {"#", "0", kAnyCase, true},
    {"#", "9", kAnyCase, true},           {"#", "a", kAnyCase, false},
    {"$", "f", kExactCase, true},         {"$", "F", kAnyCase, true},
    {"$", "9", kAnyCase, true},           {"$", "g", kAnyCase, false},
    {"$", "G", kAnyCase, false},          {"=", "-", kAnyCase, true},
    {"=", "_", kAnyCase, true},           {"=", "=", kAnyCase, false},
    {"=", ".", kAnyCase, false},          {"&#=$", "a1_F", kAnyCase, true},
    {"&#=$", "a1_G", kAnyCase, false},    {"Z&", "zx", kAnyCase, true},
    {"Z&", "zx", kExactCase, false},
};

INSTANTIATE_TEST_SUITE_P(SingleCodes, MatchPatternTest, ::testing::ValuesIn(kSingleCodeCases),
                         CaseName());

// Runs: segments placed leftmost, skipped characters checked against the run's class.
const MatchCase kRunCases[] = {
    {"jet*", "Jetpac", kAnyCase, true},
    {"jet*", "JET SET WILLY", kAnyCase, true},
    {"jet*", "JET SET WILLY", kExactCase, false},
    {"jet*", "Manic Jet", kAnyCase, false},
    {"jet*", "Jet", kAnyCase, true},
    {"*pac", "Jetpac", kAnyCase, true},
    {"*pac", "Pacman", kAnyCase, true},
    {"*pac", "Pacman", kExactCase, false},
    {"*pac", "Pa", kAnyCase, false},
    {"/#-", "123-x", kAnyCase, true},
    {"/#-", "12a-x", kAnyCase, false},
    {"/#-", "-x", kAnyCase, true},
    {"/#-", "123", kAnyCase, false},
    {"*", "anything", kAnyCase, true},
    {"/?x", "abcx", kAnyCase, true},
    {"/&1", "abc1", kAnyCase, true},
    {"/&1", "ab2c1", kAnyCase, false},
    {"/&1", "1", kAnyCase, true},
    {"/%-", "a1B2-", kAnyCase, true},
    {"/%-", "a1 b-", kAnyCase, false},
    {"/$z", "c0Fez", kAnyCase, true},
    {"/$z", "c0gz", kAnyCase, false},
    {"/=x", "-_-x", kAnyCase, true},
    {"/=x", "-.x", kAnyCase, false},
    // Single-character codes inside a segment.
    {"*#?", "ab12", kAnyCase, true},
    {"J*#", "Jetpac", kAnyCase, false},
    {"a*b*c", "axxbyyc", kAnyCase, true},
    {"a*b*c", "acb", kAnyCase, false},
    // A segment is placed at its leftmost match and never moved afterwards.
    {"*a/#b", "xa1ab", kAnyCase, false},
    {"*a/#b", "xa12b", kAnyCase, true},
    // The text after the last segment is never examined.
    {"a/#", "abc", kAnyCase, true},
    {"/#*", "abc", kAnyCase, true},
    {"*x*", "axb", kAnyCase, true},
    // Consecutive runs count as the first of them.
    {"/#/&x", "12x", kAnyCase, true},
    {"/#/&x", "abx", kAnyCase, false},
    {"*/#x", "abcx", kAnyCase, true},
    // Not enough text left for a segment.
    {"abcd*", "abc", kAnyCase, false},
    {"abc*defg", "abcdef", kAnyCase, false},
    // Folder paths: a "/" that starts no run stands for itself, beside every run.
    {"*/A/*", "/home/user/Spectrum/A/Atic.tap", kAnyCase, true},
    {"*/A/*", "/home/user/Spectrum/B/Atic.tap", kAnyCase, false},
    {"*/A/*", "/home/user/Spectrum/Arcade/x.tap", kAnyCase, false},
    {"/home/user/Spectrum/A*", "/home/user/Spectrum/Arcade", kAnyCase, true},
    {"/home/user/Spectrum/A*", "/home/user/Spectrum/Basic", kAnyCase, false},
    {"/home/user/Spectrum/A*", "home/user/Spectrum/A", kAnyCase, false},
    {"*/games/*", "/mnt/GAMES/x", kAnyCase, true},
    {"*/games/*", "/mnt/GAMES/x", kExactCase, false},
    {"*//x", "/a//x", kAnyCase, true},
    {"/mnt//#/x", "/mnt/1984/x", kAnyCase, true}, // "/" then the digit run
    {"/mnt//#/x", "/mnt/19a4/x", kAnyCase, false},
    {"/mnt//&/x", "/mnt/tapes/x", kAnyCase, true},
    {"/mnt//&/x", "/mnt/tap3s/x", kAnyCase, false},
    {"/mnt//%/x", "/mnt/tap3s/x", kAnyCase, true},
    {"/mnt//%/x", "/mnt/tap 3/x", kAnyCase, false},
    {"/mnt//$/x", "/mnt/BEEF/x", kAnyCase, true},
    {"/mnt//$/x", "/mnt/BEEG/x", kAnyCase, false},
    {"/mnt//=/x", "/mnt/-_/x", kAnyCase, true},
    {"/mnt//=/x", "/mnt/-./x", kAnyCase, false},
    {"/?x", "/?x", kAnyCase, true}, // "/?" is the any run
    {"\\//#", "//1", kAnyCase, true},
    {"?/?", "ab", kAnyCase, true}, // "?" then the any run: needs no "/"
    {"C/#", "C12", kAnyCase, true},
    {"C/D", "C/D", kAnyCase, true},
    {"C/D", "CD", kAnyCase, false},
    // A literal star is no run.
    {"\\*", "*", kAnyCase, true},
    {"\\*", "x", kAnyCase, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, MatchPatternTest, ::testing::ValuesIn(kRunCases), CaseName());

// An empty text never matches, and an empty pattern matches nothing.
const MatchCase kEmptyCases[] = {
    {"*", "", kAnyCase, false},  {"", "", kAnyCase, false},     {"", "", kExactCase, false},
    {"", "x", kAnyCase, false},  {"\\", "\\", kAnyCase, false}, {"?", "", kAnyCase, false},
    {"/#", "", kAnyCase, false},
};

INSTANTIATE_TEST_SUITE_P(Empty, MatchPatternTest, ::testing::ValuesIn(kEmptyCases), CaseName());

// ---- The matcher that searches use -----------------------------------------

// PatternMatcher takes shortcuts for whole literals and literals between "*"
// runs; it must decide as MatchPattern does (letter case ignored) for every
// pattern, shortcut or not. Random patterns over a small alphabet make partial
// and repeated occurrences common.
TEST(PatternMatcherTest, DecidesAsMatchPatternDoes) {
    std::mt19937 random(1982);
    const std::string patternAlphabet = "aAbB*?#/\\x-\xE9";
    const std::string textAlphabet = "aAbBx-1\xE9\xC9";
    auto pick = [&](const std::string& alphabet, int most) {
        std::string text(std::uniform_int_distribution<int>(0, most)(random), ' ');
        for (char& c : text)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                    alphabet.size() - 1)(random)];
        return text;
    };
    for (int i = 0; i < 4000; ++i) {
        // Every other pattern is made only of literals and "*", the shapes with shortcuts.
        std::string pattern = pick(i % 2 ? patternAlphabet : std::string("aAbBx*\xE9"), 7);
        const PatternMatcher matcher(pattern);
        const CompiledPattern compiled = CompilePattern(pattern);
        for (int j = 0; j < 20; ++j) {
            // Short texts, and texts longer than the pieces a search scans.
            const std::string text = pick(textAlphabet, j % 4 == 0 ? 40 : 9);
            ASSERT_EQ(matcher.matches(text), MatchPattern(compiled, text, false))
                << "pattern \"" << pattern << "\", text \"" << text << "\"";
        }
    }
}

// A text that ends where readable memory ends is searched without reading past
// that page.
TEST(PatternMatcherTest, TextsThatEndRightBeforeAPageNobodyMayRead) {
    const GuardedPage page;
    ASSERT_TRUE(page.ready());
    const std::string base = "The Ninja Warriors xninjax Last NINJA";
    for (const char* pattern : {"*ninja*", "*nin*ja*", "*x*", "*s*"}) {
        const PatternMatcher matcher(pattern);
        const CompiledPattern compiled = CompilePattern(pattern);
        for (std::size_t start = 0; start < base.size(); ++start) {
            for (std::size_t length = 0; start + length <= base.size(); ++length) {
                const std::string_view view = page.atEnd(base.substr(start, length));
                ASSERT_EQ(matcher.matches(view), MatchPattern(compiled, view, false))
                    << pattern << " on \"" << view << "\"";
            }
        }
    }
}

// The shortcuts' own edge cases, with what they must give.
TEST(PatternMatcherTest, ShortcutCases) {
    struct Case {
        const char* pattern;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"*jet*", "Jetpac", true},
        {"*jet*", "Manic Miner", false},
        {"*jet*", "", false},
        {"*", "x", true},
        {"*", "", false},
        {"ocean", "OCEAN", true},
        {"ocean", "Ocean Software", false},
        {"jet*", "Jet Set Willy", true},
        {"jet*", "Ajet", false},
        {"*jet", "Jet Set Willy", true},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "bxxa", false},
        {"*set*wi*", "Jet Set Willy", true},
        {"*\\**", "a*b", true},
        {"*\\**", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternMatcher(c.pattern).matches(c.text), c.expected)
            << "pattern \"" << c.pattern << "\", text \"" << c.text << "\"";
}

} // namespace
