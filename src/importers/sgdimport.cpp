/*
 * Turns S.G.D. catalogue files into rows for the games table. ImportSgd reads the GAMEDIR folders,
 * then takes the ticked files one by one: convertSgdLine makes a row of each usable line, and a
 * file's rows are merged in one call once the whole file has been read. Both share an SgdContext,
 * which must be filled before a line is converted. Its folder list is indexed by the path number
 * in the line, so the order of that list matters. Rows carry no column names, so their values must
 * follow the order of the destination list.
 */
#include "importers/sgdimport.h"

#include "catalogue/cataloguedocument.h"
#include "engine/asciitext.h"
#include "engine/databasegrid.h"
#include "engine/fieldlist.h"
#include "engine/paths.h"
#include "engine/progress.h"
#include "engine/regularfile.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/dbasecodepage.h"

#include <array>
#include <exception>

namespace {

// DOS text of S.G.D. files.
const DbaseCodePage& cp437() {
    static const DbaseCodePage codePage(437);
    return codePage;
}

// Drops blanks inside the text as well as around it: "GAMEDIR = X" becomes "GAMEDIR=X", and a
// padded "GAME    .TAP" becomes "GAME.TAP".
std::string withoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

// Bytes first .. first + count - 1 (from 1) of the line.
std::string_view cut(std::string_view line, int first, int count) {
    // For first = 0 this wraps round to a huge number; the test of first below catches that before
    // begin is used. A line that ends early gives a shorter piece, since substr stops at its end.
    const std::size_t begin = static_cast<std::size_t>(first - 1);
    if (first < 1 || begin >= line.size())
        return {};
    return line.substr(begin, static_cast<std::size_t>(count));
}

// The name with its extension replaced (or added).
std::string withExtension(const std::string& name, const std::string& extension) {
    // A dot counts only after the last separator: with ".JPG", "A.B/GAME" becomes "A.B/GAME.JPG",
    // while "GAME.TAP" becomes "GAME.JPG".
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot) + extension;
    return name + extension;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, not a path from the root.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// A TAB inside a value would shift the row's later fields.
std::string rowValue(std::string value) {
    for (char& c : value)
        if (c == '\t')
            c = ' ';
    return value;
}

} // namespace

bool readTextLines(const std::string& file, std::vector<std::string>& lines) {
    // Emptied first, so a failed read leaves no lines of an earlier file behind.
    lines.clear();
    // A named pipe in place of a data file would never end.
    const Result<std::string> data = readRegularFile(file);
    if (!data)
        return false;
    lines = splitLines(*data);
    return true;
}

bool readSgdGameDirectories(const std::string& settingsFile,
                            std::vector<std::string>& directories) {
    std::vector<std::string> lines;
    if (settingsFile.empty() || !readTextLines(settingsFile, lines))
        return false;
    for (const std::string& line : lines) {
        const std::string compact = withoutBlanks(line);
        // Even a bare "GAMEDIR=" adds an entry. Path numbers count these lines, so leaving one out
        // would shift the folders after it.
        if (compact.size() >= 8 &&
            sameTextAscii(std::string_view(compact).substr(0, 8), "GAMEDIR="))
            directories.push_back(cp437().toUtf8(compact.substr(8)));
    }
    return true;
}

std::string sgdModel(const std::string& value) {
    // The two lists are parallel: FindField gives the place in the first and GetField reads that
    // place in the second, so "4/1" at index 6 gives "48k/128k". A code added to one list needs
    // its partner in the other.
    int index = 0;
    if (FindField("16|48|128|US0|+2|+3|4/1|Pentag", trimBlanks(value), index, false, '|'))
        return GetField("16k|48k|128k|USR0|+2/+2A|+3|48k/128k|Pentagon", index, '|');
    return value;
}

std::string sgdOrigin(const std::string& value) {
    // Only single capital letters are codes; "c" or a longer text comes back as it is.
    if (value.size() != 1)
        return value;
    switch (value[0]) {
    case 'B':
        return "Buggered/corrupted";
    case 'C':
        return "Compilation";
    case 'H':
        return "Hacked";
    case 'I':
        return "Incomplete";
    case 'M':
        return "Magazine";
    case 'O':
        return "Original";
    case 'R':
        return "Re-Release";
    case 'T':
        return "Type-in";
    default:
        return value;
    }
}

std::string sgdEmulator(const std::string& value) {
    static const std::array<const char*, 11> names = {
        "Z80",   "JPP", "Warajevo",         "X128",         "WSpecEm", "ZX", "Spanish",
        "ZX-32", "R80", "Russian/Shalayev", "Russian/Yudin"};
    // -1 doubles as the sign for "no number", so a written "-1" gives an empty text too. Numbers 0
    // to 10 index the names; "11" comes back as "11".
    const int number = StrToIntDefTrim(value, -1);
    if (number == -1)
        return {};
    if (number >= 0 && number < static_cast<int>(names.size()))
        return names[static_cast<std::size_t>(number)];
    return value;
}

std::string findSgdSideFile(const std::string& directory, const std::string& fileName,
                            const std::string& subDirectory,
                            const std::vector<std::string>& extensions, PathResolver* resolver) {
    if (directory.empty() || fileName.empty())
        return {};
    // There are no short names here: the short form of the game's file is its
    // own name when it exists, and no candidate when it does not.
    const std::string shortForm = ShortFileName(joinPath(directory, fileName));
    // When shortForm has no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is
    // taken.
    const std::string shortName =
        shortForm.empty() ? std::string() : shortForm.substr(shortForm.rfind('/') + 1);
    // The order of the extensions is a ranking: both forms of the name are tried with ".JPG"
    // before ".GIF" is looked at, and the first hit ends the search.
    for (const std::string& extension : extensions) {
        const std::string folder = joinPath(directory, subDirectory);
        const auto longName = [resolver](const std::string& path) {
            return resolver ? resolver->file(path) : LongFileName(path);
        };
        std::string found = longName(joinPath(folder, withExtension(fileName, extension)));
        if (found.empty() && !shortName.empty() && shortName != fileName)
            found = longName(joinPath(folder, withExtension(shortName, extension)));
        if (!found.empty())
            return found;
    }
    return {};
}

bool convertSgdLine(std::string_view line, const SgdContext& context, std::string& row,
                    SkippedRow* why) {
    row.clear();
    // Tested before any cut, so the path number and file name (bytes 94 to 117) lie inside the
    // line. An empty line sets no reason, and ImportSgd therefore passes over it without listing
    // it as skipped.
    if (line.size() < kSgdLineLength || !context.definitions || !context.ticked) {
        if (why && !line.empty())
            *why = {trimBlanks(std::string(line.substr(0, std::min<std::size_t>(line.size(), 36)))),
                    "line too short"};
        return false;
    }
    // Path numbers count from 0: "  0" names the first GAMEDIR folder. Text that is no number
    // becomes -1, which fails the range test below.
    const int pathIndex = StrToIntDefTrim(cut(line, 115, 3), -1);
    std::string fileName = cp437().toUtf8(withoutBlanks(cut(line, 94, 12)));
    std::string directory;
    bool exists = false;
    static const DriveMap noMap;
    // Outside the range directory stays empty and exists stays false, so the line gives a row only
    // with importNonExisting set. Its side files are then empty too, since findSgdSideFile needs a
    // directory.
    if (pathIndex >= 0 && pathIndex < static_cast<int>(context.gameDirectories.size())) {
        directory = context.gameDirectories[static_cast<std::size_t>(pathIndex)];
        exists = ResolveImportFile(directory, fileName,
                                   context.driveMap ? *context.driveMap : noMap, context.resolver);
    }
    if (!exists && !context.importNonExisting) {
        if (why)
            *why = {directory.empty() ? fileName : joinPath(directory, fileName),
                    pathIndex >= 0 && pathIndex < static_cast<int>(context.gameDirectories.size())
                        ? "game file not found"
                        : "no GAMEDIR for its path number"};
        return false;
    }
    // Folders are written without a trailing separator, as the folder scan
    // writes them, so that one folder is one folders line.
    const ColumnDefinitions& definitions = *context.definitions;
    StringList values;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        // Definitions past the end of a shorter ticked list count as not ticked.
        if (i >= context.ticked->size() || !(*context.ticked)[i])
            continue;
        const Tcolumndefinition& definition = definitions[i];
        std::string value;
        switch (definition.Kind) {
        case kFileName:
            value = trimBlanks(fileName) == "." ? std::string() : fileName;
            break;
        case kDirectory:
            value = directory;
            break;
        case kInlayCard:
            // Without the column in the games table the disk is not searched, but the empty value
            // is still pushed below, which keeps the later values in their places. The other three
            // side files work the same way.
            if (context.hasInlay)
                value = findSgdSideFile(directory, fileName, "INLAYS", {".JPG", ".GIF"},
                                        context.resolver);
            break;
        case kExtraScreen:
            if (context.hasScreen)
                value = findSgdSideFile(directory, fileName, "SCRSHOT", {".SCR"}, context.resolver);
            break;
        case kExtraInfo:
            if (context.hasInfo)
                value = findSgdSideFile(directory, fileName, "INFO", {".SCO", ".TXT"},
                                        context.resolver);
            break;
        case kPokes:
            if (context.hasPokes)
                value = findSgdSideFile(directory, fileName, "POKES", {".POK"}, context.resolver);
            break;
        default:
            // Cut while the text is still code page 437, where a character is one byte; in UTF-8
            // an accented letter takes more than one and would shift the positions. The code
            // lookups come last, on the trimmed and converted text.
            value =
                cp437().toUtf8(trimBlanks(cut(line, definition.FirstChar, definition.CharCount)));
            if (definition.Kind == kModel)
                value = sgdModel(value);
            else if (definition.Kind == kOrigin)
                value = sgdOrigin(value);
            else if (definition.Kind == kEmulator)
                value = sgdEmulator(value);
            break;
        }
        values.push_back(rowValue(std::move(value)));
    }
    row = JoinStringsChar(values, '\t');
    return true;
}

DatabaseImportResult ImportSgd(CatalogueDocument& document, const ImportRequest& request,
                               Progress& progress, UserInterface& userInterface) {
    DatabaseImportResult result;
    const auto tell = [&](const std::string& message) {
        result.messages.push_back(message);
        userInterface.showMessage(message);
    };
    SgdContext context;
    if (!readSgdGameDirectories(request.settingsFile, context.gameDirectories))
        tell(kSgdIniError);
    // An unreadable settings file ends up here as well, as it gives no folders. Any answer but Yes
    // leaves before a catalogue file is opened.
    if (context.gameDirectories.empty()) {
        if (userInterface.ask(kNoGameDirQuestion, true) != Answer::Yes)
            return result;
    }
    context.definitions = &request.definitions;
    context.ticked = &request.ticked;
    context.importNonExisting = request.importNonExisting;
    context.driveMap = &request.driveMap;
    // One resolver serves all files of the import, so its folder listings are reused. The context
    // only points to it, so it must live until the last line is converted.
    PathResolver resolver;
    context.resolver = &resolver;
    // Must come from the same definitions and ticks as the context holds; otherwise values would
    // land under the wrong columns.
    const std::string destinations = BuildDestinationList(request.definitions, request.ticked);
    TDatabaseGrid& games = document.DetectionTable();
    for (const ImportFile& file : request.files) {
        if (!file.ticked)
            continue;
        // Asked anew for each file, so the flags fit the table as the merges before have left it.
        context.hasInlay = games.ColumnIndex("Inlay Card") >= 0;
        context.hasScreen = games.ColumnIndex("Extra Screen") >= 0;
        context.hasInfo = games.ColumnIndex("Extra Info") >= 0;
        context.hasPokes = games.ColumnIndex("Pokes") >= 0;
        bool failed = false;
        bool mergeStopped = false;
        try {
            std::vector<std::string> lines;
            if (!readTextLines(file.path, lines)) {
                failed = true;
            } else {
                std::vector<std::string> rows;
                std::vector<SkippedRow> skipped;
                bool stopped = false;
                {
                    // The block around this scope ends it before MergeImportRows gets the same
                    // progress object.
                    ProgressScope scope(progress, static_cast<int>(lines.size()), kImportCaption,
                                        true);
                    for (std::size_t i = 0; i < lines.size(); ++i) {
                        progress.SetPosition(static_cast<int>(i));
                        if (progress.Stopped()) {
                            stopped = true;
                            break;
                        }
                        std::string row;
                        SkippedRow why;
                        if (convertSgdLine(lines[i], context, row, &why))
                            rows.push_back(std::move(row));
                        else if (!why.name.empty())
                            skipped.push_back(std::move(why));
                    }
                }
                // Rows of a file whose reading was stopped are not merged, so no file enters the
                // table half read.
                if (stopped) {
                    result.stopped = true;
                } else {
                    // Data starts at row 0, as there is no heading line among the rows.
                    MergeResult merged = MergeImportRows(document, rows, 0, destinations, progress);
                    if (!merged.error.empty()) {
                        result.refused = merged.error;
                        tell(merged.error);
                        // A refused merge ends the whole import; what earlier files merged stays
                        // counted in result.
                        break;
                    }
                    // Lines that gave no row are listed ahead of those the merge itself skipped.
                    merged.skipped.insert(merged.skipped.begin(), skipped.begin(), skipped.end());
                    addMergeResult(result.merge, merged);
                    ++result.merges;
                    mergeStopped = merged.stopped;
                }
            }
        } catch (const std::exception&) {
            // An exception costs only the current file: kDatError is shown and the loop goes on
            // with the next one.
            failed = true;
        }
        if (failed)
            tell(kDatError);
        if (mergeStopped) {
            result.stopped = true;
            result.merge.stopped = true;
            break;
        }
    }
    result.selectFirstLine = true;
    return result;
}
