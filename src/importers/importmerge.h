#pragma once
// Merging import rows into the games table. Every importer ends here: its rows
// (TAB field lists) and a "|" list naming the games column of each field are
// merged line by line. A row describes the line with the same folder, file
// name, archive and member number (letter case ignored); the first such line
// receives the row's values, else a new line is made. The merge flags new lines
// "N" and changed lines "U" (both always describe the last merge only) and
// leaves locked lines ("L") alone.
//
// Lines are found through an index of those four keys kept true while the merge
// adds and changes lines, so a merge costs one pass, not a scan per row.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CatalogueDocument;
class TDatabaseGrid;
class Progress;

// The progress caption of a merge.
inline constexpr const char* kCalculatingImportCaption = "Calculating import data...";

// What one merge did, row by row.
// A source row an import left out, and why ("game file not found").
struct SkippedRow {
    std::string name; // the row's file, or what else names it
    std::string reason;
};

struct MergeResult {
    int added = 0;     // rows that made a new line
    int updated = 0;   // rows that changed a line
    int unchanged = 0; // rows whose values the line held already
    int locked = 0;    // rows whose line is locked
    bool stopped = false;
    // Rows of the source that never reached the merge.
    std::vector<SkippedRow> skipped;
    // Why nothing was merged (two import columns for one key column, a value
    // longer than a cell holds); empty when the merge ran.
    std::string error;
};

// A field the importer could not read (row index in the rows, field from 1):
// the merge leaves that cell of the line as it is.
struct KeptValue {
    int row = 0;
    int field = 0;
};

// A catalogue's folder and file as one path for a summary: "/" or "\\" between
// them as the folder writes its own separators.
std::string joinedPath(const std::string& folder, const std::string& name);

// Adds the counts and skipped rows of more to into.
void addMergeResult(MergeResult& into, const MergeResult& more);

// "N new, N updated, N unchanged, N locked"; with skipped rows
// "; N skipped: NAME (REASON), ..." naming the first 20, then "... and N more".
std::string mergeSummary(const MergeResult& result);

// Finds games lines by folder, file name, archive and member number; the folder
// is the path of the directories line the games line's "Directory" refers to.
// Keeps itself true for the changes made through it.
class ImportLineIndex final {
public:
    ImportLineIndex(TDatabaseGrid& games, TDatabaseGrid& directories);

    // The first line whose four keys equal these (ASCII letter case ignored);
    // 0 when there is none or all four are empty.
    int find(std::string_view directory, std::string_view fileName, std::string_view archive,
             std::string_view number) const;
    // Adds a line as a new line is added (with the next free "ID", reusing an
    // empty line) and links it to the directory when one is given. Returns its row.
    int AddLine(std::string_view directory);
    // Makes room for this many more lines, as a merge of that many rows may add.
    void reserve(int lines);
    // Reads a line's keys again after its cells were written.
    void update(int row);
    // The merge wrote "ID" cells: the next free ID must be asked for again.
    void idsChanged() { m_nextId = -1; }
    // Tells the table of the lines added since the last call (changed flag,
    // OnLinesChanged once), as adding each would have.
    void flush();

private:
    // A hash of the four folded keys; 0 for a line without any key. Lines are
    // indexed by it and a hit is confirmed against the line's own cells, so
    // two keys of equal hash never pass for one another.
    using KeyHash = std::uint64_t;
    KeyHash rowHash(int row);
    // The hash part of the folder a "Directory" cell refers to (cached per ID).
    struct FolderPart {
        KeyHash hash;
        bool found;     // the ID names a folders line
        bool emptyPath; // no folder path (also when not found)
        std::string path;
    };
    const FolderPart& folder(std::string_view id) const;
    bool rowMatches(int row, std::string_view directory, std::string_view fileName,
                    std::string_view archive, std::string_view number) const;
    void insert(int row, KeyHash key);
    void erase(int row, KeyHash key);
    // A new directories line may give meaning to games lines that referred to
    // its ID before it existed.
    void directoryAdded(const std::string& id);
    void noteDangling(int row);
    // The first line empty apart from its ID, as adding a line reuses it; 0 when none.
    int firstEmptyLine();
    // Links row to the folder line of path as LinkDirectory does, remembering
    // the folder lines so that each link costs no scan of them.
    void link(int row, std::string_view path);

    TDatabaseGrid& m_games;
    TDatabaseGrid& m_directories;
    int m_dirCol, m_fileCol, m_archiveCol, m_numberCol, m_idCol, m_pathCol;
    // The key hash each row is indexed under (0: not indexed).
    std::vector<KeyHash> m_rowKeys;
    // Hash -> the first row holding it; the further rows of a hash held by
    // several, ascending, apart.
    std::unordered_map<KeyHash, int> m_first;
    std::unordered_map<KeyHash, std::vector<int>> m_more;
    // Folder ID -> its folder's hash part; emptied when folders change.
    // Looked up by the cell itself: the hash and the comparison fold letters.
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    mutable std::unordered_map<std::string, FolderPart, FoldedHash, FoldedEqual> m_folders;
    // Folded "Directory" cells that refer to no directories line -> their rows.
    std::unordered_map<std::string, std::vector<int>> m_dangling;
    int m_nextId = -1;
    // Lines empty apart from their ID (candidates; checked when used).
    std::set<int> m_emptyLines;
    // Folder path without trailing "/" -> the first folders line holding it.
    std::unordered_map<std::string, int> m_folderRows;
    bool m_foldersRead = false;
    // A folders line empty apart from its ID lies before the last: a new
    // folder takes it (through LinkDirectory).
    bool m_folderLineToReuse = false;
    int m_nextFolderId = -1;
    bool m_foldersAdded = false;
    bool m_linesAdded = false;
};

// Removes "N" and "U" from every games line's flags.
void ClearImportFlags(TDatabaseGrid& games);

// The first line matching the four keys (true), else a new line made for them
// (false, with the directory linked); line is its row either way.
bool FindImportLine(CatalogueDocument& document, const std::string& directory,
                    const std::string& fileName, const std::string& archive,
                    const std::string& number, int& line);

// Why a destination list cannot be merged: a key column ("Directory", "File
// name", "Archive", "#") named twice. Empty when it can.
std::string destinationListError(const std::string& destinations);

// Merges rows firstRow .. end into the games table of the document; destinations
// names the games column of each row field ("Directory" is resolved to a
// folders line, never written as a value; "ID" and the primary key are the
// catalogue's own and never written). The busy counter is raised meanwhile;
// the progress is stoppable and stopped tells whether it was stopped. Fields
// listed in kept (in row order) leave their cells as they are. A destination
// list with a key column twice, or a value longer than a cell holds, merges
// nothing and says why in the result's error (the line given is the row's
// index + 1: the text file's line for a tab import). Files are checked with
// the document's CheckLineFile when set, else in one listing per folder.
MergeResult MergeImportRows(CatalogueDocument& document, const std::vector<std::string>& rows,
                            int firstRow, const std::string& destinations, Progress& progress,
                            const std::vector<KeptValue>& kept = {});
