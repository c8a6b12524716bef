#pragma once
// The search-row pattern language: "?" "&" "%" "#" "$" "=" match one character
// of a class; "*" and "/?" "/&" "/%" "/#" "/$" "/=" match runs; "\" makes the
// next special character literal.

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
