// shelvio-cli: the catalogue from the command line.
// Exit status: 0 success, 1 a bad or unreadable file, 2 bad usage.

#include "catalogue/catalogue.h"
#include "cli/commands.h"
#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kBadUsage = 2;

const char* const kUsage =
    "Usage: shelvio-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  new FILE.ldb                 write a new, empty catalogue\n"
    "  info FILE.ldb [--json]       describe both tables of a catalogue\n"
    "  export FILE.ldb [--table games|directories] [--resolve]\n"
    "                               print a table as tab-separated text\n"
    "  search FILE.ldb [--table games|directories] [--all] [--exact] [--resolve]\n"
    "         COLUMN=VALUE...       print the lines that match, as export does\n"
    "  run FILE.ldb LINE-ID         run a games line's file with its application\n"
    "  check FILE.ldb [--save]      check every games line's file; --save records\n"
    "                               the found (V) and not found (I) flags\n"
    "  list-archive ARCHIVE [--masks \"*.tap;*.tzx\"] [--sort] [--numbering]\n"
    "                               list the members of a compressed file\n"
    "  extract ARCHIVE MEMBER OUTFILE\n"
    "                               write one member of a compressed file\n"
    "  send-import FILE             hand a tab-separated text file to the running\n"
    "                               Shelvio for import\n"
    "\n"
    "Values of search are wildcard patterns unless --exact is given:\n"
    "  ? any character   # digit   & letter   % letter or digit   $ hex digit\n"
    "  = dash or underscore   * any run   /# /& /% /$ /= runs of that class\n"
    "  \\ makes the next special character literal.\n"
    "A line matches when any value matches; with --all, when every value does.\n"
    "Cells of the games table's \"Directory\" column are compared by folder path.\n"
    "\n"
    "Exit status: 0 success, 1 a bad or unreadable file (or a file that cannot be\n"
    "run, or no running Shelvio), 2 bad usage.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s\nTry 'shelvio-cli --help'.\n", message.c_str());
    return kBadUsage;
}

int FileError(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s: %s\n", file.c_str(), message.c_str());
    return kBadFile;
}

// Buffered standard output: tables of 100,000 lines are printed in one go.
class Output final {
public:
    ~Output() { Flush(); }
    void Append(std::string_view text) {
        m_buffer.append(text);
        if (m_buffer.size() >= (1u << 20))
            Flush();
    }
    void Append(char c) { m_buffer.push_back(c); }
    void Flush() {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

// TAB, CR, LF and backslash inside a cell are written as \t, \r, \n and \\.
void AppendEscaped(Output& out, std::string_view cell) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        const char* escape = c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\\' ? "\\\\" : nullptr;
        if (!escape)
            continue;
        out.Append(cell.substr(start, i - start));
        out.Append(escape);
        start = i + 1;
    }
    out.Append(cell.substr(start));
}

struct Options {
    std::string file;
    std::string table = "games";
    bool json = false;
    bool resolve = false;
    bool all = false;
    bool exact = false;
    std::vector<std::string> terms;
};

// Parses FILE and the options a command allows; returns an error text or empty.
std::string ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                         bool takesTerms, Options& options) {
    auto allows = [&](const std::string& option) {
        return std::find(allowed.begin(), allowed.end(), option) != allowed.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            if (!allows(arg))
                return "unknown option " + arg;
            if (arg == "--table") {
                if (i + 1 >= args.size())
                    return "--table needs games or directories";
                options.table = args[++i];
                if (options.table != "games" && options.table != "directories")
                    return "--table needs games or directories, not " + options.table;
            } else if (arg == "--json") {
                options.json = true;
            } else if (arg == "--resolve") {
                options.resolve = true;
            } else if (arg == "--all") {
                options.all = true;
            } else if (arg == "--exact") {
                options.exact = true;
            }
        } else if (options.file.empty()) {
            options.file = arg;
        } else if (takesTerms) {
            options.terms.push_back(arg);
        } else {
            return "unexpected argument " + arg;
        }
    }
    if (options.file.empty())
        return "missing catalogue file";
    return {};
}

bool Load(const std::string& file, TCatalogue& catalogue, int& status) {
    std::string error;
    if (LoadDatabaseFile(file, catalogue, error))
        return true;
    status = FileError(file, error);
    return false;
}

TDatabaseGrid& ChosenTable(TCatalogue& catalogue, const Options& options) {
    return options.table == "directories" ? catalogue.DirectoriesTable()
                                          : catalogue.DetectionTable();
}

void PrintHeading(Output& out, TDatabaseGrid& table) {
    for (int col = 0; col < table.ColCount(); ++col) {
        if (col > 0)
            out.Append('\t');
        AppendEscaped(out, table.ColumnName(col));
    }
    out.Append('\n');
}

void PrintRecord(Output& out, TDatabaseGrid& table, int row, const std::vector<bool>& resolved) {
    for (int col = 0; col < table.ColCount(); ++col) {
        if (col > 0)
            out.Append('\t');
        if (resolved[static_cast<std::size_t>(col)])
            AppendEscaped(out, table.DisplayText(col, row));
        else
            AppendEscaped(out, table.Cell(col, row));
    }
    out.Append('\n');
}

// Which columns show a looked-up value; decided once for the whole table.
std::vector<bool> ResolvedColumns(TDatabaseGrid& table, bool resolve) {
    std::vector<bool> resolved(static_cast<std::size_t>(table.ColCount()), false);
    if (!resolve)
        return resolved;
    for (int col = 0; col < table.ColCount(); ++col) {
        std::string resultColumn;
        TDatabaseGrid* target = nullptr;
        resolved[static_cast<std::size_t>(col)] =
            table.LookupPossible(col, 1) && table.GetLookupTarget(col, 1, resultColumn, target);
    }
    return resolved;
}

int CommandNew(const std::vector<std::string>& args) {
    Options options;
    if (auto error = ParseOptions(args, {}, false, options); !error.empty())
        return UsageError(error);
    TCatalogue catalogue;
    std::string error;
    if (!SaveDatabaseFile(options.file, catalogue, error))
        return FileError(options.file, error);
    return kOk;
}

QString Text(const std::string& bytes) { return ToDisplayString(bytes); }

int CommandInfo(const std::vector<std::string>& args) {
    Options options;
    if (auto error = ParseOptions(args, {"--json"}, false, options); !error.empty())
        return UsageError(error);
    TCatalogue catalogue;
    int status = kOk;
    if (!Load(options.file, catalogue, status))
        return status;

    TDatabaseGrid* tables[] = {&catalogue.DetectionTable(), &catalogue.DirectoriesTable()};
    if (options.json) {
        QJsonArray jsonTables;
        for (TDatabaseGrid* table : tables) {
            QJsonArray columns;
            for (int col = 0; col < table->ColCount(); ++col)
                columns.append(QJsonObject{{"name", Text(table->ColumnName(col))},
                                           {"type", Text(table->ColumnType(col))},
                                           {"width", table->ColumnWidth(col)}});
            QJsonArray lookups;
            const int lookupCount = FieldCount(table->LookupColumns(), '|');
            for (int i = 1; i <= lookupCount; ++i)
                lookups.append(Text(GetField(table->LookupColumns(), i, '|')));
            jsonTables.append(QJsonObject{{"name", Text(table->DatabaseName())},
                                          {"description", Text(table->DatabaseDescription())},
                                          {"records", table->RecordCount()},
                                          {"columns", columns},
                                          {"primaryKey", Text(table->PrimaryKeyColumn())},
                                          {"lookupColumns", lookups}});
        }
        const QByteArray json = QJsonDocument(QJsonObject{{"tables", jsonTables}}).toJson();
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        return kOk;
    }

    std::string text;
    for (TDatabaseGrid* table : tables) {
        if (!text.empty())
            text += '\n';
        text += "Table: " + ToUtf8(table->DatabaseName()) + '\n';
        text += "Description: " + ToUtf8(table->DatabaseDescription()) + '\n';
        text += "Records: " + std::to_string(table->RecordCount()) + '\n';
        text += "Primary key: " + ToUtf8(table->PrimaryKeyColumn()) + '\n';
        text += "Lookup columns: " + ToUtf8(table->LookupColumns()) + '\n';
        text += "Columns:\n";
        for (int col = 0; col < table->ColCount(); ++col) {
            char line[64];
            std::snprintf(line, sizeof line, "  %-7s %5d  ", table->ColumnType(col).c_str(),
                          table->ColumnWidth(col));
            text += line + ToUtf8(table->ColumnName(col)) + '\n';
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kOk;
}

int CommandExport(const std::vector<std::string>& args) {
    Options options;
    if (auto error = ParseOptions(args, {"--table", "--resolve"}, false, options); !error.empty())
        return UsageError(error);
    TCatalogue catalogue;
    int status = kOk;
    if (!Load(options.file, catalogue, status))
        return status;
    TDatabaseGrid& table = ChosenTable(catalogue, options);
    const std::vector<bool> resolved = ResolvedColumns(table, options.resolve);
    Output out;
    PrintHeading(out, table);
    for (int row = 1; row <= table.RecordCount(); ++row)
        PrintRecord(out, table, row, resolved);
    return kOk;
}

int CommandSearch(const std::vector<std::string>& args) {
    Options options;
    if (auto error = ParseOptions(args, {"--table", "--all", "--exact", "--resolve"}, true, options);
        !error.empty())
        return UsageError(error);
    if (options.terms.empty())
        return UsageError("search needs at least one COLUMN=VALUE");
    TCatalogue catalogue;
    int status = kOk;
    if (!Load(options.file, catalogue, status))
        return status;
    TDatabaseGrid& table = ChosenTable(catalogue, options);

    // One value per column, as the search row under the table holds them.
    std::vector<std::string> values(static_cast<std::size_t>(table.ColCount()));
    for (const std::string& term : options.terms) {
        const auto equals = term.find('=');
        if (equals == std::string::npos)
            return UsageError("search terms look like COLUMN=VALUE, not " + term);
        const std::string column = term.substr(0, equals);
        const int col = table.ColumnIndex(column);
        if (col < 0)
            return UsageError("the " + options.table + " table has no column \"" + column + "\"");
        std::string value = term.substr(equals + 1);
        std::erase(value, '|');
        values[static_cast<std::size_t>(col)] = std::move(value);
    }
    table.MarkMatching(JoinStringsChar(values, '|'), table.DatabaseColumns(), options.all, true,
                       true, !options.exact);

    const std::vector<bool> resolved = ResolvedColumns(table, options.resolve);
    Output out;
    PrintHeading(out, table);
    for (int row = 1; row <= table.RecordCount(); ++row)
        if (table.IsMarked(row))
            PrintRecord(out, table, row, resolved);
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("missing command");
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kOk;
    }
    if (command == "--version") {
        std::printf("shelvio-cli %s\n", SHELVIO_VERSION);
        return kOk;
    }
    const std::map<std::string, std::function<int(const std::vector<std::string>&)>> commands = {
        {"new", CommandNew},
        {"info", CommandInfo},
        {"export", CommandExport},
        {"search", CommandSearch},
        {"run", CommandRun},
        {"check", CommandCheck},
        {"list-archive", CommandListArchive},
        {"extract", CommandExtract},
        {"send-import", CommandSendImport},
    };
    const auto it = commands.find(command);
    if (it == commands.end())
        return UsageError("unknown command " + command);
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kOk;
        }
    return it->second(args);
}
