#pragma once
// Byte-string text helpers that fold and classify ASCII only, independent of the
// locale: column names, extensions and searches compare this way throughout.

#include <string>
#include <string_view>
#include <vector>

bool isBlankOrControl(char c);
bool isAsciiLetter(char c);
bool isAsciiDigit(char c);

// ASCII-only case folding, locale independent.
inline char upCaseChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string upperCaseAscii(std::string_view text);
// Difference of the first differing folded bytes (as unsigned), else of the lengths.
int compareTextAscii(std::string_view a, std::string_view b);
// Plain byte comparison of the same shape.
int compareStrAscii(std::string_view a, std::string_view b);
bool sameTextAscii(std::string_view a, std::string_view b);

// Trimmed signed 32-bit integer (decimal, or hexadecimal after "$", "x" or "0x");
// the default when the text is empty, overflows or is not wholly a number.
int StrToIntDefTrim(std::string_view text, int defaultValue);
// 1-based position of the last occurrence; 0 when none or either text is empty.
int LastPos(std::string_view substring, std::string_view text);
std::string IdentifierFromName(std::string_view name);
std::string trimBlanks(std::string_view text);

// The lines of a text: each ends at CR LF, CR or LF (not kept); a line end at
// the very end starts no further line, so an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);
