/*
 * Imports a TAB-separated text file whose first line holds the column names. ImportTextFile has
 * readImportText decode, split and check the file, then MapImportColumns turns the heading into a
 * destination list, and MergeImportRows takes the lines after it. A mapping starts as a proposal;
 * the dialog is asked only when a column has no proposed destination. Entries of the pick list
 * that begin with '*' are standard columns the table lacks, and the star must survive until
 * applyMapping, which adds those columns.
 */
#include "importers/textimport.h"

#include "catalogue/catalogcolumns.h"
#include "catalogue/cataloguedocument.h"
#include "engine/asciitext.h"
#include "engine/databasegrid.h"
#include "engine/regularfile.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "importers/standardcolumns.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <initializer_list>
#include <sys/stat.h>

namespace {

struct Association {
    std::initializer_list<const char*> aliases;
    const char* destination;
};

// Read in both directions by ProposeDestination: from a standard name to its aliases and from an
// alias to its standard name. Aliases of one row are not matched with each other.
const Association kAssociations[] = {
    {{"name", "program", "game", "program name"}, "Game name"},
    {{"re-release name", "re-release program", "re-release game", "re-release program name"},
     "Re-Release Game name"},
    {{"genre"}, "Game type"},
    {{"author", "authors"}, "Author(s)"},
    {{"joystick"}, "Joysticks"},
    {{"file"}, "File name"},
    {{"CRC32", "checksum"}, "CRC"},
    {{"Size"}, "File size"},
    {{"File type", "File description"}, "Type"},
};

std::string_view withoutStar(std::string_view entry) {
    return !entry.empty() && entry.front() == '*' ? entry.substr(1) : entry;
}

} // namespace

std::vector<std::string> importPickList(const TDatabaseGrid& games) {
    // Ignoring comes first in the list; the table's own columns follow, then the starred ones.
    std::vector<std::string> list = {kIgnoreData};
    // A line's ID is the catalogue's own: no import writes it.
    const std::string& key = games.PrimaryKeyColumn();
    for (int col = 0; col < games.ColCount(); ++col)
        if (!sameTextAscii(games.columnName(col), "ID") &&
            !sameTextAscii(games.columnName(col), key))
            list.emplace_back(games.columnName(col));
    for (const std::string& name : splitFields(StandardColumnNames, '|'))
        if (games.ColumnIndex(name) < 0)
            list.push_back("*" + name);
    return list;
}

// Tries three matches in falling order of certainty and returns the entry with its star, or an
// empty text. The same name wins; next, a standard heading takes an alias column, so "Game name"
// finds a table column "Program"; last, an alias heading takes the standard column, so "genre"
// finds "Game type".
std::string ProposeDestination(const std::vector<std::string>& pickList, const std::string& name) {
    for (const std::string& entry : pickList)
        if (sameTextAscii(withoutStar(entry), name))
            return entry;
    for (const Association& association : kAssociations) {
        if (!sameTextAscii(association.destination, name))
            continue;
        for (const std::string& entry : pickList)
            for (const char* alias : association.aliases)
                if (sameTextAscii(withoutStar(entry), alias))
                    return entry;
    }
    for (const Association& association : kAssociations) {
        bool listed = false;
        for (const char* alias : association.aliases)
            listed = listed || sameTextAscii(alias, name);
        if (!listed)
            continue;
        for (const std::string& entry : pickList)
            if (sameTextAscii(withoutStar(entry), association.destination))
                return entry;
    }
    return std::string();
}

std::vector<ColumnMapping> proposeMapping(const std::vector<std::string>& pickList,
                                          const std::string& heading, const std::string& ignore) {
    std::vector<ColumnMapping> mapping;
    for (const std::string& column : splitFields(heading, '\t')) {
        std::string destination = ProposeDestination(pickList, column);
        // Another catalogue's line IDs (as export writes them) are no data here.
        if (destination.empty() && sameTextAscii(column, "ID"))
            destination = kIgnoreData;
        if (destination.empty()) {
            int index = 0;
            // The ignore list is consulted only for a column without a proposal, so a name that
            // matches the table is imported even when listed there. kNoDestination is what makes
            // MapImportColumns ask.
            destination =
                FindField(ignore, column, index, false, '|') ? kIgnoreData : kNoDestination;
        }
        mapping.push_back({column, destination});
    }
    return mapping;
}

std::string applyMapping(TDatabaseGrid& games, const std::vector<ColumnMapping>& mapping) {
    std::string destinations;
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        // The separator is written for ignored columns too, so each destination keeps the position
        // of its column: "Game name", an ignored column and "CRC" give "Game name||CRC".
        if (i > 0)
            destinations += '|';
        const std::string& entry = mapping[i].destination;
        if (entry == kIgnoreData || entry == kNoDestination || entry.empty())
            continue;
        if (entry.front() == '*') {
            const std::string name(withoutStar(entry));
            // The result is not needed: when two headings share a starred entry, the second call
            // finds the column present and adds nothing.
            addStandardColumn(games, name);
            destinations += name;
        } else {
            destinations += entry;
        }
    }
    return destinations;
}

std::string unescapedExportText(const std::string& text) {
    if (text.find('\\') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            // Both characters are consumed together, so an escaped backslash followed by "n" gives
            // a backslash and an "n", not a line end. A backslash before another character, or at
            // the very end, is kept.
            if (next == '\\' || next == 'r' || next == 'n') {
                out += next == '\\' ? '\\' : next == 'r' ? '\r' : '\n';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Changes data in place and returns an error message, empty on success. The byte-order mark
// decides the encoding; text without one is only checked for NUL bytes, in its first 4096 bytes,
// and otherwise left as it is.
std::string decodedImportText(std::string& data) {
    const auto starts = [&](std::initializer_list<unsigned char> bytes) {
        if (data.size() < bytes.size())
            return false;
        std::size_t i = 0;
        for (const unsigned char b : bytes)
            if (static_cast<unsigned char>(data[i++]) != b)
                return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF})) {
        data.erase(0, 3);
    } else if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        // UTF-16 with its byte-order mark becomes UTF-8, as the cells hold it.
        QStringDecoder decoder(starts({0xFF, 0xFE}) ? QStringConverter::Utf16LE
                                                    : QStringConverter::Utf16BE);
        const QString text = decoder.decode(
            QByteArrayView(data.data() + 2, static_cast<qsizetype>(data.size() - 2)));
        if (decoder.hasError())
            return kBadUtf16Text;
        data = text.toStdString();
    } else if (std::string_view(data).substr(0, 4096).find('\0') != std::string_view::npos) {
        return kNulBytesInText;
    }
    // A DOS end-of-file byte (^Z) ends the text; line ends after it do not count.
    std::size_t end = data.size();
    while (end > 0 && (data[end - 1] == '\r' || data[end - 1] == '\n'))
        --end;
    // Only a ^Z at the end counts, one further up stays in the text. "a", CR LF, ^Z, CR LF is cut
    // to "a", CR LF; without a ^Z the trailing line ends are kept.
    if (end > 0 && data[end - 1] == '\x1a') {
        while (end > 0 && data[end - 1] == '\x1a')
            --end;
        data.resize(end);
    }
    return {};
}

bool MapImportColumns(TDatabaseGrid& games, std::string& heading, const std::string& ignore,
                      const MappingDialog& dialog) {
    const std::vector<std::string> pickList = importPickList(games);
    std::vector<ColumnMapping> mapping = proposeMapping(pickList, heading, ignore);
    bool open = false;
    for (const ColumnMapping& row : mapping)
        open = open || row.destination == kNoDestination;
    // An empty dialog counts as a refusal when a column is open. The table and heading are still
    // untouched here, because columns are added only by applyMapping below.
    if (open && (!dialog || !dialog(mapping, pickList)))
        return false;
    // From here on heading holds the '|'-separated destinations instead of the file's column
    // names.
    heading = applyMapping(games, mapping);
    return true;
}

std::string readImportText(const std::string& file, std::vector<std::string>& lines,
                           bool* fromExport) {
    lines.clear();
    if (fromExport)
        *fromExport = false;
    // Opened without waiting on a named pipe or a device in the file's place.
    struct stat info {};
    // Gives a missing file its own message, apart from one that exists but cannot be read.
    if (::stat(file.c_str(), &info) != 0)
        return kTextFileNotFound;
    Result<std::string> read = readRegularFile(file);
    if (!read)
        return kErrorReadingTextFile;
    std::string& data = *read;
    if (const std::string problem = decodedImportText(data); !problem.empty())
        return problem;
    // Lines end at CR LF, CR or LF; a line end at the very end starts no line.
    lines = splitLines(data);
    const bool exported = !lines.empty() && lines.front() == kExportMarker;
    if (exported) {
        lines.erase(lines.begin());
        // Unescaping must follow the splitting: a line end restored inside a value would otherwise
        // break its row in two.
        for (std::string& line : lines)
            line = unescapedExportText(line);
    }
    if (fromExport)
        *fromExport = exported;
    if (lines.empty())
        return kEmptyTextFile;
    if (lines.front().empty())
        return kEmptyHeading;
    // One unnamed column refuses the file: a heading of "Name", TAB, TAB, "CRC" has an empty
    // second field.
    for (const std::string& column : splitFields(lines.front(), '\t'))
        if (column.empty())
            return kEmptyColumnHeaders;
    return std::string();
}

bool ImportTextFile(CatalogueDocument& document, const std::string& file, const std::string& ignore,
                    const MappingDialog& dialog, UserInterface& ui, Progress& progress,
                    MergeResult* result) {
    std::vector<std::string> lines;
    if (const std::string message = readImportText(file, lines); !message.empty()) {
        ui.showMessage(message);
        return false;
    }
    // A copy, since MapImportColumns overwrites it with the destinations.
    std::string destinations = lines.front();
    if (!MapImportColumns(document.DetectionTable(), destinations, ignore, dialog))
        return false;
    // Row 0 is the heading, so the data starts at 1.
    const MergeResult merged = MergeImportRows(document, lines, 1, destinations, progress);
    // Handed out before the error check, so the caller gets the details of a refused merge as
    // well.
    if (result)
        *result = merged;
    if (!merged.error.empty()) {
        ui.showMessage(merged.error);
        return false;
    }
    return true;
}
