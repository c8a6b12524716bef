/*
 * Edits the flag letters of a games line as plain strings. SetLocationFlags reads the cell, has
 * locationFlags work out the new text through AddFlag and RemoveFlag, and stores it only if it
 * differs, so a repeated check does not mark the table as changed.
 */
#include "catalogue/flags.h"

#include "engine/databasegrid.h"

std::string AddFlag(const std::string& text, char letter) {
    if (text.find(letter) != std::string::npos)
        return text;
    const std::string letters = text + letter;
    std::string result;
    for (const char flag : {'I', 'V', 'L', 'N', 'U'})
        if (letters.find(flag) != std::string::npos)
            result += flag;
    return result;
}

std::string RemoveFlag(const std::string& text, char letter) {
    std::string result = text;
    const auto position = result.find(letter);
    if (position != std::string::npos)
        result.erase(position, 1);
    return result;
}

// "NV" with code 1 loses "V" and is rebuilt as "IN"; with code 0 it becomes "N". Removing alone
// keeps the order of the other letters.
std::string locationFlags(const std::string& flags, int code) {
    switch (code) {
    case kUnusable:
        return AddFlag(RemoveFlag(flags, 'V'), 'I');
    case kFilePresent:
        return AddFlag(RemoveFlag(flags, 'I'), 'V');
    default:
        return RemoveFlag(RemoveFlag(flags, 'I'), 'V');
    }
}

void SetLocationFlags(TDatabaseGrid& games, int row, int code) {
    const int col = games.ColumnIndex("Flags");
    if (col < 0)
        return;
    const std::string flags = locationFlags(std::string(games.cell(col, row)), code);
    // Finding the file where the flags already say it is changes nothing.
    if (games.cell(col, row) == flags)
        return;
    games.setCell(col, row, flags);
    games.setHasChanged(true);
}
