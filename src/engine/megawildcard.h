#pragma once
// The search-row pattern language: "?" "&" "%" "#" "$" "=" match one character
// of a class; "*" and "/?" "/&" "/%" "/#" "/$" "/=" match runs; "\" makes the
// next special character literal.

#include <string>
#include <string_view>
#include <vector>

enum class TPatternCode : unsigned char {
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

struct TPatternItem {
    TPatternCode code = TPatternCode::Literal;
    char literal = 0; // only for Literal
};

using TCompiledPattern = std::vector<TPatternItem>;

TCompiledPattern CompilePattern(std::string_view text);
// An empty text never matches.
bool MatchPattern(const TCompiledPattern& pattern, std::string_view text, bool caseSensitive);
