// shelvio-cli new, info, export and search: a catalogue's tables as text.

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "cli/commands.h"
#include "engine/databasegrid.h"
#include "engine/utf8text.h"
#include "engine/velmora.h"
#include "importers/textimport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace cli {

namespace {

// The one catalogue operand of a command; an error text when it is missing or
// followed by more.
std::string catalogueOperand(const CommandLine& line, std::string& file) {
    // file is assigned only on success, which the empty return text signals. With two or more
    // extra operands only the first is named.
    const std::vector<std::string> operands = line.operands();
    if (operands.empty())
        return "missing catalogue file";
    if (operands.size() > 1)
        return "unexpected argument " + operands[1];
    file = operands.front();
    return {};
}

// The table named by --table; an error text for any other name.
std::string chosenTable(const CommandLine& line, Catalogue& catalogue, TDatabaseGrid*& table) {
    // Without --table this is the option's default. The chosen pointer refers into catalogue,
    // which must outlive it; callers choose the table before they load and use it afterwards.
    const std::string name = line.value(kTableOption);
    if (name != "games" && name != "directories")
        return "--table needs games or directories, not " + name;
    table = name == "directories" ? &catalogue.DirectoriesTable() : &catalogue.DetectionTable();
    return {};
}

// Names are escaped like cells, since a raw tab in one would shift the columns after it.
void printHeading(Output& out, TDatabaseGrid& table) {
    for (int col = 0; col < table.ColCount(); ++col) {
        if (col > 0)
            out.append('\t');
        out.appendEscaped(table.columnName(col));
    }
    out.append('\n');
}

// Rows count from 1. resolved needs one entry for each column of this same table, as
// resolvedColumns makes it.
void printRecord(Output& out, TDatabaseGrid& table, int row, const std::vector<bool>& resolved) {
    for (int col = 0; col < table.ColCount(); ++col) {
        if (col > 0)
            out.append('\t');
        if (resolved[static_cast<std::size_t>(col)])
            out.appendEscaped(table.displayText(col, row));
        else
            out.appendEscaped(table.cell(col, row));
    }
    out.append('\n');
}

// Which columns show a looked-up value; decided once for the whole table.
std::vector<bool> resolvedColumns(TDatabaseGrid& table, bool resolve) {
    std::vector<bool> resolved(static_cast<std::size_t>(table.ColCount()), false);
    if (!resolve)
        return resolved;
    // Row 1 stands for the whole table, so the lookup is probed once a column and not once a cell.
    // Only the success of GetLookupTarget matters; the column and table it finds are not used.
    for (int col = 0; col < table.ColCount(); ++col) {
        std::string resultColumn;
        TDatabaseGrid* target = nullptr;
        resolved[static_cast<std::size_t>(col)] =
            table.LookupPossible(col, 1) && table.GetLookupTarget(col, 1, resultColumn, target);
    }
    return resolved;
}

// A JSON string of cell bytes (UTF-8, or Windows-1252 read as such).
std::string jsonString(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : toUtf8(bytes)) {
        switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative,
            // pass this test and be escaped one by one.
            if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char kHex[] = "0123456789abcdef";
                text += "\\u00";
                text += kHex[(c >> 4) & 0xF];
                text += kHex[c & 0xF];
            } else {
                text += c;
            }
        }
    }
    return text + '"';
}

// The tables' structure as indented JSON, four spaces a level, the members of
// each object in the order of their names.
void printJsonInfo(TDatabaseGrid* const (&tables)[2]) {
    // The whole text is built before anything is written. Separators go before each item but the
    // first, and the closing line break of a list is added only when the list has items.
    std::string json = "{\n    \"tables\": [\n";
    bool firstTable = true;
    for (TDatabaseGrid* table : tables) {
        json += firstTable ? "" : ",\n";
        firstTable = false;
        json += "        {\n            \"columns\": [\n";
        for (int col = 0; col < table->ColCount(); ++col) {
            json += col > 0 ? ",\n" : "";
            json += "                {\n                    \"name\": " +
                    jsonString(table->columnName(col)) +
                    ",\n                    \"type\": " + jsonString(table->ColumnType(col)) +
                    ",\n                    \"width\": " + std::to_string(table->columnWidth(col)) +
                    "\n                }";
        }
        json += table->ColCount() > 0 ? "\n" : "";
        json += "            ],\n            \"description\": " +
                jsonString(table->DatabaseDescription()) + ",\n            \"lookupColumns\": [\n";
        // LookupColumns is one string with '|' between the names, and GetField counts its fields
        // from 1, hence the loop from 1 to lookupCount inclusive.
        const int lookupCount = FieldCount(table->LookupColumns(), '|');
        for (int i = 1; i <= lookupCount; ++i)
            json += (i > 1 ? ",\n" : "") + std::string("                ") +
                    jsonString(GetField(table->LookupColumns(), i, '|'));
        json += lookupCount > 0 ? "\n" : "";
        json += "            ],\n            \"name\": " + jsonString(table->DatabaseName()) +
                ",\n            \"primaryKey\": " + jsonString(table->PrimaryKeyColumn()) +
                ",\n            \"records\": " + std::to_string(table->RecordCount()) +
                "\n        }";
    }
    json += "\n    ]\n}\n";
    writeOut(json);
}

} // namespace

int newCommand(CommandLine& line) {
    std::string file;
    if (auto error = catalogueOperand(line, file); !error.empty())
        return usageError(error);
    // symlink_status does not follow links, so a dangling link also counts as existing and needs
    // --force. Passing an error code keeps the call from throwing.
    std::error_code ignored;
    if (!line.isSet(kForceOption) &&
        std::filesystem::exists(std::filesystem::symlink_status(file, ignored)))
        return fileError(file, "exists already; --force replaces it");
    // What gets saved is a newly constructed Catalogue; even with --force nothing is read from the
    // file being replaced.
    Catalogue catalogue;
    std::string error;
    if (!saveDatabaseFile(file, catalogue, error))
        return fileError(file, error);
    return kOk;
}

int infoCommand(CommandLine& line) {
    std::string file;
    if (auto error = catalogueOperand(line, file); !error.empty())
        return usageError(error);
    Catalogue catalogue;
    // loadCatalogue changes status only when it fails, and has then already printed the error, so
    // callers just return it.
    int status = kOk;
    if (!loadCatalogue(file, catalogue, status))
        return status;

    // This order, games before directories, is the order of both the JSON and the text form.
    TDatabaseGrid* const tables[2] = {&catalogue.DetectionTable(), &catalogue.DirectoriesTable()};
    if (line.isSet(kJsonOption)) {
        printJsonInfo(tables);
        return kOk;
    }
    std::string text;
    for (TDatabaseGrid* table : tables) {
        if (!text.empty())
            text += '\n';
        text += "Table: " + toUtf8(table->DatabaseName()) + '\n';
        text += "Description: " + toUtf8(table->DatabaseDescription()) + '\n';
        text += "Records: " + std::to_string(table->RecordCount()) + '\n';
        text += "Primary key: " + toUtf8(table->PrimaryKeyColumn()) + '\n';
        text += "Lookup columns: " + toUtf8(table->LookupColumns()) + '\n';
        text += "Columns:\n";
        for (int col = 0; col < table->ColCount(); ++col) {
            // Only the type and the width go through the fixed buffer. The name is appended as a
            // string, so its length cannot cut it short.
            char columnLine[64];
            std::snprintf(columnLine, sizeof columnLine, "  %-7s %5d  ",
                          table->ColumnType(col).c_str(), table->columnWidth(col));
            text += columnLine + toUtf8(table->columnName(col)) + '\n';
        }
    }
    writeOut(text);
    return kOk;
}

int exportCommand(CommandLine& line) {
    std::string file;
    if (auto error = catalogueOperand(line, file); !error.empty())
        return usageError(error);
    Catalogue catalogue;
    TDatabaseGrid* table = nullptr;
    // The table is chosen before the load, so a wrong name is refused without reading the
    // catalogue.
    if (auto error = chosenTable(line, catalogue, table); !error.empty())
        return usageError(error);
    int status = kOk;
    if (!loadCatalogue(file, catalogue, status))
        return status;
    // Checked after the load: with an unreadable catalogue the file error comes first and this
    // conflict goes unmentioned.
    if (line.isSet(kResolveOption) && line.isSet(kIdsOption))
        return usageError("--resolve and --ids cannot go together");
    // Export shows looked-up values unless --ids is given, so --resolve merely states the default.
    const std::vector<bool> resolved = resolvedColumns(*table, !line.isSet(kIdsOption));
    Output out;
    // The first line tells an import that the cells come escaped.
    out.append(kExportMarker);
    out.append('\n');
    printHeading(out, *table);
    for (int row = 1; row <= table->RecordCount(); ++row)
        printRecord(out, *table, row, resolved);
    return kOk;
}

int searchCommand(CommandLine& line) {
    // The first operand is the catalogue and the rest are search terms, which is why
    // catalogueOperand, which refuses a second operand, is not used.
    std::vector<std::string> terms = line.operands();
    if (terms.empty())
        return usageError("missing catalogue file");
    const std::string file = terms.front();
    terms.erase(terms.begin());
    Catalogue catalogue;
    TDatabaseGrid* table = nullptr;
    if (auto error = chosenTable(line, catalogue, table); !error.empty())
        return usageError(error);
    // Only the lack of terms is noticed before the load; a malformed term or an unknown column is
    // reported after it.
    if (terms.empty())
        return usageError("search needs at least one COLUMN=VALUE");
    int status = kOk;
    if (!loadCatalogue(file, catalogue, status))
        return status;

    // One value per column, as the search row under the table holds them.
    std::vector<std::string> values(static_cast<std::size_t>(table->ColCount()));
    for (const std::string& term : terms) {
        // Splits at the first equals sign, so the value may contain more of them: "A=b=c" searches
        // column A for "b=c".
        const auto equals = term.find('=');
        if (equals == std::string::npos)
            return usageError("search terms look like COLUMN=VALUE, not " + term);
        const std::string column = term.substr(0, equals);
        const int col = table->ColumnIndex(column);
        if (col < 0)
            return usageError("the " + line.value(kTableOption) + " table has no column \"" +
                              column + "\"");
        std::string value = term.substr(equals + 1);
        // The values are joined with '|' below, so a bar left in one would push the later values
        // into the wrong columns. "a|b" is searched as "ab".
        std::erase(value, '|');
        // When a column is named twice, the last term wins.
        values[static_cast<std::size_t>(col)] = std::move(value);
    }
    // The joined values have one field for each column, empty where no term named it, so that they
    // line up with DatabaseColumns. matched receives the result by row.
    std::vector<char> matched;
    table->MarkMatching(JoinStringsChar(values, '|'), table->DatabaseColumns(),
                        line.isSet(kAllOption), true, true, !line.isSet(kExactOption), &matched);

    // Unlike export, search prints the stored cells unless --resolve asks for the looked-up
    // values.
    const std::vector<bool> resolved = resolvedColumns(*table, line.isSet(kResolveOption));
    Output out;
    // Printed even when nothing matches; a search without hits gives the heading alone and still
    // returns kOk.
    printHeading(out, *table);
    // The marked records: every one the search marked, and any other whose key
    // it marked. An empty marks list marks nothing.
    if (!table->MarkedIds().empty()) {
        table->addMarkedRecords(matched);
        // Rows count from 1 but matched from 0: row 1 is matched[0].
        for (int row = 1; row <= table->RecordCount(); ++row)
            if (matched[static_cast<std::size_t>(row - 1)] != 0)
                printRecord(out, *table, row, resolved);
    }
    return kOk;
}

} // namespace cli
