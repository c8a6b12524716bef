/*
 * Reads a SpecBase dBase table and turns its records into TAB-joined rows of the ticked columns.
 * ImportSpecBase opens the first requested file, looks for the game file of each record, collects
 * the rows and hands them to mergeTableRows, so nothing is merged until the reading has ended.
 * Notes on unreadable values go along with the rows and refer to them by position, so the two must
 * stay in step.
 */
#include "importers/specbaseimport.h"

#include "catalogue/cataloguedocument.h"
#include "engine/asciitext.h"
#include "engine/fieldlist.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/databaseimport.h"
#include "importers/dbasetable.h"

namespace {

// A TAB inside a value would shift the row's later fields.
std::string rowValue(std::string value) {
    for (char& c : value)
        if (c == '\t')
            c = ' ';
    return value;
}

} // namespace

std::string specBaseModel(const std::string& value) {
    const std::string trimmed = trimBlanks(value);
    int index = 0;
    // Both lists are parallel, so "TMX" at index 7 gives the eighth name, "Timex".
    if (FindField("16|48|128|+2|+2A|+3|TK|TMX|INV|SAM|PEN|SCO", trimmed, index, false, '|'))
        return GetField(
            "16k|48k|128k|+2|+2A|+3|TK 90X/95|Timex|INVes Spectrum+|SAM Coupe|Pentagon|Scorpion",
            index, '|');
    return trimmed;
}

DatabaseImportResult ImportSpecBase(CatalogueDocument& document, const ImportRequest& request,
                                    Progress& progress, UserInterface& userInterface) {
    DatabaseImportResult result;
    if (request.files.empty())
        return result;
    const ColumnDefinitions& definitions = request.definitions;
    const auto isTicked = [&](std::size_t i) {
        return i < request.ticked.size() && request.ticked[i];
    };
    DbaseTable table;
    if (!table.open(pathString(request.files.front().path))) {
        const std::string message = utf8Bytes(table.errorString());
        result.messages.push_back(message);
        userInterface.showMessage(message);
        return result;
    }
    std::vector<std::string> rows;
    bool stopped = false;
    PathResolver resolver;
    UnreadableValues unreadable;
    {
        ProgressScope scope(progress, table.recordCount(), kDatabaseImportCaption, true);
        int count = 0;
        for (table.first(); !table.atEnd(); table.next()) {
            // Records without a game file are counted too, so the position shown at the next kept
            // record still fits recordCount().
            ++count;
            std::string fileName;
            std::string directory;
            // A first pass fetches just the file name and directory, because the file must be
            // looked up before the row is built, whatever order the columns have. Either one stays
            // empty when its column is not ticked.
            for (std::size_t i = 0; i < definitions.size(); ++i) {
                if (!isTicked(i))
                    continue;
                if (definitions[i].Kind == kFileName)
                    fileName = ReadTableValue(table, definitions[i]);
                else if (definitions[i].Kind == kDirectory)
                    directory = ReadTableValue(table, definitions[i]);
            }
            if (!ResolveImportFile(directory, fileName, request.driveMap, &resolver) &&
                !request.importNonExisting) {
                result.merge.skipped.push_back(
                    {joinedPath(directory, fileName), "game file not found"});
                continue;
            }
            StringList values;
            // A value that cannot be read (a memo past the end of its file)
            // leaves its cell as it is.
            auto read = [&](std::size_t i) {
                std::string error;
                std::string value = ReadTableValue(table, definitions[i], &error);
                // The row is pushed only after its values are read, so rows.size() is already its
                // index, from 0, while columns count from 1. The second value of the third kept
                // record is noted as row 2, column 2.
                if (!error.empty())
                    unreadable.note(static_cast<int>(rows.size()),
                                    static_cast<int>(values.size()) + 1, definitions[i].SourceName,
                                    table.recordNumber() + 1, error);
                return value;
            };
            for (std::size_t i = 0; i < definitions.size(); ++i) {
                if (!isTicked(i))
                    continue;
                switch (definitions[i].Kind) {
                case kModel:
                    values.push_back(specBaseModel(read(i)));
                    break;
                case kFileName:
                    // Takes the variable as ResolveImportFile left it instead of reading the table
                    // again; the directory below does the same.
                    values.push_back(fileName);
                    break;
                case kDirectory:
                    values.push_back(directory);
                    break;
                default:
                    values.push_back(read(i));
                    break;
                }
                values.back() = rowValue(values.back());
            }
            progress.SetPosition(count);
            // Checked before the push, so on a stop the record at hand is dropped and only
            // finished rows go on.
            if (progress.Stopped()) {
                stopped = true;
                break;
            }
            rows.push_back(JoinStringsChar(values, '\t'));
        }
    }
    mergeTableRows(document, request, rows, stopped, progress, result, userInterface, unreadable);
    return result;
}
