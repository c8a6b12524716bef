#pragma once
// Where a games line's file lies: its folder (the "Directory" cell resolved
// through the directories table), and either the "File name" in that folder or
// a member of the archive named by the "Archive" cell ("games.zip" or
// "games.zip\inner\path").

#include <functional>
#include <string>
#include <string_view>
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
    friend LineFile LocateLineFile(TDatabaseGrid& games, int row, bool lookOnDisk);
    // The columns a line's file is read from, found once per pass: the games
    // table keeps its columns while its lines are checked.
    struct Columns {
        int directory, fileName, archive;
    };
    static Columns columnsOf(TDatabaseGrid& games);
    static LineFile locate(TDatabaseGrid& games, int row, bool lookOnDisk, const Columns& columns);
    // Looked up by a part of a path, without a string made of it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>()(text);
        }
    };
    using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;
    // The names in the folder that are regular files (or links to one).
    const Names& files(std::string_view folder);
    std::unordered_map<std::string, Names, Hash, std::equal_to<>> m_folders;
    TDatabaseGrid* m_games = nullptr;
    Columns m_columns{};
};

// A file that a games line names beside its program (the "Extra info", "Extra
// screen" and "Inlay card" cells): the cell as it stands when it holds an
// absolute path, else that name in the line's folder (the "Directory" cell
// resolved through the directories table); the bare cell without a folder, and
// empty when the table has no such column or the cell is empty.
std::string lineCompanionFile(TDatabaseGrid& games, int row, const char* column);
