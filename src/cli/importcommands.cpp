// shelvio-cli scan and import-tab: filling a catalogue from folders of Spectrum
// files or from a tab-separated text file without a window. Both merge their
// rows as the window's imports do, save the catalogue (the old file becomes the
// ".bak") and print what the merge did.

#include "catalogue/cataloguedocument.h"
#include "cli/commands.h"
#include "cli/textprogress.h"
#include "engine/databasegrid.h"
#include "engine/velmora.h"
#include "importers/folderscan.h"
#include "importers/importmerge.h"
#include "importers/textimport.h"

#include <cstdio>

namespace cli {

// Fills a catalogue from scanned folders or from a text file with one row per line. Both commands
// check their operands, open the document with openDocument, which takes the lock, merge the new
// rows in memory and end in saveAndSummarise. That last call is the only one that writes the
// catalogue, so any earlier return leaves the file on disk as it was.
int scanCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.empty())
        return usageError("missing catalogue file");
    if (operands.size() < 2)
        return usageError("missing folder to scan");
    CatalogueDocument document;
    if (const int code = openDocument(document, operands.front()); code != kOk)
        return code;
    TextProgress progress;
    const FolderScanResult scan =
        scanFiles(std::vector<std::string>(operands.begin() + 1, operands.end()),
                  !line.isSet(kNoArchivesOption), progress);
    const MergeResult result = mergeScan(document, scan, progress);
    // Files that could not be read do not fail the command. They are listed on standard error, and
    // the exit status comes from the save and the summary.
    for (const std::string& problem : scan.problems)
        std::fprintf(stderr, "shelvio-cli: not read: %s\n", problem.c_str());
    return saveAndSummarise(document, result);
}

int importTabCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (const std::string error = catalogueAndSourceError(operands, "text file"); !error.empty())
        return usageError(error);
    CatalogueDocument document;
    if (const int code = openDocument(document, operands[0]); code != kOk)
        return code;
    const std::string& text = operands[1];
    if (const std::string reason = notRegularFileReason(text); !reason.empty())
        return fileError(text, reason);
    std::vector<std::string> lines;
    bool fromExport = false;
    if (const std::string message = readImportText(text, lines, &fromExport); !message.empty())
        return fileError(text, message);
    // A file export wrote says so in its first line, and comes unescaped.
    if (line.isSet(kEscapedOption) && !fromExport)
        for (std::string& row : lines)
            row = unescapedExportText(row);

    TDatabaseGrid& games = document.DetectionTable();
    const std::vector<std::string> pickList = importPickList(games);
    // The proposal made from the header row is the starting point, and each --map then replaces
    // the destination of the column it names. When a column is mapped twice, the later --map wins.
    std::vector<ColumnMapping> mapping =
        proposeMapping(pickList, lines.front(), line.value(kIgnoreOption));
    for (const std::string& map : line.values(kMapOption)) {
        // Split at the first equals sign: "A=B=C" sends column A to the destination "B=C".
        const std::size_t equals = map.find('=');
        if (equals == std::string::npos)
            return usageError("--map needs \"Import column=Destination\", not " + map);
        const std::string column = map.substr(0, equals);
        const std::string destination = map.substr(equals + 1);
        // An empty destination, as in "Notes=", skips the lookup below and leaves the column
        // ignored.
        std::string entry = kIgnoreData;
        if (!destination.empty()) {
            entry.clear();
            // A leading asterisk in the pick list is left out of the comparison but kept in entry,
            // since the mapping needs the entry as listed. "year" thus finds "*Year". The loop
            // does not stop at a match, so the last one counts.
            for (const std::string& candidate : pickList)
                if (sameTextAscii(candidate.front() == '*' ? candidate.substr(1) : candidate,
                                  destination))
                    entry = candidate;
            // Refused under both names, the literal "ID" and the name of the key column, whatever
            // the ASCII case.
            if (sameTextAscii(destination, "ID") ||
                sameTextAscii(destination, games.PrimaryKeyColumn()))
                return usageError("\"" + destination +
                                  "\" is the catalogue's own line ID: an import never writes it");
            if (entry.empty() || entry == kIgnoreData)
                return usageError("no games column or standard column is called " + destination);
        }
        bool known = false;
        // Goes through all the rows without stopping, so columns that share a heading all get the
        // destination.
        for (ColumnMapping& row : mapping)
            if (sameTextAscii(row.column, column)) {
                row.destination = entry;
                known = true;
            }
        if (!known)
            return usageError("the text file has no column " + column);
    }
    // Reports only columns still without a destination. One ignored on purpose holds kIgnoreData
    // and is passed over quietly.
    for (const ColumnMapping& row : mapping)
        if (row.destination == kNoDestination)
            std::fprintf(stderr, "shelvio-cli: import column \"%s\" has no destination; ignored\n",
                         row.column.c_str());
    const std::string destinations = applyMapping(games, mapping);
    TextProgress progress;
    const MergeResult result = MergeImportRows(document, lines, 1, destinations, progress);
    // Returns before the save, which is what makes "nothing imported" true for the file.
    if (!result.error.empty())
        return fileError(text, result.error + "; nothing imported");
    return saveAndSummarise(document, result);
}

} // namespace cli
