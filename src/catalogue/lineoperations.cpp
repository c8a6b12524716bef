#include "catalogue/lineoperations.h"

#include "catalogue/flags.h"
#include "engine/asciitext.h"
#include "engine/databasegrid.h"
#include "engine/paths.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

int AddLine(TDatabaseGrid& table) {
    int row = table.RecordCount();
    if (!table.IsRecordEmpty(row, false)) {
        const std::string id = std::to_string(table.NewId());
        table.AddRecordByColumns("ID", id);
        // The table may have reused an empty record anywhere: find the one filled.
        row = table.ColumnIndex("ID") >= 0 ? table.findRecordByKey(id) : table.RecordCount();
        if (row == 0)
            row = table.RecordCount();
    }
    table.SelectCell(table.Col(), row);
    return table.Row();
}

int InsertLine(TDatabaseGrid& table) {
    const int row = std::clamp(table.Row(), 1, table.RecordCount());
    table.AddRecordByColumns("ID", std::to_string(table.NewId()), row);
    table.SelectCell(table.Col(), row);
    return table.Row();
}

std::string deleteQuestion(const TDatabaseGrid& table) {
    return std::string("Do you really want to delete ") +
           (table.MarkedIds().empty() ? "the current row" : "all marked lines") + "?";
}

std::vector<int> markedRows(const TDatabaseGrid& table) {
    std::vector<int> rows;
    if (table.MarkedIds().empty())
        return rows;
    for (int row = 1; row <= table.RecordCount(); ++row)
        if (table.IsMarked(row))
            rows.push_back(row);
    return rows;
}

bool DeleteLines(TDatabaseGrid& table, UserInterface& ui) {
    if (table.ReadOnlyDatabase())
        return false;
    if (ui.ask(deleteQuestion(table), true) != Answer::Yes)
        return false;
    if (table.MarkedIds().empty()) {
        table.DeleteRecord(table.Row());
    } else {
        table.deleteRecords(markedRows(table));
        table.setMarkedIds(std::string());
    }
    return true;
}

std::string LinkDirectory(TDatabaseGrid& games, const std::string& gamesColumn, int row,
                          const std::string& path, const std::string& directoriesColumn,
                          TDatabaseGrid& directories) {
    std::string id;
    const int pathCol = directories.ColumnIndex(directoriesColumn);
    const int idCol = directories.ColumnIndex("ID");
    if (pathCol >= 0 && idCol >= 0) {
        // Folder names on this system are case-sensitive: the same path only.
        int found = 0;
        for (int r = 1; r <= directories.RecordCount() && found == 0; ++r)
            if (folderWithoutSlash(directories.cell(pathCol, r)) == folderWithoutSlash(path))
                found = r;
        if (found == 0) {
            // A new folders line holds the folder in the one form every writer uses.
            found = AddLine(directories);
            directories.setCell(pathCol, found, std::string(folderWithoutSlash(path)));
            directories.setHasChanged(true);
        }
        id = directories.cell(idCol, found);
    }
    const int col = games.ColumnIndex(gamesColumn);
    if (col >= 0) {
        games.setCell(col, row, id);
        games.setHasChanged(true);
    }
    return id;
}

OpenDialogSetup gameFileDialogSetup(TDatabaseGrid& games, int row) {
    const std::string folder(games.displayText(games.ColumnIndex("Directory"), row));
    const std::string archive(games.cell(games.ColumnIndex("Archive"), row));
    const std::string archiveName = archive.substr(0, archive.find('\\'));
    const std::string current = pathInFolder(
        folder,
        !archiveName.empty() && QFileInfo::exists(pathString(pathInFolder(folder, archiveName)))
            ? archiveName
            : std::string(games.cell(games.ColumnIndex("File name"), row)));
    const std::uint16_t flags =
        kFilterAllSupported | kCategoryArchive | kCategorySpectrum | kFilterAllFiles;
    return PrepareOpenDialog(current, FormatIndexOf(current), flags, FormatSet());
}

bool detailFileDialogSetup(TDatabaseGrid& games, int col, int row, OpenDialogSetup& setup) {
    struct Detail {
        const char* column;
        std::initializer_list<int> formats;
        int preferred;
    };
    static const Detail details[] = {
        {"Inlay card", {13, 33, 34, 35, 36, 57}, 35},
        {"Extra screen", {11}, 11},
        {"Extra info", {14}, 14},
        {"Pokes", {15}, 15},
    };
    const std::string& column = games.columnName(col);
    for (const Detail& detail : details) {
        if (!sameTextAscii(column, detail.column))
            continue;
        FormatSet set;
        for (const int format : detail.formats)
            set.set(static_cast<std::size_t>(format));
        // A file named without a folder lies in the line's folder, and so
        // does the dialog start without a file.
        const std::string folder(games.displayText(games.ColumnIndex("Directory"), row));
        const std::string cell(games.cell(col, row));
        const std::string current = !cell.empty() && cell.front() == '/'
                                        ? cell
                                        : pathInFolder(folder, cell.empty() ? "" : cell);
        const int format = FormatIndexOf(current);
        setup = PrepareOpenDialog(
            current, set.test(static_cast<std::size_t>(format)) ? format : detail.preferred,
            kFilterAllFiles, set);
        return true;
    }
    return false;
}

bool setGameFile(TDatabaseGrid& games, TDatabaseGrid& directories, int row, const std::string& path,
                 const MemberChooser& chooseMember) {
    const QFileInfo chosen(pathString(path));
    if (!chosen.exists())
        return false;
    // Folders are written without a trailing "/", as scans and imports write them.
    const std::string chosenFolder = pathBytes(chosen.absolutePath());
    const std::string name = pathBytes(chosen.fileName());

    std::string fileName = name;
    std::string archiveCell;
    // Whatever the archive reader can read opens the member choice.
    if (isReadableArchive(name)) {
        const std::string member =
            ChooseMember(pathBytes(chosen.absoluteFilePath()),
                         MaskList(FormatSet(), kCategorySpectrum), chooseMember);
        if (member.empty())
            return false;
        fileName = member;
        archiveCell = name + "\\";
    }
    LinkDirectory(games, "Directory", row, chosenFolder, "Directory", directories);
    games.setCell(games.ColumnIndex("File name"), row, fileName);
    games.setCell(games.ColumnIndex("Archive"), row, archiveCell);
    SetLock(games, row, true);
    SetLocationFlags(games, row, kFilePresent);
    return true;
}

void setDirectoryPath(TDatabaseGrid& directories, int row, const std::string& folder) {
    directories.editCell(directories.ColumnIndex("Directory"), row,
                         std::string(folderWithoutSlash(folder)));
}

void SetLock(TDatabaseGrid& games, int row, bool on) {
    const int col = games.ColumnIndex("Flags");
    if (col < 0 || row < 1 || row > games.RecordCount())
        return;
    const std::string flags(games.cell(col, row));
    games.setCell(col, row, on ? AddFlag(flags, 'L') : RemoveFlag(flags, 'L'));
    games.setHasChanged(true);
}

bool IsLocked(const TDatabaseGrid& games, int row) {
    const int col = games.ColumnIndex("Flags");
    return col >= 0 && games.cell(col, row).find('L') != std::string::npos;
}

void ToggleMark(TDatabaseGrid& table) {
    if (table.IsMarked(table.Row()))
        table.UnmarkRecord(table.Row());
    else
        table.MarkRecord(table.Row());
}

void MarkRange(TDatabaseGrid& table, int from, int to) {
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 1);
    to = std::min(to, table.RecordCount());
    std::vector<int> rows;
    for (int row = from; row <= to; ++row)
        rows.push_back(row);
    table.setMarkedRows(rows);
}

void SetAllMarks(TDatabaseGrid& table, bool on) {
    if (on)
        MarkRange(table, 1, table.RecordCount());
    else
        table.setMarkedIds(std::string());
}

std::vector<int> referencedRows(const TDatabaseGrid& table, const TDatabaseGrid& referencing,
                                const std::string& column) {
    std::vector<int> rows;
    const int idCol = table.ColumnIndex("ID");
    const int refCol = referencing.ColumnIndex(column);
    if (idCol < 0 || refCol < 0)
        return rows;
    std::unordered_set<std::string_view> used;
    used.reserve(static_cast<std::size_t>(referencing.RecordCount()));
    for (int row = 1; row <= referencing.RecordCount(); ++row)
        used.insert(referencing.cell(refCol, row));
    for (int row = 1; row <= table.RecordCount(); ++row)
        if (used.count(table.cell(idCol, row)) > 0)
            rows.push_back(row);
    return rows;
}

int MarkReferenced(TDatabaseGrid& table, const TDatabaseGrid& referencing,
                   const std::string& column, Progress& progress) {
    table.setMarkedIds(std::string());
    if (table.ColumnIndex("ID") < 0 || referencing.ColumnIndex(column) < 0)
        return 0;
    std::vector<int> rows;
    {
        ProgressScope scope(progress, table.RecordCount(), kCheckingReferencesCaption, false);
        rows = referencedRows(table, referencing, column);
        // The check itself is one pass; the display follows it per record.
        for (int row = 1; row <= table.RecordCount(); ++row)
            progress.SetPosition(row);
    }
    table.setMarkedRows(rows);
    return static_cast<int>(rows.size());
}

void SortByCurrentColumn(TDatabaseGrid& table, bool descending) {
    table.setSortColumns(table.headerText(table.Col()));
    table.Sort(descending);
}

std::string StatusText(const TDatabaseGrid& table, const std::string& noun) {
    return std::to_string(table.RecordCount()) + " total lines; " +
           std::to_string(table.markedCount()) + " " + noun + " marked";
}

std::string searchValues(const std::vector<std::string>& cells) {
    std::string values;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            values += '|';
        for (const char c : cells[i])
            if (c != '|')
                values += c;
    }
    return values;
}

void searchLines(TDatabaseGrid& table, const std::vector<std::string>& cells, bool allMustMatch,
                 bool wildcard) {
    table.MarkMatching(searchValues(cells), table.DatabaseColumns(), allMustMatch, true, true,
                       wildcard);
}
