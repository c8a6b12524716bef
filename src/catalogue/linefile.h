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
