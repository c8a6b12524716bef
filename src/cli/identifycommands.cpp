// shelvio-cli identify, duplicates and have-miss: a catalogue's games by
// checksum against the DAT files the user has, and the lines that hold the
// same program in different wrappers.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguedocument.h"
#include "cli/commands.h"
#include "cli/textprogress.h"
#include "engine/databasegrid.h"
#include "engine/utf8text.h"
#include "importers/datfile.h"
#include "importers/identify.h"

#include <cstdio>

namespace cli {
namespace {

// Reads the DATs, or reports the first that cannot be read.
int readDats(const std::vector<std::string>& files, std::vector<DatFile>& dats) {
    // On success dats has one entry for each file, in the same order. On failure it keeps those
    // read so far, and the callers return at once without using them.
    for (const std::string& file : files) {
        if (const std::string reason = notRegularFileReason(file); !reason.empty())
            return fileError(file, reason);
        Result<DatFile> dat = readDatFile(file);
        if (!dat)
            return fileError(file, dat.errorString());
        dats.push_back(std::move(*dat));
    }
    return kOk;
}

// Empty text is not a number, so duplicatesCommand writes an empty ID as a quoted string and not
// as nothing between two commas.
bool allDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Expects UTF-8: bytes from 0x80 up are copied unchanged, and only quotes, backslashes and control
// characters are escaped.
void appendJsonString(Output& out, std::string_view text) {
    out.append('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out.append(escape);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

} // namespace

int identifyCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.empty())
        return usageError("missing catalogue file");
    if (operands.size() < 2)
        return usageError("missing DAT file");
    // The DATs are read before the document is opened, so an unreadable one ends the command
    // before the catalogue's lock is taken.
    std::vector<DatFile> dats;
    if (const int code = readDats({operands.begin() + 1, operands.end()}, dats); code != kOk)
        return code;
    CatalogueDocument document;
    if (const int code = openDocument(document, operands.front()); code != kOk)
        return code;
    TextProgress progress;
    const IdentifyResult result =
        identifyLines(document, dats, line.isSet(kOverwriteOption), progress);
    // Saved before anything is printed, so a failed save does not leave a summary of changes that
    // never reached the file.
    if (const int code = saveDocument(document); code != kOk)
        return code;
    Output out;
    for (const std::string& note : result.notes) {
        out.append(toUtf8(note));
        out.append('\n');
    }
    out.append(identifySummary(result));
    out.append('\n');
    return kOk;
}

int duplicatesCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.size() != 1)
        return usageError(operands.empty() ? "missing catalogue file" : "too many arguments");
    // A plain catalogue is enough here: nothing is changed, so the command takes no lock through
    // openDocument and does not save.
    Catalogue catalogue;
    int status = kOk;
    if (!loadCatalogue(operands.front(), catalogue, status))
        return status;
    const TDatabaseGrid& games = catalogue.DetectionTable();
    const int idCol = games.ColumnIndex("ID");
    const std::vector<std::vector<int>> groups = duplicateGroups(games);
    const bool json = line.isSet(kJsonOption);
    Output out;
    if (json)
        out.append('[');
    // Each group is one line of IDs, or one inner array with --json. Groups 3, 7 and 9, x1 come
    // out as "3 7" and "9 x1", or as [[3,7],[9,"x1"]]. With no groups the plain output is empty
    // and the JSON is [].
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (json)
            out.append(g == 0 ? "[" : ",[");
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            const std::string_view id = games.cell(idCol, groups[g][i]);
            if (i > 0)
                out.append(json ? ',' : ' ');
            if (!json)
                out.append(toUtf8(id));
            else if (allDigits(id))
                out.append(id);
            else
                appendJsonString(out, toUtf8(id));
        }
        out.append(json ? "]" : "\n");
    }
    if (json)
        out.append("]\n");
    return kOk;
}

int haveMissCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (const std::string error = catalogueAndSourceError(operands, "DAT file"); !error.empty())
        return usageError(error);
    std::vector<DatFile> dats;
    if (const int code = readDats({operands[1]}, dats); code != kOk)
        return code;
    Catalogue catalogue;
    int status = kOk;
    if (!loadCatalogue(operands.front(), catalogue, status))
        return status;
    // readDats was given one file and succeeded, so front() exists. The numbers in the report are
    // positions in this DAT's games, so names must be looked up in the same dat that haveMiss was
    // given.
    const DatFile& dat = dats.front();
    const HaveMissReport report = haveMiss(catalogue.DetectionTable(), dat);
    Output out;
    if (line.isSet(kMissingOption)) {
        for (const int g : report.missing) {
            out.append(toUtf8(datFullName(dat, dat.games[std::size_t(g)])));
            out.append('\n');
        }
    } else {
        // A line is the game's name, a tab and the IDs of the catalogue lines that hold it,
        // separated by commas, such as 12,40.
        for (const HaveMissGame& game : report.have) {
            out.append(toUtf8(datFullName(dat, dat.games[std::size_t(game.game)])));
            out.append('\t');
            for (std::size_t i = 0; i < game.lineIds.size(); ++i) {
                if (i > 0)
                    out.append(',');
                out.append(toUtf8(game.lineIds[i]));
            }
            out.append('\n');
        }
    }
    // Flushed first so that the list comes before the count when both go to a terminal. The count
    // goes to standard error, which keeps it out of a list sent to a file or pipe.
    out.flush();
    std::fprintf(stderr, "%zu of %d games present, %zu missing\n", report.have.size(), report.games,
                 report.missing.size());
    return kOk;
}

} // namespace cli
