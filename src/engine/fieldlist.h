#pragma once
// Field lists ("a|b|c": fields between separator bytes, numbered from 1) and
// lists of strings. All texts are byte strings.

#include <string>
#include <string_view>
#include <vector>

// 0 for an empty text, else 1 + the number of separator bytes.
int FieldCount(std::string_view text, char separator);
// Field n without its separators; empty when it does not exist.
std::string GetField(std::string_view text, int n, char separator);
// 1-based start and byte length of field n; both 0 when it does not exist.
void FieldPosition(std::string_view text, int n, char separator, int& start, int& length);
int FieldLength(std::string_view text, int n, char separator);
// Replaces field n in place; false (text unchanged) when n is out of range.
bool SetField(std::string& text, int n, char separator, std::string_view value);
std::string WithField(std::string_view text, int n, char separator, std::string_view value);
// True and the 1-based index of the first field equal to value; index untouched when none.
bool FindField(std::string_view text, std::string_view value, int& index, bool caseSensitive,
               char separator);
void RemoveEmptyFields(std::string& text, char separator);
// The fields of a field list, empty fields included; none for an empty text.
std::vector<std::string> splitFields(std::string_view text, char separator);

using StringList = std::vector<std::string>;

std::size_t JoinedLength(const StringList& list, std::size_t separatorLength);
std::string JoinStrings(const StringList& list, std::string_view separator);
std::string JoinStringsChar(const StringList& list, char separator);
// Lines end at CR; an LF right after a CR is skipped; the text ends at its first NUL.
void SplitLines(StringList& list, std::string_view text);
