#pragma once
// The shared helpers of every part of Shelvio, by topic: field lists and string
// lists, ASCII text, paths and the program's arguments. Include the topic's own
// header where one is enough; this one gathers them all.

#include "engine/asciitext.h"
#include "engine/fieldlist.h"
#include "engine/paths.h"
#include "engine/programarguments.h"
#include "engine/saferegistry.h"

#include <string>
#include <string_view>

// Old names, kept while the branches of this round are merged; callers move to
// the names of the topic headers.
using TStringList = StringList;
using TTextWidth = TextWidth;
inline std::vector<std::string> SplitFields(std::string_view text, char separator) {
    return splitFields(text, separator);
}
inline char UpCaseChar(char c) {
    return upCaseChar(c);
}
inline std::string UpperCaseAscii(std::string_view text) {
    return upperCaseAscii(text);
}
inline int CompareTextAscii(std::string_view a, std::string_view b) {
    return compareTextAscii(a, b);
}
inline int CompareStrAscii(std::string_view a, std::string_view b) {
    return compareStrAscii(a, b);
}
inline bool SameTextAscii(std::string_view a, std::string_view b) {
    return sameTextAscii(a, b);
}
inline std::string TrimBlanks(std::string_view text) {
    return trimBlanks(text);
}
inline void SetProgramArguments(const std::vector<std::string>& arguments) {
    setProgramArguments(arguments);
}
inline std::vector<std::string> AvailableDrives() {
    return availableDrives();
}
