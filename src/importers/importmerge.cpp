/*
 * Turns TAB-separated import rows into lines of the games grid, matching each row to a line by
 * folder, file name, archive and number. A hash index built once from the grid narrows each lookup
 * to a few candidate rows, whose cells are then compared. The merge checks the column list and
 * field lengths first, then for each row finds or adds a line, writes the differing cells,
 * re-indexes the line if its keys moved and sets its flags. The index holds references to both
 * grids, so cells written directly must be followed by update, and added lines are announced when
 * flush is called.
 */
#include "importers/importmerge.h"

#include "catalogue/cataloguedocument.h"
#include "catalogue/flags.h"
#include "catalogue/linefile.h"
#include "catalogue/lineoperations.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "engine/velmora.h"

#include <algorithm>
#include <cstdint>

namespace {

const std::string kDirectory = "Directory";

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Folds one key part into the hash: its length first, so that no text can
// pass for the boundary between two parts, then its ASCII-folded bytes.
std::uint64_t hashPart(std::uint64_t hash, std::string_view part) {
    // Example: the parts "ab","c" mix in the lengths 2 and 1, while "a","bc" mix in 1 and 2, so
    // equal joined text still takes different steps. The folding here must agree with
    // sameTextAscii: if two texts equal there hashed differently, find would miss a line that
    // matches.
    hash = (hash ^ part.size()) * kFnvPrime;
    for (const char c : part)
        hash = (hash ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * kFnvPrime;
    return hash;
}

// Spreads the bits (the hash tables take the low ones); never 0, which marks
// a line without a key.
std::uint64_t Finish(std::uint64_t hash) {
    // The multiplications only carry bits upwards, so the right shifts are what bring the
    // influence of the high bits down. Moving 0 to 1 can make two keys share a hash, which costs
    // one more cell comparison and no wrong match.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash == 0 ? 1 : hash;
}

// The folder part is hashed byte for byte: folder names on this system tell
// letter case apart, as folder linking does.
std::uint64_t hashExactPart(std::uint64_t hash, std::string_view part) {
    // The folder is the first part of each key hash, so this result can be kept per folder and
    // used as the starting value for the three parts that follow.
    hash = (hash ^ part.size()) * kFnvPrime;
    for (const char c : part)
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return hash;
}

// Must give the same value as ImportLineIndex::rowHash for equal keys: same part order, same
// folding, same treatment of a trailing slash and of four empty keys. Changing one without the
// other makes find miss existing lines, and the merge would add duplicates.
std::uint64_t importKeyHash(std::string_view directory, std::string_view fileName,
                            std::string_view archive, std::string_view number) {
    directory = folderWithoutSlash(directory);
    if (directory.empty() && fileName.empty() && archive.empty() && number.empty())
        return 0;
    std::uint64_t hash = hashExactPart(kFnvOffset, directory);
    hash = hashPart(hash, fileName);
    hash = hashPart(hash, archive);
    return Finish(hashPart(hash, number));
}

} // namespace

std::string mergeSummary(const MergeResult& result) {
    std::string text = std::to_string(result.added) + " new, " + std::to_string(result.updated) +
                       " updated, " + std::to_string(result.unchanged) + " unchanged, " +
                       std::to_string(result.locked) + " locked";
    if (result.skipped.empty())
        return text;
    constexpr std::size_t kNamed = 20;
    text += "; " + std::to_string(result.skipped.size()) + " skipped: ";
    // With 25 skipped rows, 20 are named and the text ends in " ... and 5 more"; with 20 or fewer
    // that ending is left out.
    const std::size_t named = std::min(result.skipped.size(), kNamed);
    for (std::size_t i = 0; i < named; ++i) {
        const SkippedRow& row = result.skipped[i];
        if (i > 0)
            text += ", ";
        text += row.name;
        if (!row.reason.empty())
            text += " (" + row.reason + ")";
    }
    if (named < result.skipped.size())
        text += " ... and " + std::to_string(result.skipped.size() - named) + " more";
    return text;
}

std::string joinedPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    // One "/" anywhere in the folder selects "/"; a folder without one, even a bare "games", gets
    // a backslash. An empty folder never gets here, so back() below has a character to read.
    const char separator = folder.find('/') != std::string::npos ? '/' : '\\';
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + separator + name;
}

// The stopped and error members of more are not carried over; a caller that combines several
// merges has to look at those itself.
void addMergeResult(MergeResult& into, const MergeResult& more) {
    into.added += more.added;
    into.updated += more.updated;
    into.unchanged += more.unchanged;
    into.locked += more.locked;
    into.skipped.insert(into.skipped.end(), more.skipped.begin(), more.skipped.end());
}

// ---- The line index ------------------------------------------------------------

ImportLineIndex::ImportLineIndex(TDatabaseGrid& games, TDatabaseGrid& directories)
    : m_games(games), m_directories(directories), m_dirCol(games.ColumnIndex(kDirectory)),
      m_fileCol(games.ColumnIndex("File name")), m_archiveCol(games.ColumnIndex("Archive")),
      m_numberCol(games.ColumnIndex("#")), m_idCol(games.ColumnIndex("ID")),
      m_pathCol(directories.ColumnIndex(kDirectory)) {
    // Rows count from 1, so the key vector has one slot more than there are rows and slot 0 stays
    // unused. Going through the rows in ascending order makes the first row of each hash land in
    // m_first directly, with later ones appended to m_more.
    const int count = games.RecordCount();
    m_rowKeys.resize(static_cast<std::size_t>(count) + 1);
    m_first.reserve(static_cast<std::size_t>(count));
    for (int row = 1; row <= count; ++row) {
        const KeyHash key = rowHash(row);
        if (key != 0) {
            insert(row, key);
            m_rowKeys[static_cast<std::size_t>(row)] = key;
        }
        noteDangling(row);
        if (games.IsRecordEmpty(row, true))
            m_emptyLines.insert(row);
    }
}

std::size_t ImportLineIndex::FoldedHash::operator()(std::string_view text) const {
    // Equal texts under FoldedEqual must hash equally here, so both ignore ASCII letter case.
    // Taking a string_view lets a grid cell be looked up without building a std::string.
    return static_cast<std::size_t>(Finish(hashPart(kFnvOffset, text)));
}

bool ImportLineIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return sameTextAscii(a, b);
}

const ImportLineIndex::FolderPart& ImportLineIndex::folder(std::string_view id) const {
    // Failed lookups are cached too, so m_folders must be cleared when a folders line is added, or
    // its ID would go on counting as unknown. The returned reference survives later insertions,
    // since unordered_map does not move its elements, but not that clearing.
    const auto cached = m_folders.find(id);
    if (cached != m_folders.end())
        return cached->second;
    const bool found = !id.empty() && m_directories.findRecordByKey(id) != 0;
    const std::string_view path = folderWithoutSlash(m_directories.lookupView(id, m_pathCol));
    return m_folders
        .emplace(std::string(id), FolderPart{hashExactPart(kFnvOffset, path), found, path.empty(),
                                             std::string(path)})
        .first->second;
}

ImportLineIndex::KeyHash ImportLineIndex::rowHash(int row) {
    const std::string_view fileName = m_games.cell(m_fileCol, row);
    const std::string_view archive = m_games.cell(m_archiveCol, row);
    const std::string_view number = m_games.cell(m_numberCol, row);
    const std::string_view id = m_games.cell(m_dirCol, row);
    // An ID that names no folders line, or one with a blank path, counts as no folder at all. A
    // line with such an ID and the file "a.zip" is therefore found by an empty directory plus
    // "a.zip".
    const bool noFolder = id.empty() || m_dirCol < 0 || folder(id).emptyPath;
    if (noFolder && fileName.empty() && archive.empty() && number.empty())
        return 0;
    // Hashing an empty folder still performs the length step, just as importKeyHash does for an
    // empty directory; starting from the bare offset would give a different value.
    std::uint64_t hash = noFolder ? hashExactPart(kFnvOffset, std::string_view()) : folder(id).hash;
    hash = hashPart(hash, fileName);
    hash = hashPart(hash, archive);
    return Finish(hashPart(hash, number));
}

bool ImportLineIndex::rowMatches(int row, std::string_view directory, std::string_view fileName,
                                 std::string_view archive, std::string_view number) const {
    // The three texts are compared without letter case and the folder exactly, in line with how
    // the hash was made. Without a "Directory" column a line's folder is taken as empty, so it
    // matches only a search without a directory.
    return sameTextAscii(m_games.cell(m_fileCol, row), fileName) &&
           sameTextAscii(m_games.cell(m_archiveCol, row), archive) &&
           sameTextAscii(m_games.cell(m_numberCol, row), number) &&
           (m_dirCol < 0 ? std::string_view()
                         : std::string_view(folder(m_games.cell(m_dirCol, row)).path)) ==
               folderWithoutSlash(directory);
}

void ImportLineIndex::noteDangling(int row) {
    if (m_dirCol < 0)
        return;
    const std::string_view cell = m_games.cell(m_dirCol, row);
    // Stored under the upper-cased ID so that directoryAdded finds it whatever case the cell uses.
    // An empty cell refers to nothing and is not recorded.
    if (!cell.empty() && !folder(cell).found)
        m_dangling[upperCaseAscii(cell)].push_back(row);
}

int ImportLineIndex::find(std::string_view directory, std::string_view fileName,
                          std::string_view archive, std::string_view number) const {
    const KeyHash key = importKeyHash(directory, fileName, archive, number);
    if (key == 0)
        return 0;
    const auto first = m_first.find(key);
    if (first == m_first.end())
        return 0;
    // m_first holds the lowest row of a hash and m_more the others in ascending order, so the
    // first row that passes the comparison is also the first matching line of the table.
    if (rowMatches(first->second, directory, fileName, archive, number))
        return first->second;
    // Another key of the same hash: the further rows, in order.
    const auto more = m_more.find(key);
    if (more != m_more.end())
        for (const int row : more->second)
            if (rowMatches(row, directory, fileName, archive, number))
                return row;
    return 0;
}

void ImportLineIndex::insert(int row, KeyHash key) {
    if (key == 0)
        return;
    // The row must not be indexed under this key already, since duplicates are not detected;
    // update removes the old entry first. Example: adding row 5, then 3, then 4 under one hash
    // leaves 3 in m_first and {4, 5} in m_more.
    const auto [first, inserted] = m_first.emplace(key, row);
    if (inserted)
        return;
    int later = row;
    if (row < first->second)
        std::swap(later, first->second);
    std::vector<int>& rows = m_more[key];
    rows.insert(std::lower_bound(rows.begin(), rows.end(), later), later);
}

void ImportLineIndex::erase(int row, KeyHash key) {
    if (key == 0)
        return;
    const auto first = m_first.find(key);
    if (first == m_first.end())
        return;
    const auto more = m_more.find(key);
    // When the first row leaves, the lowest of the further rows takes its place, so m_first keeps
    // the lowest. With 3 in m_first and {4, 5} in m_more, erasing 3 leaves 4 and {5}.
    if (first->second == row) {
        if (more == m_more.end()) {
            m_first.erase(first);
        } else {
            first->second = more->second.front();
            more->second.erase(more->second.begin());
            // An emptied list is removed at once, because the code above calls front() on any list
            // it finds.
            if (more->second.empty())
                m_more.erase(more);
        }
        return;
    }
    if (more == m_more.end())
        return;
    std::vector<int>& rows = more->second;
    // The binary search depends on the ascending order that insert keeps. A row that is not listed
    // is ignored.
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at != rows.end() && *at == row)
        rows.erase(at);
    if (rows.empty())
        m_more.erase(more);
}

void ImportLineIndex::reserve(int lines) {
    if (lines <= 0)
        return;
    // Only capacity grows; no row is indexed yet. The count may be zero or negative when a merge
    // starts at or past the last row, which the check above absorbs.
    const std::size_t total = m_rowKeys.size() + static_cast<std::size_t>(lines);
    m_rowKeys.reserve(total);
    m_first.reserve(total);
}

void ImportLineIndex::update(int row) {
    if (row < 1)
        return;
    // Lines added since the index was built have no slot yet. The new slots hold 0, so the first
    // update of such a row has nothing to erase.
    if (static_cast<std::size_t>(row) >= m_rowKeys.size())
        m_rowKeys.resize(static_cast<std::size_t>(row) + 1);
    if (m_games.IsRecordEmpty(row, true))
        m_emptyLines.insert(row);
    // The row's cells may already be overwritten, so the old hash cannot be worked out again;
    // m_rowKeys remembers it so that the right entry is removed. Equal hashes need no change, as a
    // hit is compared with the current cells anyway.
    const KeyHash key = rowHash(row);
    KeyHash& old = m_rowKeys[static_cast<std::size_t>(row)];
    if (key == old)
        return;
    erase(row, old);
    insert(row, key);
    old = key;
}

void ImportLineIndex::directoryAdded(const std::string& id) {
    const auto it = m_dangling.find(upperCaseAscii(id));
    if (it == m_dangling.end())
        return;
    // The list is moved out before its map entry is erased, which would otherwise destroy the rows
    // being walked. The folder cache has to be emptied before this method runs, or update would
    // hash the rows with the old "not found" answer.
    const std::vector<int> rows = std::move(it->second);
    m_dangling.erase(it);
    for (const int row : rows)
        update(row);
}

int ImportLineIndex::firstEmptyLine() {
    while (!m_emptyLines.empty()) {
        const int row = *m_emptyLines.begin();
        // Candidates are checked only here, since filling a line does not remove it from the set.
        // A stale one is dropped for good, while the row returned stays listed until a later call
        // finds it filled. The row number is tested first because the table may have become
        // shorter.
        if (row <= m_games.RecordCount() && m_games.IsRecordEmpty(row, true))
            return row;
        m_emptyLines.erase(m_emptyLines.begin());
    }
    return 0;
}

void ImportLineIndex::link(int row, std::string_view path) {
    const int pathCol = m_directories.ColumnIndex(kDirectory);
    const int idCol = m_directories.ColumnIndex("ID");
    const int gamesCol = m_dirCol;
    // The path map needs all three columns; without them each link is left to LinkDirectory and
    // none of the state below is touched.
    if (pathCol < 0 || idCol < 0 || gamesCol < 0) {
        LinkDirectory(m_games, kDirectory, row, std::string(path), kDirectory, m_directories);
        return;
    }
    if (!m_foldersRead) {
        // Going from the last line to the first lets an earlier line overwrite a later one with
        // the same path: with rows 2 and 6 equal, row 2 remains. The last line is left out of the
        // reuse test because its emptiness is checked afresh each time a folder is added.
        for (int r = m_directories.RecordCount(); r >= 1; --r) {
            m_folderRows[std::string(folderWithoutSlash(m_directories.cell(pathCol, r)))] = r;
            if (r < m_directories.RecordCount() && m_directories.IsRecordEmpty(r, true))
                m_folderLineToReuse = true;
        }
        m_foldersRead = true;
    }
    const std::string trimmed(folderWithoutSlash(path));
    const auto found = m_folderRows.find(trimmed);
    // A remembered row is used only if its cell still holds this path, so a folders line changed
    // elsewhere since the map was read is not linked by mistake.
    if (found != m_folderRows.end() &&
        folderWithoutSlash(m_directories.cell(pathCol, found->second)) == trimmed) {
        m_games.setCell(gamesCol, row, std::string(m_directories.cell(idCol, found->second)));
        m_games.setHasChanged(true);
        return;
    }
    // Both values are taken before the table changes, to tell afterwards whether a line was
    // gained. An empty table needs its own test, since its blank line can be filled without the
    // count rising.
    const int folders = m_directories.RecordCount();
    const bool wasEmpty = m_directories.IsTableEmpty();
    std::string id;
    if (!m_folderLineToReuse && !m_directories.IsRecordEmpty(folders, true)) {
        // A new folders line at the end, as LinkDirectory adds one, without its
        // scan of every folders line (the index knows them all) and without
        // asking the table for the next free ID each time (that reads every
        // line): the IDs after the largest are free.
        if (m_nextFolderId < 0)
            m_nextFolderId = m_directories.NewId();
        // NewId is asked once and then counted up: if it answers 8, the next folders get 8, 9, 10.
        id = std::to_string(m_nextFolderId++);
        const int folderRow = m_directories.NewRecord(folders + 1);
        m_directories.setCell(idCol, folderRow, id);
        m_directories.setCell(pathCol, folderRow, trimmed);
        m_directories.setHasChanged(true);
        m_foldersAdded = true;
        m_games.setCell(gamesCol, row, id);
        m_games.setHasChanged(true);
    } else {
        id = LinkDirectory(m_games, kDirectory, row, std::string(path), kDirectory, m_directories);
        // LinkDirectory may have used an ID of its own choosing, so the running number is given up
        // and asked for again at the next new folder.
        m_nextFolderId = -1;
    }
    // The folders table changed: what an ID stands for is read again.
    m_folders.clear();
    // Both branches leave only the ID in common, so the row is looked up by it before being
    // remembered. The cache was emptied just above because directoryAdded hashes lines again and
    // must see the new folder.
    const int folderRow = m_directories.findRecordByKey(id);
    if (folderRow > 0)
        m_folderRows[trimmed] = folderRow;
    if (m_directories.RecordCount() != folders || wasEmpty)
        directoryAdded(id);
}

int ImportLineIndex::AddLine(std::string_view directory) {
    int row = m_games.RecordCount();
    // A last line that is empty even with its ID counted is used in place, rather than adding
    // another after it.
    if (!m_games.IsRecordEmpty(row, false)) {
        // As the line operation does, without asking the table for the next
        // free ID each time (that question reads every line) and without its
        // search for an empty line to reuse (the index knows them).
        // The table's next ID is one above the largest, so the IDs this index
        // hands out after it are free unless someone else wrote IDs meanwhile.
        const int keyCol = m_games.ColumnIndex(m_games.PrimaryKeyColumn());
        // When the primary key is a column other than "ID", the number is also tested against that
        // key before use. Without a key column no running number can be relied on, so the table is
        // asked for each line.
        if (m_nextId < 0 || keyCol < 0 ||
            (keyCol != m_idCol && m_games.findRecordByKey(std::to_string(m_nextId)) != 0))
            m_nextId = m_games.NewId();
        const std::string id = std::to_string(m_nextId);
        const int empty = firstEmptyLine();
        // A line that holds nothing but its ID is filled before the table grows, and its ID is
        // replaced by the new one.
        if (empty > 0 && m_idCol >= 0) {
            row = empty;
            m_games.setCell(m_idCol, row, id);
            m_linesAdded = true;
        } else if (m_idCol >= 0) {
            // The table hears of its new lines once, in Flush.
            row = m_games.NewRecord(m_games.RecordCount() + 1);
            m_games.setCell(m_idCol, row, id);
            m_linesAdded = true;
        } else {
            m_games.AddRecordByColumns("ID", id);
            row = m_games.RecordCount();
        }
        if (keyCol >= 0)
            ++m_nextId;
    }
    // Linking comes before update so that the folder is part of the hash. File name, archive and
    // number are not written yet, so the line is indexed by its folder alone until the caller
    // writes them and calls update again.
    if (!directory.empty())
        link(row, directory);
    update(row);
    return row;
}

void ImportLineIndex::flush() {
    // Each mark is cleared before its handler runs, so a flush called from within the handler does
    // not announce the same lines twice. Folders are announced before the games lines that refer
    // to them.
    if (m_foldersAdded) {
        m_foldersAdded = false;
        if (m_directories.OnLinesChanged)
            m_directories.OnLinesChanged(m_directories);
    }
    if (!m_linesAdded)
        return;
    m_linesAdded = false;
    m_games.setHasChanged(true);
    if (m_games.OnLinesChanged)
        m_games.OnLinesChanged(m_games);
}

// ---- Flags and the merge -----------------------------------------------------------

void ClearImportFlags(TDatabaseGrid& games) {
    const int col = games.ColumnIndex("Flags");
    if (col < 0)
        return;
    bool changed = false;
    for (int row = 1; row <= games.RecordCount(); ++row) {
        const std::string_view flags = games.cell(col, row);
        // This test works on the cell's view, so lines with neither letter cost no string copies.
        if (flags.find('N') == std::string_view::npos && flags.find('U') == std::string_view::npos)
            continue;
        const std::string cleared = RemoveFlag(RemoveFlag(std::string(flags), 'N'), 'U');
        if (cleared != flags) {
            games.setCell(col, row, cleared);
            changed = true;
        }
    }
    if (changed)
        games.setHasChanged(true);
}

bool FindImportLine(CatalogueDocument& document, const std::string& directory,
                    const std::string& fileName, const std::string& archive,
                    const std::string& number, int& line) {
    // The index is built from the whole table at each call, which suits a single lookup; many rows
    // should share one index, as MergeImportRows does.
    ImportLineIndex index(document.DetectionTable(), document.DirectoriesTable());
    line = index.find(directory, fileName, archive, number);
    if (line > 0)
        return true;
    // Only the folder is linked on the new line. File name, archive and number are used for the
    // search but not written here.
    line = index.AddLine(directory);
    index.flush();
    return false;
}

std::string destinationListError(const std::string& destinations) {
    const std::vector<std::string> names = splitFields(destinations, '|');
    for (const char* key : {"Directory", "File name", "Archive", "#"}) {
        std::vector<std::size_t> places;
        for (std::size_t j = 0; j < names.size(); ++j)
            if (sameTextAscii(names[j], key))
                places.push_back(j + 1);
        // "File name|Archive|file name" reports columns 1 and 3; further repeats are not listed.
        // Other columns may be named twice, and the merge then writes them in list order, so the
        // last one stays.
        if (places.size() > 1)
            return "import columns " + std::to_string(places[0]) + " and " +
                   std::to_string(places[1]) + " both go to \"" + key +
                   "\": a line's key column takes one import column";
    }
    return {};
}

// Runs in two phases: first the columns are resolved and every row is checked without touching the
// catalogue, then the rows are merged one at a time. Rows see the effect of earlier ones, so two
// rows with the same keys end up on one line.
MergeResult MergeImportRows(CatalogueDocument& document, const std::vector<std::string>& rows,
                            int firstRow, const std::string& destinations, Progress& progress,
                            const std::vector<KeptValue>& kept) {
    MergeResult result;
    TDatabaseGrid& games = document.DetectionTable();
    const int count = static_cast<int>(rows.size());
    // Positions count from 1, and 0 means the list lacks that column; the field reader below
    // answers 0 with an empty text.
    auto position = [&](const char* name) {
        int index = 0;
        return FindField(destinations, name, index, false, '|') ? index : 0;
    };
    const int dirPos = position("Directory");
    const int filePos = position("File name");
    const int archivePos = position("Archive");
    const int numberPos = position("#");
    const int idCol = games.ColumnIndex("ID");
    const int keyCol = games.ColumnIndex(games.PrimaryKeyColumn());
    // The games column of each destination; -1 where nothing is written. The
    // line's "ID" is the catalogue's own: a new line gets a new one, and an
    // import never writes it.
    const std::vector<std::string> names = splitFields(destinations, '|');
    // Indexed by field number from 1, so slot 0 is unused. "Directory" keeps -1 because its cell
    // holds a folder ID, which link fills in, and not the path from the row.
    std::vector<int> columns(names.size() + 1, -1);
    for (std::size_t j = 1; j <= names.size(); ++j)
        if (static_cast<int>(j) != dirPos && !names[j - 1].empty()) {
            const int col = games.ColumnIndex(names[j - 1]);
            if (col != idCol && col != keyCol)
                columns[j] = col;
        }

    // What cannot be merged whole is refused before anything changes.
    result.error = destinationListError(destinations);
    for (int i = std::max(firstRow, 0); i < count && result.error.empty(); ++i) {
        const std::string& text = rows[static_cast<std::size_t>(i)];
        // A row no longer than one cell cannot contain a field that is too long, so most of the
        // splitting is saved.
        if (text.size() <= TDatabaseGrid::kMaxCellBytes)
            continue;
        std::size_t from = 0;
        for (std::size_t j = 1;; ++j) {
            const std::size_t tab = text.find('\t', from);
            const std::size_t length = (tab == std::string::npos ? text.size() : tab) - from;
            // Length matters only for a field that is written or names the folder; an ignored
            // column may be longer. The same condition keeps names[j - 1] within the list when a
            // row has more fields than destinations.
            if (length > TDatabaseGrid::kMaxCellBytes &&
                ((j < columns.size() && columns[j] >= 0) || static_cast<int>(j) == dirPos)) {
                result.error = overlongCellText(i + 1, names[j - 1], length);
                break;
            }
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
    }
    // Returning here leaves the flags of the previous merge in place, as they are cleared only
    // once this one is sure to run.
    if (!result.error.empty())
        return result;

    BusyScope busy(document);
    ClearImportFlags(games);
    if (idCol >= 0)
        games.SelectCell(idCol, games.Row());

    ProgressScope scope(progress, count, kCalculatingImportCaption, true);

    const int flagsCol = games.ColumnIndex("Flags");
    ImportLineIndex index(games, document.DirectoriesTable());
    index.reserve(count - std::max(firstRow, 0));
    const int fileCol = games.ColumnIndex("File name");
    const int archiveCol = games.ColumnIndex("Archive");
    const int numberCol = games.ColumnIndex("#");
    // Files are looked for in one listing per folder for the whole merge.
    FolderListings listings;
    // The row's fields as views into it: no copies per row.
    std::vector<std::string_view> fields;
    auto nextKept = kept.begin();
    bool written = false;
    for (int i = std::max(firstRow, 0); i < count; ++i) {
        const std::string& text = rows[static_cast<std::size_t>(i)];
        // Relies on kept being sorted by row: the iterator only moves forward, so the list is
        // walked once in the whole merge. Entries for empty rows are passed over here too.
        while (nextKept != kept.end() && nextKept->row < i)
            ++nextKept;
        if (!text.empty()) {
            fields.clear();
            for (std::size_t from = 0;;) {
                const std::size_t tab = text.find('\t', from);
                // "a<TAB><TAB>b" gives "a", an empty field and "b". The views point into the row's
                // own text, which stays unchanged during the merge.
                fields.emplace_back(text.data() + from,
                                    (tab == std::string::npos ? text.size() : tab) - from);
                if (tab == std::string::npos)
                    break;
                from = tab + 1;
            }
            // A row with fewer fields than destinations reads as empty for the rest, and those
            // empty values are written over the line's cells unless they are listed in kept.
            auto field = [&](int j) -> std::string_view {
                return j >= 1 && j <= static_cast<int>(fields.size())
                           ? fields[static_cast<std::size_t>(j - 1)]
                           : std::string_view();
            };
            auto isKept = [&](int j) {
                for (auto it = nextKept; it != kept.end() && it->row == i; ++it)
                    if (it->field == j)
                        return true;
                return false;
            };
            const std::string_view directory = field(dirPos);
            int line = index.find(directory, field(filePos), field(archivePos), field(numberPos));
            const bool found = line > 0;
            if (!found)
                line = index.AddLine(directory);
            if (flagsCol >= 0 && games.cell(flagsCol, line).find('L') != std::string::npos) {
                ++result.locked;
            } else {
                bool changed = false;
                // Whether the line's key may have changed (a new line always).
                bool keyChanged = !found;
                for (std::size_t j = 1; j < columns.size(); ++j) {
                    const int col = columns[j];
                    if (col < 0)
                        continue;
                    const std::string_view value = field(static_cast<int>(j));
                    const std::string_view cell = games.cell(col, line);
                    // A byte-equal value leaves the cell as it is, and so does
                    // a value the importer could not read.
                    if (cell == value || isKept(static_cast<int>(j)))
                        continue;
                    changed = true;
                    // A change of letter case alone leaves the hash as it was, so the line is not
                    // indexed again. The comparison must come before setCell, because cell is a
                    // view of the old content.
                    if ((col == fileCol || col == archiveCol || col == numberCol) &&
                        !sameTextAscii(cell, value))
                        keyChanged = true;
                    games.setCell(col, line, value);
                }
                written = true;
                // Must happen before the next row is searched, or a repeated row would not find
                // this line and would add a second one.
                if (keyChanged)
                    index.update(line);
                if (flagsCol >= 0) {
                    // The file is checked first, so that the flags cell is
                    // written once: "N" or "U" and the file's location together.
                    const int code = document.CheckLineFile ? document.CheckLineFile(games, line)
                                                            : listings.check(games, line);
                    std::string flags(games.cell(flagsCol, line));
                    if (!found)
                        flags = AddFlag(flags, 'N');
                    else if (changed)
                        flags = AddFlag(flags, 'U');
                    flags = locationFlags(flags, code);
                    // Comparing first avoids writing the cell when the letters come out the same,
                    // as for an unchanged line whose file location has not changed.
                    if (games.cell(flagsCol, line) != flags)
                        games.setCell(flagsCol, line, flags);
                }
                if (!found)
                    ++result.added;
                else if (changed)
                    ++result.updated;
                else
                    ++result.unchanged;
            }
        }
        progress.SetPosition(i + 1);
        // The stop is tested after a row is complete, so no line is left half written. Lines
        // merged so far remain, and leaving the loop by break still reaches the flush that
        // announces them.
        if (progress.Stopped()) {
            result.stopped = true;
            break;
        }
    }
    index.flush();
    if (written)
        games.setHasChanged(true);
    return result;
}
