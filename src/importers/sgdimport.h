#pragma once
// S.G.D. catalogues: ".dat" files of fixed-width lines (one game a line, 250
// characters and more, single-byte DOS text in code page 437) and the settings
// file "sgd.ini" whose GAMEDIR lines name the folders the games lie in. A line
// is cut by byte position first, then each field is converted to UTF-8.

#include "importers/databaseimport.h"
#include "importers/importmerge.h"

#include <string>
#include <string_view>
#include <vector>

// The shortest line that holds a game.
inline constexpr std::size_t kSgdLineLength = 250;

// Reads the GAMEDIR lines of an "sgd.ini" (letter case of the key ignored,
// blanks removed) into directories, in file order. False when the file cannot
// be read; the directories read so far stay.
bool readSgdGameDirectories(const std::string& settingsFile, std::vector<std::string>& directories);

// The lines of a text file (CR, LF or CR LF end a line); false when it cannot be read.
bool readTextLines(const std::string& file, std::vector<std::string>& lines);

// "4/1" -> "48k/128k", "US0" -> "USR0", ...; other values unchanged.
std::string sgdModel(const std::string& value);
// "C" -> "Compilation", "O" -> "Original", ...; other values unchanged.
std::string sgdOrigin(const std::string& value);
// "2" -> "Warajevo", ...; an empty or non-numeric value gives "", an unknown number stays.
std::string sgdEmulator(const std::string& value);

// What a line's conversion needs besides the line.
struct SgdContext {
    std::vector<std::string> gameDirectories;
    const ColumnDefinitions* definitions = nullptr;
    const std::vector<bool>* ticked = nullptr;
    bool importNonExisting = false;
    // The games table has the columns "Inlay Card", "Extra Screen", "Extra Info", "Pokes".
    bool hasInlay = false, hasScreen = false, hasInfo = false, hasPokes = false;
    const DriveMap* driveMap = nullptr;
    // Keeps the folder listings for the lines to come (may be null).
    PathResolver* resolver = nullptr;
};

// The import row of a line (its values TAB-joined, one per ticked definition);
// false when the line gives no row (too short, or its game is missing and
// missing files are not imported).
// why, when given, says why a line gave no row.
bool convertSgdLine(std::string_view line, const SgdContext& context, std::string& row,
                    SkippedRow* why = nullptr);

// The side file of a game: directory/subDirectory/name with each extension in
// turn (names resolved without regard to letter case), as it is on disk; empty
// when none exists.
std::string findSgdSideFile(const std::string& directory, const std::string& fileName,
                            const std::string& subDirectory,
                            const std::vector<std::string>& extensions,
                            PathResolver* resolver = nullptr);
