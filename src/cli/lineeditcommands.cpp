// shelvio-cli add, delete, lock, unlock and folders: the window's line commands
// for scripts. Each reads the catalogue, changes it through the same line
// operations as the window and saves it (the old file becomes the ".bak").
// An ID that does not exist fails the whole command: nothing is changed then.

#include "catalogue/cataloguedocument.h"
#include "catalogue/lineoperations.h"
#include "cli/commands.h"
#include "cli/textprogress.h"
#include "engine/databasegrid.h"
#include "engine/paths.h"

namespace cli {
namespace {

// Adds, deletes, locks and lists catalogue lines by ID. Each command fills a LineArguments through
// parseLineArguments, opens the document and picks its table. Those that take IDs turn all of them
// into rows with rowsOf and stop at missingIds before the first change, so a command applies to
// every ID or to none. Changes stay in memory until saveDocument, and foldersCommand never calls
// it.
struct LineArguments {
    std::string file;
    // Stays "games" for commands parsed without --table.
    std::string table = "games";
    bool unused = false;
    // The operands after the catalogue file: line IDs, or COLUMN=VALUE terms for addCommand.
    std::vector<std::string> rest;
};

// Parses FILE.ldb [options] REST...; kOk on success, else the usage error's status.
int parseLineArguments(CommandLine& line, bool withTable, bool withUnused, LineArguments& parsed) {
    std::vector<std::string> operands = line.operands();
    if (operands.empty())
        return usageError("missing catalogue file");
    parsed.file = operands.front();
    parsed.rest.assign(operands.begin() + 1, operands.end());
    // The option is only asked for when the command has it. The two names must match exactly, so
    // "Games" is refused.
    if (withTable) {
        parsed.table = line.value(kTableOption);
        if (parsed.table != "games" && parsed.table != "directories")
            return usageError("--table is games or directories, not " + parsed.table);
    }
    parsed.unused = withUnused && line.isSet(kUnusedOption);
    return kOk;
}

// Any name but "directories" gives the games table, so the name must have passed
// parseLineArguments first. The reference is into document and must not outlive it.
TDatabaseGrid& tableOf(CatalogueDocument& document, const std::string& name) {
    return name == "directories" ? document.DirectoriesTable() : document.DetectionTable();
}

// The rows of the IDs, in the order given; the IDs that do not exist go to missing.
std::vector<int> rowsOf(const TDatabaseGrid& table, const std::vector<std::string>& ids,
                        std::vector<std::string>& missing) {
    std::vector<int> rows;
    for (const std::string& id : ids) {
        const int row = id.empty() ? 0 : table.findRecordByKey(id);
        if (row == 0)
            missing.push_back(id);
        else
            rows.push_back(row);
    }
    return rows;
}

// Call it only before the first change, because the message promises that nothing was changed. IDs
// 7 and 12 are listed as "7, 12".
int missingIds(const std::string& file, const std::string& table,
               const std::vector<std::string>& missing) {
    std::string list;
    for (const std::string& id : missing)
        list += (list.empty() ? "" : ", ") + id;
    return fileError(file, "no " + table + " line with the ID " + list + "; nothing was changed");
}

int setLocks(CommandLine& line, bool on) {
    LineArguments parsed;
    if (const int code = parseLineArguments(line, false, false, parsed); code != kOk)
        return code;
    if (parsed.rest.empty())
        return usageError("missing line ID");
    CatalogueDocument document;
    if (const int code = openDocument(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& games = document.DetectionTable();
    // A negative index means that the column does not exist. Locks are kept in the flags, so this
    // is checked before any ID is looked up.
    if (games.ColumnIndex("Flags") < 0)
        return fileError(parsed.file, "the games table has no \"Flags\" column");
    std::vector<std::string> missing;
    const std::vector<int> rows = rowsOf(games, parsed.rest, missing);
    // All IDs are resolved before the first SetLock, so one wrong ID cannot leave the others half
    // done.
    if (!missing.empty())
        return missingIds(parsed.file, "games", missing);
    for (const int row : rows)
        SetLock(games, row, on);
    return saveDocument(document);
}

} // namespace

int addCommand(CommandLine& line) {
    LineArguments parsed;
    if (const int code = parseLineArguments(line, true, false, parsed); code != kOk)
        return code;
    CatalogueDocument document;
    if (const int code = openDocument(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& table = tableOf(document, parsed.table);

    // Every value is checked before anything changes.
    std::vector<std::pair<int, std::string>> values;
    // Without terms the loop does nothing and a line without given values is added. The split is
    // at the first equals sign, so "Comment=a=b" stores "a=b".
    for (const std::string& term : parsed.rest) {
        const auto equals = term.find('=');
        if (equals == std::string::npos)
            return usageError("values look like COLUMN=VALUE, not " + term);
        const std::string column = term.substr(0, equals);
        const int col = table.ColumnIndex(column);
        if (col < 0)
            return usageError("the " + parsed.table + " table has no column \"" + column + "\"");
        // Compares column numbers and not names, so the key column is caught however ColumnIndex
        // let it be spelled.
        if (col == table.ColumnIndex(table.PrimaryKeyColumn()))
            return usageError("the catalogue gives the new line its ID");
        // A column given twice is kept twice, and the later value overwrites the earlier one when
        // the cells are set.
        values.emplace_back(col, term.substr(equals + 1));
    }

    // The line is added before the lengths are checked because the message for an overlong value
    // needs its row number. Returning from that check is still harmless to the file: the new line
    // exists only in memory and is dropped with the document.
    const int row = AddLine(table);
    for (const auto& [col, value] : values)
        if (value.size() > TDatabaseGrid::kMaxCellBytes)
            return fileError(parsed.file,
                             overlongCellText(row, table.columnName(col), value.size()) +
                                 "; nothing was changed");
    // Compares addresses, since the folder handling below applies only to the games table. The
    // directories table has a "Directory" column too, but there the path is the value itself.
    const bool games = &table == &document.DetectionTable();
    for (const auto& [col, value] : values) {
        // The slash tells a path from a reference: "Directory=/games/tap" is linked through the
        // directories table, while "Directory=5" is stored as given.
        if (games && table.columnName(col) == "Directory" && value.find('/') != std::string::npos) {
            // A folder path: find or add its directories line and refer to it.
            const std::string folder(folderWithoutSlash(value));
            LinkDirectory(table, "Directory", row, folder, "Directory",
                          document.DirectoriesTable());
            continue;
        }
        table.setCell(col, row, value);
    }
    table.setHasChanged(true);
    // Copied before the save but printed only after it, so a script that reads an ID can rely on
    // the line being in the file.
    const std::string id(table.cell(table.ColumnIndex(table.PrimaryKeyColumn()), row));
    if (const int code = saveDocument(document); code != kOk)
        return code;
    writeOut(id + "\n");
    return kOk;
}

int deleteCommand(CommandLine& line) {
    LineArguments parsed;
    if (const int code = parseLineArguments(line, true, false, parsed); code != kOk)
        return code;
    if (parsed.rest.empty())
        return usageError("missing line ID");
    CatalogueDocument document;
    if (const int code = openDocument(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& table = tableOf(document, parsed.table);
    std::vector<std::string> missing;
    const std::vector<int> rows = rowsOf(table, parsed.rest, missing);
    if (!missing.empty())
        return missingIds(parsed.file, parsed.table, missing);
    // All rows go in one call. Deleting them one by one could shift the later rows and make the
    // numbers found above point at other lines.
    table.deleteRecords(rows);
    return saveDocument(document);
}

int lockCommand(CommandLine& line) {
    return setLocks(line, true);
}

int unlockCommand(CommandLine& line) {
    return setLocks(line, false);
}

int foldersCommand(CommandLine& line) {
    LineArguments parsed;
    if (const int code = parseLineArguments(line, false, true, parsed); code != kOk)
        return code;
    if (!parsed.rest.empty())
        return usageError("unexpected argument " + parsed.rest.front());
    // Opened as for a change, so listing also waits its turn for the lock, though nothing is
    // saved.
    CatalogueDocument document;
    if (const int code = openDocument(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& folders = document.DirectoriesTable();
    const int idCol = folders.ColumnIndex("ID");
    const int pathCol = folders.ColumnIndex("Directory");
    if (idCol < 0 || pathCol < 0)
        return fileError(parsed.file,
                         "the directories table has no \"ID\" or \"Directory\" column");
    if (parsed.unused) {
        // The window's "Mark used entries", inverted.
        TextProgress progress;
        // Marks the folders that games lines refer to. The marks are set in memory only and do not
        // reach the file.
        MarkReferenced(folders, document.DetectionTable(), "Directory", progress);
    }
    Output out;
    for (int row = 1; row <= folders.RecordCount(); ++row) {
        // With --unused a marked folder is in use and is left out. Without it the marks are not
        // looked at, and every folder line that is not empty is listed.
        if (folders.IsRecordEmpty(row, true) || (parsed.unused && folders.IsMarked(row)))
            continue;
        out.append(std::string(folders.cell(idCol, row)) + "\t" +
                   std::string(folders.cell(pathCol, row)) + "\n");
    }
    return kOk;
}

} // namespace cli
