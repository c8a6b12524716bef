#pragma once
// The search-row pattern language: "?" "&" "%" "#" "$" "=" match one character
// of a class; "*" and "/?" "/&" "/%" "/#" "/$" "/=" match runs; any other "/"
// is itself (folder paths); "\" makes the next special character literal.

#include <string>
#include <string_view>
#include <vector>

enum class PatternCode : unsigned char {
    Literal,
    AnyChar,         // ?
    Letter,          // &
    AlphaNumeric,    // %
    Digit,           // #
    HexDigit,        // $
    Dash,            // =  ("-" or "_")
    AnyRun,          // * or /?
    LetterRun,       // /&
    AlphaNumericRun, // /%
    DigitRun,        // /#
    HexDigitRun,     // /$
    DashRun,         // /=
};

struct PatternItem {
    PatternCode code = PatternCode::Literal;
    char literal = 0; // only for Literal
};

using CompiledPattern = std::vector<PatternItem>;

CompiledPattern CompilePattern(std::string_view text);
// An empty text never matches.
bool MatchPattern(const CompiledPattern& pattern, std::string_view text, bool caseSensitive);

// A pattern compiled once for a search that ignores ASCII letter case, as the
// search rows do. The shapes most searches have are matched without walking
// the items: literals alone ("ocean": the whole text) and literals between "*"
// runs ("*jet*", "jet*", "*jet*set*"). Gives what MatchPattern(pattern, text,
// false) gives, for every pattern.
class PatternMatcher {
public:
    PatternMatcher() = default;
    explicit PatternMatcher(std::string_view text);

    bool matches(std::string_view text) const;

private:
    enum class Shape { General, Whole, Segments };

    CompiledPattern m_pattern;
    Shape m_shape = Shape::General;
    // Whole: the text's letters in upper case. Segments: the literal run at the
    // start (possibly empty), then the literal runs after each "*", upper case.
    std::vector<std::string> m_segments;
};
