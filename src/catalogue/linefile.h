#pragma once
// Where a games line's file lies: its folder (the "Directory" cell resolved
// through the directories table), and either the "File name" in that folder or
// a member of the archive named by the "Archive" cell ("games.zip" or
// "games.zip\inner\path").

#include <string>

class TDatabaseGrid;

struct LineFile {
    int code = 0;            // kNoLocation, kUnusable or kFilePresent
    std::string archiveCell; // the "Archive" cell
    std::string member;      // the member inside the archive; empty without one
    std::string fullPath;    // the file itself, or the archive
};

LineFile LocateLineFile(TDatabaseGrid& games, int row);

// A file that a games line names beside its program (the "Extra info", "Extra
// screen" and "Inlay card" cells): the cell as it stands when it holds an
// absolute path, else that name in the line's folder (the "Directory" cell
// resolved through the directories table); the bare cell without a folder, and
// empty when the table has no such column or the cell is empty.
std::string lineCompanionFile(TDatabaseGrid& games, int row, const char* column);
