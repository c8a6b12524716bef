#include "importers/importmerge.h"

#include "catalogue/cataloguedocument.h"
#include "catalogue/flags.h"
#include "catalogue/lineoperations.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "engine/velmora.h"

#include <algorithm>

namespace {

const std::string kDirectory = "Directory";

// One key part: its folded text behind its length, so no text can pass for
// the boundary between two parts.
void AppendKeyPart(std::string& key, std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += upperCaseAscii(part);
}

std::string JoinKey(std::string_view directory, std::string_view fileName, std::string_view archive,
                    std::string_view number) {
    if (directory.empty() && fileName.empty() && archive.empty() && number.empty())
        return std::string();
    std::string key;
    key.reserve(directory.size() + fileName.size() + archive.size() + number.size() + 12);
    AppendKeyPart(key, directory);
    AppendKeyPart(key, fileName);
    AppendKeyPart(key, archive);
    AppendKeyPart(key, number);
    return key;
}

} // namespace

std::string MergeSummary(const MergeResult& result) {
    return std::to_string(result.added) + " new, " + std::to_string(result.updated) + " updated, " +
           std::to_string(result.unchanged) + " unchanged, " + std::to_string(result.locked) +
           " locked";
}

// ---- The line index ------------------------------------------------------------

ImportLineIndex::ImportLineIndex(TDatabaseGrid& games, TDatabaseGrid& directories)
    : m_games(games), m_directories(directories), m_dirCol(games.ColumnIndex(kDirectory)),
      m_fileCol(games.ColumnIndex("File name")), m_archiveCol(games.ColumnIndex("Archive")),
      m_numberCol(games.ColumnIndex("#")), m_idCol(games.ColumnIndex("ID")) {
    const int count = games.RecordCount();
    m_rowKeys.resize(static_cast<std::size_t>(count) + 1);
    m_first.reserve(static_cast<std::size_t>(count));
    for (int row = 1; row <= count; ++row) {
        std::string key = Key(row);
        if (!key.empty()) {
            Insert(row, key);
            m_rowKeys[static_cast<std::size_t>(row)] = std::move(key);
        }
        NoteDangling(row);
        if (games.IsRecordEmpty(row, true))
            m_emptyLines.insert(row);
    }
}

std::string ImportLineIndex::Key(int row) const {
    std::string directory;
    if (m_dirCol >= 0)
        m_directories.LookupColumnValue(m_games.Cell(m_dirCol, row), kDirectory, directory);
    return JoinKey(directory, m_games.Cell(m_fileCol, row), m_games.Cell(m_archiveCol, row),
                   m_games.Cell(m_numberCol, row));
}

void ImportLineIndex::NoteDangling(int row) {
    if (m_dirCol < 0)
        return;
    const std::string_view cell = m_games.Cell(m_dirCol, row);
    if (!cell.empty() && m_directories.FindRecordByKey(cell) == 0)
        m_dangling[upperCaseAscii(cell)].push_back(row);
}

int ImportLineIndex::Find(std::string_view directory, std::string_view fileName,
                          std::string_view archive, std::string_view number) const {
    const std::string key = JoinKey(directory, fileName, archive, number);
    if (key.empty())
        return 0;
    const auto it = m_first.find(key);
    return it == m_first.end() ? 0 : it->second;
}

void ImportLineIndex::Insert(int row, const std::string& key) {
    if (key.empty())
        return;
    const auto [first, inserted] = m_first.emplace(key, row);
    if (inserted)
        return;
    int later = row;
    if (row < first->second)
        std::swap(later, first->second);
    std::vector<int>& rows = m_more[key];
    rows.insert(std::lower_bound(rows.begin(), rows.end(), later), later);
}

void ImportLineIndex::Erase(int row, const std::string& key) {
    if (key.empty())
        return;
    const auto first = m_first.find(key);
    if (first == m_first.end())
        return;
    const auto more = m_more.find(key);
    if (first->second == row) {
        if (more == m_more.end()) {
            m_first.erase(first);
        } else {
            first->second = more->second.front();
            more->second.erase(more->second.begin());
            if (more->second.empty())
                m_more.erase(more);
        }
        return;
    }
    if (more == m_more.end())
        return;
    std::vector<int>& rows = more->second;
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at != rows.end() && *at == row)
        rows.erase(at);
    if (rows.empty())
        m_more.erase(more);
}

void ImportLineIndex::Update(int row) {
    if (row < 1)
        return;
    if (static_cast<std::size_t>(row) >= m_rowKeys.size())
        m_rowKeys.resize(static_cast<std::size_t>(row) + 1);
    if (m_games.IsRecordEmpty(row, true))
        m_emptyLines.insert(row);
    std::string key = Key(row);
    std::string& old = m_rowKeys[static_cast<std::size_t>(row)];
    if (key == old)
        return;
    Erase(row, old);
    Insert(row, key);
    old = std::move(key);
}

void ImportLineIndex::DirectoryAdded(const std::string& id) {
    const auto it = m_dangling.find(upperCaseAscii(id));
    if (it == m_dangling.end())
        return;
    const std::vector<int> rows = std::move(it->second);
    m_dangling.erase(it);
    for (const int row : rows)
        Update(row);
}

int ImportLineIndex::FirstEmptyLine() {
    while (!m_emptyLines.empty()) {
        const int row = *m_emptyLines.begin();
        if (row <= m_games.RecordCount() && m_games.IsRecordEmpty(row, true))
            return row;
        m_emptyLines.erase(m_emptyLines.begin());
    }
    return 0;
}

static std::string_view TrimmedPath(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

void ImportLineIndex::Link(int row, std::string_view path) {
    const int pathCol = m_directories.ColumnIndex(kDirectory);
    const int idCol = m_directories.ColumnIndex("ID");
    const int gamesCol = m_dirCol;
    if (pathCol < 0 || idCol < 0 || gamesCol < 0) {
        LinkDirectory(m_games, kDirectory, row, std::string(path), kDirectory, m_directories);
        return;
    }
    if (!m_foldersRead) {
        for (int r = m_directories.RecordCount(); r >= 1; --r)
            m_folderRows[std::string(TrimmedPath(m_directories.Cell(pathCol, r)))] = r;
        m_foldersRead = true;
    }
    const std::string trimmed(TrimmedPath(path));
    const auto found = m_folderRows.find(trimmed);
    if (found != m_folderRows.end() &&
        TrimmedPath(m_directories.Cell(pathCol, found->second)) == trimmed) {
        m_games.SetCell(gamesCol, row, std::string(m_directories.Cell(idCol, found->second)));
        m_games.SetHasChanged(true);
        return;
    }
    const int folders = m_directories.RecordCount();
    const bool wasEmpty = m_directories.IsTableEmpty();
    const std::string id =
        LinkDirectory(m_games, kDirectory, row, std::string(path), kDirectory, m_directories);
    const int folderRow = m_directories.FindRecordByKey(id);
    if (folderRow > 0)
        m_folderRows[trimmed] = folderRow;
    if (m_directories.RecordCount() != folders || wasEmpty)
        DirectoryAdded(id);
}

int ImportLineIndex::AddLine(std::string_view directory) {
    int row = m_games.RecordCount();
    if (!m_games.IsRecordEmpty(row, false)) {
        // As the line operation does, without asking the table for the next
        // free ID each time (that question reads every line) and without its
        // search for an empty line to reuse (the index knows them).
        const int keyCol = m_games.ColumnIndex(m_games.PrimaryKeyColumn());
        if (m_nextId < 0 || keyCol < 0 || m_games.FindRecordByKey(std::to_string(m_nextId)) != 0)
            m_nextId = m_games.NewId();
        const std::string id = std::to_string(m_nextId);
        const int empty = FirstEmptyLine();
        if (empty > 0 && m_idCol >= 0) {
            row = empty;
            m_games.SetCell(m_idCol, row, id);
            m_games.SetHasChanged(true);
            if (m_games.OnLinesChanged)
                m_games.OnLinesChanged(m_games);
        } else if (m_idCol >= 0) {
            m_games.AddRecordByColumns("ID", id, m_games.RecordCount() + 1);
            row = m_games.RecordCount();
        } else {
            m_games.AddRecordByColumns("ID", id);
            row = m_games.RecordCount();
        }
        if (keyCol >= 0)
            ++m_nextId;
    }
    if (!directory.empty())
        Link(row, directory);
    Update(row);
    return row;
}

// ---- Flags and the merge -----------------------------------------------------------

void ClearImportFlags(TDatabaseGrid& games) {
    const int col = games.ColumnIndex("Flags");
    if (col < 0)
        return;
    bool changed = false;
    for (int row = 1; row <= games.RecordCount(); ++row) {
        const std::string_view flags = games.Cell(col, row);
        if (flags.find('N') == std::string_view::npos && flags.find('U') == std::string_view::npos)
            continue;
        const std::string cleared = RemoveFlag(RemoveFlag(std::string(flags), 'N'), 'U');
        if (cleared != flags) {
            games.SetCell(col, row, cleared);
            changed = true;
        }
    }
    if (changed)
        games.SetHasChanged(true);
}

bool FindImportLine(CatalogueDocument& document, const std::string& directory,
                    const std::string& fileName, const std::string& archive,
                    const std::string& number, int& line) {
    ImportLineIndex index(document.DetectionTable(), document.DirectoriesTable());
    line = index.Find(directory, fileName, archive, number);
    if (line > 0)
        return true;
    line = index.AddLine(directory);
    return false;
}

MergeResult MergeImportRows(CatalogueDocument& document, const std::vector<std::string>& rows,
                            int firstRow, const std::string& destinations, Progress& progress) {
    MergeResult result;
    BusyScope busy(document);
    TDatabaseGrid& games = document.DetectionTable();
    ClearImportFlags(games);
    const int idCol = games.ColumnIndex("ID");
    if (idCol >= 0)
        games.SelectCell(idCol, games.Row());

    const int count = static_cast<int>(rows.size());
    ProgressScope scope(progress, count, kCalculatingImportCaption, true);

    const int flagsCol = games.ColumnIndex("Flags");
    auto position = [&](const char* name) {
        int index = 0;
        return FindField(destinations, name, index, false, '|') ? index : 0;
    };
    const int dirPos = position("Directory");
    const int filePos = position("File name");
    const int archivePos = position("Archive");
    const int numberPos = position("#");
    // The games column of each destination; -1 where nothing is written.
    const std::vector<std::string> names = splitFields(destinations, '|');
    std::vector<int> columns(names.size() + 1, -1);
    for (std::size_t j = 1; j <= names.size(); ++j)
        if (static_cast<int>(j) != dirPos && !names[j - 1].empty())
            columns[j] = games.ColumnIndex(names[j - 1]);

    ImportLineIndex index(games, document.DirectoriesTable());
    std::vector<std::string> fields;
    const std::string none;
    for (int i = std::max(firstRow, 0); i < count; ++i) {
        const std::string& text = rows[static_cast<std::size_t>(i)];
        if (!text.empty()) {
            fields = splitFields(text, '\t');
            auto field = [&](int j) -> const std::string& {
                return j >= 1 && j <= static_cast<int>(fields.size())
                           ? fields[static_cast<std::size_t>(j - 1)]
                           : none;
            };
            const std::string& directory = field(dirPos);
            int line = index.Find(directory, field(filePos), field(archivePos), field(numberPos));
            const bool found = line > 0;
            if (!found)
                line = index.AddLine(directory);
            if (flagsCol >= 0 && games.Cell(flagsCol, line).find('L') != std::string::npos) {
                ++result.locked;
            } else {
                bool changed = false;
                for (std::size_t j = 1; j < columns.size(); ++j) {
                    const int col = columns[j];
                    if (col < 0)
                        continue;
                    const std::string& value = field(static_cast<int>(j));
                    if (games.Cell(col, line) != value)
                        changed = true;
                    games.SetCell(col, line, value);
                    if (col == idCol)
                        index.IdsChanged();
                }
                games.SetHasChanged(true);
                index.Update(line);
                if (flagsCol >= 0) {
                    const std::string flags(games.Cell(flagsCol, line));
                    if (!found)
                        games.SetCell(flagsCol, line, AddFlag(flags, 'N'));
                    else if (changed)
                        games.SetCell(flagsCol, line, AddFlag(flags, 'U'));
                    SetLocationFlags(games, line,
                                     document.CheckLineFile ? document.CheckLineFile(games, line)
                                                            : kNoLocation);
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
        if (progress.Stopped()) {
            result.stopped = true;
            break;
        }
    }
    return result;
}
