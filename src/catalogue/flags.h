#pragma once
// The "Flags" cell of a games line: letters for its state. "N" new record of
// the last import, "L" locked line, "V" file found, "I" file not found, "U"
// updated by the last import. The program writes them in the order I, V, L, N, U;
// readers look for a letter anywhere.

#include <string>

class TDatabaseGrid;

// The text plus the letter, rebuilt in the order I, V, L, N, U (other characters
// are dropped); the text unchanged when it holds the letter already.
std::string AddFlag(const std::string& text, char letter);
// The text without the first occurrence of the letter.
std::string RemoveFlag(const std::string& text, char letter);

// Location codes of a line's file.
inline constexpr int kNoLocation = 0; // no folder or no file name
inline constexpr int kUnusable = 1;   // the file or archive is missing, or the member unreadable
inline constexpr int kFilePresent = 2;

// The flags with a location code recorded, as SetLocationFlags records it.
std::string locationFlags(const std::string& flags, int code);

// Records a location code in the "Flags" cell of a games line: 1 sets "I" and
// removes "V", 2 sets "V" and removes "I", anything else removes both. Marks the
// table as changed; does nothing without a "Flags" column.
void SetLocationFlags(TDatabaseGrid& games, int row, int code);
