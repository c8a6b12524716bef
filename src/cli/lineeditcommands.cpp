// shelvio-cli add, delete, lock, unlock and folders: the window's line commands
// for scripts. Each reads the catalogue, changes it through the same line
// operations as the window and saves it (the old file becomes the ".bak").
// An ID that does not exist fails the whole command: nothing is changed then.

#include "catalogue/cataloguedocument.h"
#include "catalogue/lineoperations.h"
#include "cli/commands.h"
#include "cli/textprogress.h"
#include "engine/databasegrid.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kBadUsage = 2;

int Usage(const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s\nTry 'shelvio-cli --help'.\n", message.c_str());
    return kBadUsage;
}

int Fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s: %s\n", file.c_str(), message.c_str());
    return kBadFile;
}

struct TLineArguments {
    std::string file;
    std::string table = "games";
    bool unused = false;
    std::vector<std::string> rest;
};

// Parses FILE.ldb [options] REST... with Qt's parser; empty on success, else the
// usage error.
std::string Parse(const char* command, const std::vector<std::string>& args, bool withTable, bool withUnused,
                  TLineArguments& parsed) {
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("games or directories"),
                                   QStringLiteral("T"), QStringLiteral("games"));
    const QCommandLineOption unused(QStringLiteral("unused"), QStringLiteral("only folders no game refers to"));
    if (withTable)
        parser.addOption(table);
    if (withUnused)
        parser.addOption(unused);
    QStringList arguments{QString::fromLatin1(command)};
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);
    if (!parser.parse(arguments))
        return parser.errorText().toStdString();
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return "missing catalogue file";
    parsed.file = positional.front().toStdString();
    for (qsizetype i = 1; i < positional.size(); ++i)
        parsed.rest.push_back(positional[i].toStdString());
    if (withTable) {
        parsed.table = parser.value(table).toStdString();
        if (parsed.table != "games" && parsed.table != "directories")
            return "--table is games or directories, not " + parsed.table;
    }
    parsed.unused = withUnused && parser.isSet(unused);
    return {};
}

TDatabaseGrid& TableOf(TCatalogueDocument& document, const std::string& name) {
    return name == "directories" ? document.DirectoriesTable() : document.DetectionTable();
}

// The rows of the IDs, in the order given; the IDs that do not exist go to missing.
std::vector<int> RowsOf(const TDatabaseGrid& table, const std::vector<std::string>& ids,
                        std::vector<std::string>& missing) {
    std::vector<int> rows;
    for (const std::string& id : ids) {
        const int row = id.empty() ? 0 : table.FindRecordByKey(id);
        if (row == 0)
            missing.push_back(id);
        else
            rows.push_back(row);
    }
    return rows;
}

int MissingIds(const std::string& file, const std::string& table, const std::vector<std::string>& missing) {
    std::string list;
    for (const std::string& id : missing)
        list += (list.empty() ? "" : ", ") + id;
    return Fail(file, "no " + table + " line with the ID " + list + "; nothing was changed");
}

int Save(TCatalogueDocument& document) {
    std::string error;
    if (!document.Save(error))
        return Fail(document.FileName(), error);
    return kOk;
}

int Open(TCatalogueDocument& document, const std::string& file) {
    std::string error;
    if (!document.Open(file, error))
        return Fail(file, error);
    return kOk;
}

int SetLocks(const std::vector<std::string>& args, bool on) {
    TLineArguments parsed;
    if (auto error = Parse(on ? "lock" : "unlock", args, false, false, parsed); !error.empty())
        return Usage(error);
    if (parsed.rest.empty())
        return Usage("missing line ID");
    TCatalogueDocument document;
    if (const int code = Open(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& games = document.DetectionTable();
    if (games.ColumnIndex("Flags") < 0)
        return Fail(parsed.file, "the games table has no \"Flags\" column");
    std::vector<std::string> missing;
    const std::vector<int> rows = RowsOf(games, parsed.rest, missing);
    if (!missing.empty())
        return MissingIds(parsed.file, "games", missing);
    for (const int row : rows)
        SetLock(games, row, on);
    return Save(document);
}

}  // namespace

int CommandAdd(const std::vector<std::string>& args) {
    TLineArguments parsed;
    if (auto error = Parse("add", args, true, false, parsed); !error.empty())
        return Usage(error);
    TCatalogueDocument document;
    if (const int code = Open(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& table = TableOf(document, parsed.table);

    // Every value is checked before anything changes.
    std::vector<std::pair<int, std::string>> values;
    for (const std::string& term : parsed.rest) {
        const auto equals = term.find('=');
        if (equals == std::string::npos)
            return Usage("values look like COLUMN=VALUE, not " + term);
        const std::string column = term.substr(0, equals);
        const int col = table.ColumnIndex(column);
        if (col < 0)
            return Usage("the " + parsed.table + " table has no column \"" + column + "\"");
        if (col == table.ColumnIndex(table.PrimaryKeyColumn()))
            return Usage("the catalogue gives the new line its ID");
        values.emplace_back(col, term.substr(equals + 1));
    }

    const int row = AddLine(table);
    const bool games = &table == &document.DetectionTable();
    for (const auto& [col, value] : values) {
        if (games && table.ColumnName(col) == "Directory" && value.find('/') != std::string::npos) {
            // A folder path: find or add its directories line and refer to it.
            const std::string folder = value.back() == '/' ? value : value + "/";
            LinkDirectory(table, "Directory", row, folder, "Directory", document.DirectoriesTable());
            continue;
        }
        table.SetCell(col, row, value);
    }
    table.SetHasChanged(true);
    const std::string id = table.Cell(table.ColumnIndex(table.PrimaryKeyColumn()), row);
    if (const int code = Save(document); code != kOk)
        return code;
    std::printf("%s\n", id.c_str());
    return kOk;
}

int CommandDelete(const std::vector<std::string>& args) {
    TLineArguments parsed;
    if (auto error = Parse("delete", args, true, false, parsed); !error.empty())
        return Usage(error);
    if (parsed.rest.empty())
        return Usage("missing line ID");
    TCatalogueDocument document;
    if (const int code = Open(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& table = TableOf(document, parsed.table);
    std::vector<std::string> missing;
    const std::vector<int> rows = RowsOf(table, parsed.rest, missing);
    if (!missing.empty())
        return MissingIds(parsed.file, parsed.table, missing);
    table.DeleteRecords(rows);
    return Save(document);
}

int CommandLock(const std::vector<std::string>& args) { return SetLocks(args, true); }

int CommandUnlock(const std::vector<std::string>& args) { return SetLocks(args, false); }

int CommandFolders(const std::vector<std::string>& args) {
    TLineArguments parsed;
    if (auto error = Parse("folders", args, false, true, parsed); !error.empty())
        return Usage(error);
    if (!parsed.rest.empty())
        return Usage("unexpected argument " + parsed.rest.front());
    TCatalogueDocument document;
    if (const int code = Open(document, parsed.file); code != kOk)
        return code;
    TDatabaseGrid& folders = document.DirectoriesTable();
    const int idCol = folders.ColumnIndex("ID");
    const int pathCol = folders.ColumnIndex("Directory");
    if (idCol < 0 || pathCol < 0)
        return Fail(parsed.file, "the directories table has no \"ID\" or \"Directory\" column");
    if (parsed.unused) {
        // The window's "Mark used entries", inverted.
        TTextProgress progress;
        MarkReferenced(folders, document.DetectionTable(), "Directory", progress);
    }
    std::string out;
    for (int row = 1; row <= folders.RecordCount(); ++row) {
        if (folders.IsRecordEmpty(row, true) || (parsed.unused && folders.IsMarked(row)))
            continue;
        out += folders.Cell(idCol, row) + "\t" + folders.Cell(pathCol, row) + "\n";
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return Fail("standard output", "cannot write");
    return kOk;
}
