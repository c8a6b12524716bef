#pragma once
// General text, field-list, path and settings helpers shared by every part of
// Shelvio. All texts are byte strings; field numbers start at 1.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSafeRegistry;

// ---- Field lists -----------------------------------------------------------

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
std::vector<std::string> SplitFields(std::string_view text, char separator);

// ---- String lists ----------------------------------------------------------

using TStringList = std::vector<std::string>;

std::size_t JoinedLength(const TStringList& list, std::size_t separatorLength);
std::string JoinStrings(const TStringList& list, std::string_view separator);
std::string JoinStringsChar(const TStringList& list, char separator);
// Lines end at CR; an LF right after a CR is skipped; the text ends at its first NUL.
void SplitLines(TStringList& list, std::string_view text);

// ---- Comparison ------------------------------------------------------------

// ASCII-only case folding, locale independent.
char UpCaseChar(char c);
std::string UpperCaseAscii(std::string_view text);
// Difference of the first differing folded bytes (as unsigned), else of the lengths.
int CompareTextAscii(std::string_view a, std::string_view b);
// Plain byte comparison of the same shape.
int CompareStrAscii(std::string_view a, std::string_view b);
bool SameTextAscii(std::string_view a, std::string_view b);

// ---- Other text functions --------------------------------------------------

// Trimmed signed 32-bit integer (decimal, or hexadecimal after "$", "x" or "0x");
// the default when the text is empty, overflows or is not wholly a number.
int StrToIntDefTrim(std::string_view text, int defaultValue);
// 1-based position of the last occurrence; 0 when none or either text is empty.
int LastPos(std::string_view substring, std::string_view text);
std::string IdentifierFromName(std::string_view name);
std::string TrimBlanks(std::string_view text);

// The program's arguments after its name, as the command line handed them over.
void SetProgramArguments(const std::vector<std::string>& arguments);
// Empty name: the file argument (the text before the first "/NAME=" parameter, so
// absolute paths stay whole); otherwise the value of the first "/NAME=VALUE"
// parameter whose name matches case-insensitively.
bool GetParameter(std::string_view name, std::string& value);

// ---- Settings --------------------------------------------------------------

// Each returns the stored value when it exists and reads as that type, else the default.
bool ReadBoolDefault(TSafeRegistry& registry, const std::string& name, bool defaultValue);
std::string ReadStringDefault(TSafeRegistry& registry, const std::string& name,
                              const std::string& defaultValue);
int ReadIntegerDefault(TSafeRegistry& registry, const std::string& name, int defaultValue);

// ---- File system -----------------------------------------------------------

// The directory of the running executable with a trailing "/".
extern std::string ProgramDirectory;

void ClearReadOnly(const std::string& fileName);
// False and size 0 when the file cannot be opened or its size cannot be read.
bool GetFileSize64(const std::string& fileName, std::int64_t& size, bool clearReadOnly);
// There are no short names here: the short form of an existing path is the path.
std::string ShortFileName(const std::string& fileName);
std::string ShortDirectoryName(const std::string& directory);
// Resolves each component case-insensitively against the disk; empty when any
// component cannot be found.
std::string LongDirectoryName(const std::string& directory);
std::string LongFileName(const std::string& fileName);
std::string StripTrailingBackslashes(std::string_view path);
// The system temporary directory with a trailing "/".
std::string TempDirectory();
// Root folders of the mounted local and removable file systems, in mount order.
std::vector<std::string> AvailableDrives();

// Width of a text in pixels, measured by whoever draws it.
using TTextWidth = std::function<int(std::string_view)>;
// Replaces leading directory names by "..." until the path fits width pixels; a
// trailing separator is set aside first and appended again.
std::string ShortenPathForDisplay(std::string_view path, const TTextWidth& textWidth, int width);
// The same without the trailing-separator rule.
std::string MinimizeName(std::string_view path, const TTextWidth& textWidth, int width);
