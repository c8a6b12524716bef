#pragma once
// Where a games line's file lies: its folder (the "Directory" cell resolved
// through the directories table), and either the "File name" in that folder or
// a member of the archive named by the "Archive" cell ("games.zip" or
// "games.zip\inner\path").

#include <string>
#include <unordered_map>
#include <unordered_set>

class TDatabaseGrid;

struct LineFile {
    int code = 0;            // kNoLocation, kUnusable or kFilePresent
    std::string archiveCell; // the "Archive" cell
    std::string member;      // the member inside the archive; empty without one
    std::string fullPath;    // the file itself, or the archive
};

LineFile LocateLineFile(TDatabaseGrid& games, int row);
// The same; without lookOnDisk a named file counts as present unlooked.
LineFile LocateLineFile(TDatabaseGrid& games, int row, bool lookOnDisk);

// The file checks of one import: each folder is listed once and every line's
// file looked up in its listing, instead of a system call per line. A member
// of an archive is still read to see that it is there. The result is the
// location code LoadLine gives without targets. The listings are not refreshed:
// one object serves one pass over the lines.
class FolderListings final {
public:
    int check(TDatabaseGrid& games, int row);

private:
    // The names in the folder that are regular files (or links to one).
    const std::unordered_set<std::string>& files(const std::string& folder);
    std::unordered_map<std::string, std::unordered_set<std::string>> m_folders;
};

// A file that a games line names beside its program (the "Extra info", "Extra
// screen" and "Inlay card" cells): the cell as it stands when it holds an
// absolute path, else that name in the line's folder (the "Directory" cell
// resolved through the directories table); the bare cell without a folder, and
// empty when the table has no such column or the cell is empty.
std::string lineCompanionFile(TDatabaseGrid& games, int row, const char* column);
