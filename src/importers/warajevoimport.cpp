/*
 * Turns the records of a "software.dbf" into TAB-separated rows and hands them to the merge. The
 * lookup entries of the "addition.dbf" beside it are read in full first, because the short codes
 * and the file key of a record are resolved against them. Entries are cut at fixed character
 * positions, so they are split into UTF-8 characters before anything is taken out of them. If one
 * of the two tables cannot be opened, the import ends with a message before any row is built. The
 * folder list for the drive mapping comes from the same entries, parsed one at a time.
 */
#include "importers/warajevoimport.h"

#include "catalogue/cataloguedocument.h"
#include "engine/asciitext.h"
#include "engine/fieldlist.h"
#include "engine/paths.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/databaseimport.h"
#include "importers/dbasetable.h"

#include <algorithm>

namespace {

// The texts are UTF-8 converted from the table's code page, where every
// character was one byte: positions count characters.
std::vector<std::string> splitCharacters(std::string_view text) {
    // The lead byte gives the length of a character: the bytes C5 A1 41 become two elements, C5 A1
    // and 41. A stray continuation byte (80 to BF) counts as a character of its own.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // A sequence cut off by the end of the text becomes a shorter last element.
        length = std::min(length, text.size() - i);
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

// Characters first .. first + count - 1 (from 1); count < 0: to the end.
std::string mid(const std::vector<std::string>& characters, int first, int count) {
    std::string out;
    const int size = static_cast<int>(characters.size());
    // With first 2 and count 4, last is 5 and the loop takes the indexes 1 to 4. A text that ends
    // earlier gives what is there, down to an empty string.
    const int last = count < 0 ? size : std::min(size, first - 1 + count);
    for (int i = std::max(first, 1) - 1; i < last; ++i)
        out += characters[static_cast<std::size_t>(i)];
    return out;
}

// A TAB inside a value would shift the row's later fields.
std::string rowValue(std::string value) {
    for (char& c : value)
        if (c == '\t')
            c = ' ';
    return value;
}

// The result is never empty and, except for the root, has no trailing slash: "software.dbf" gives
// ".", "/software.dbf" gives "/" and "/a/software.dbf" gives "/a".
std::string folderOf(const std::string& softwareFile) {
    const std::size_t slash = softwareFile.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : softwareFile.substr(0, slash);
}

} // namespace

std::string warajevoCode(const std::vector<std::string>& entries, char letter,
                         const std::string& value) {
    if (splitCharacters(value).size() != 4)
        return value;
    // An entry is the letter, the four characters of the code and the text from position 6 on:
    // "Vabcd Arcade" turns the game type "abcd" into "Arcade". The code is compared with its
    // letter case, and the first match wins.
    for (const std::string& entry : entries) {
        const std::vector<std::string> characters = splitCharacters(entry);
        if (characters.size() > 4 && characters[0] == std::string(1, letter) &&
            mid(characters, 2, 4) == value)
            return trimBlanks(mid(characters, 6, -1));
    }
    return value;
}

WarajevoFile warajevoFileEntry(const std::vector<std::string>& entries, const std::string& key) {
    WarajevoFile file;
    file.fileName = key;
    if (key.empty())
        return file;
    // A file entry holds the letter at position 1, an eight-character name at 2, the number at 10,
    // the path at 12 to 47 and the volume ID in parentheses at 48 to 60. An entry starting
    // "SJETPAC  01C:\GAMES\", filled up with blanks, gives the file "JETPAC.Z80", the number "01"
    // and the folder "C:\GAMES".
    for (const std::string& entry : entries) {
        const std::vector<std::string> characters = splitCharacters(entry);
        // Eleven characters are needed for a complete key field; this also makes reading entry[0]
        // valid below.
        if (characters.size() <= 10)
            continue;
        const char letter = entry[0];
        if (letter != 'M' && letter != 'O' && letter != 'S' && letter != 'T')
            continue;
        // The key covers the name and the number together, so two files with the same name and
        // different numbers stay apart.
        const std::string keyField = trimBlanks(mid(characters, 2, 10));
        if (!sameTextAscii(keyField, key))
            continue;
        const std::string stem = trimBlanks(mid(splitCharacters(keyField), 1, 8));
        std::string path;
        // The path field ends at position 47. A shorter entry still matches by its key, but
        // number, path and volume ID stay empty.
        if (characters.size() > 46) {
            file.number = trimBlanks(mid(characters, 10, 2));
            path = trimBlanks(mid(characters, 12, 36));
            if (characters.size() >= 60 && characters[47] == "(" && characters[59] == ")")
                file.volumeId = trimBlanks(mid(characters, 49, 11));
        }
        switch (letter) {
        case 'M':
            file.fileName = stem + ".MDR";
            file.directory = path;
            break;
        case 'S':
            file.fileName = stem + ".Z80";
            file.directory = path;
            break;
        case 'T':
            file.fileName = stem + ".TAP";
            file.directory = path;
            break;
        default: {
            // An "O" entry carries the file name inside its path, as the letter implies no
            // extension: "C:\TAPES\GAME.TZX" is split into "GAME.TZX" and "C:\TAPES\", whose last
            // separator is taken off below.
            const std::size_t slash = path.find_last_of("\\/");
            file.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
            file.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
            break;
        }
        }
        // Folders are kept without a trailing separator.
        while (!file.directory.empty() &&
               (file.directory.back() == '\\' || file.directory.back() == '/'))
            file.directory.pop_back();
        return file;
    }
    return file;
}

std::string warajevoAdditionFile(const std::string& softwareFile) {
    const std::string folder = folderOf(softwareFile);
    const std::string found =
        LongFileName(folder == "/" ? "/addition.dbf" : folder + "/addition.dbf");
    // When the search finds nothing, the lower-case path is returned, so callers have a name to
    // open.
    return found.empty() ? folder + "/addition.dbf" : found;
}

Result<std::vector<std::string>> readWarajevoEntries(DbaseTable& table) {
    std::vector<std::string> entries;
    const int field = table.fieldIndex("REDPODAT");
    if (field < 0)
        return failure("The table has no field REDPODAT.");
    for (table.first(); !table.atEnd(); table.next()) {
        // One unreadable record fails the whole reading; a partial list would make codes and files
        // look unknown.
        const DbaseValue<std::string> value = table.text(field);
        if (!value.ok())
            return failure(utf8Bytes(value.error));
        std::string entry = value.value;
        // The reader drops a character field's trailing blanks, but an entry's
        // parts stand at fixed places up to the field's width: a file entry
        // whose folder is short and has no volume ID would lose its number and
        // folder. File entries get their blanks back, as the table stores them.
        const DbaseField& redpodat = table.field(field);
        const bool fileEntry =
            !entry.empty() && std::string_view("MOST").find(entry[0]) != std::string_view::npos;
        // With a field width of 60, an ASCII file entry that ends at position 30 grows back to 60
        // characters and so passes the length checks of warajevoFileEntry. Code entries are left
        // alone, since their text is trimmed anyway.
        if (fileEntry && redpodat.type == 'C' && entry.size() < std::size_t(redpodat.length))
            entry.resize(std::size_t(redpodat.length), ' ');
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<std::vector<std::string>> readWarajevoEntries(const std::string& additionFile) {
    DbaseTable table;
    if (!table.open(pathString(additionFile)))
        return failure(utf8Bytes(table.errorString()));
    return readWarajevoEntries(table);
}

std::vector<std::string> warajevoDosDirectories(const std::string& softwareFile) {
    std::vector<std::string> directories;
    if (softwareFile.empty())
        return directories;
    const Result<std::vector<std::string>> entries =
        readWarajevoEntries(warajevoAdditionFile(softwareFile));
    // A table that cannot be read gives an empty list here, without a message; ImportWarajevo is
    // where the user is told.
    if (!entries)
        return directories;
    for (const std::string& entry : *entries) {
        if (entry.empty() || std::string_view("MOST").find(entry[0]) == std::string_view::npos)
            continue;
        // The entry is looked up in a list of its own with its own key, so the parsing stays in
        // warajevoFileEntry and an earlier entry with the same key cannot answer for it.
        const WarajevoFile file =
            warajevoFileEntry({entry}, trimBlanks(mid(splitCharacters(entry), 2, 10)));
        // Folders keep the order of their first appearance. They are compared exactly, so
        // spellings that differ in letter case are listed separately.
        if (!file.directory.empty() &&
            std::find(directories.begin(), directories.end(), file.directory) == directories.end())
            directories.push_back(file.directory);
    }
    return directories;
}

DatabaseImportResult ImportWarajevo(CatalogueDocument& document, const ImportRequest& request,
                                    Progress& progress, UserInterface& userInterface) {
    DatabaseImportResult result;
    if (request.files.empty())
        return result;
    // Just the first file of the request is imported; an empty request returned above without a
    // message.
    const std::string& softwareFile = request.files.front().path;
    const auto tell = [&](const std::string& message) {
        result.messages.push_back(message);
        userInterface.showMessage(message);
    };
    std::vector<std::string> entries;
    {
        // The block closes the lookup table and its progress display before the main table is
        // opened.
        DbaseTable addition;
        bool read = addition.open(pathString(warajevoAdditionFile(softwareFile)));
        if (read) {
            // Stoppable, but its position never moves: no stop can reach it.
            ProgressScope scope(progress, addition.recordCount(), kAdditionCaption, true);
            Result<std::vector<std::string>> readEntries = readWarajevoEntries(addition);
            read = readEntries.ok();
            if (read)
                entries = std::move(*readEntries);
        }
        if (!read) {
            tell(kAdditionError);
            return result;
        }
    }
    DbaseTable table;
    if (!table.open(pathString(softwareFile))) {
        tell(utf8Bytes(table.errorString()));
        return result;
    }
    const ColumnDefinitions& definitions = request.definitions;
    // A column beyond the end of the ticked list counts as not ticked.
    const auto isTicked = [&](std::size_t i) {
        return i < request.ticked.size() && request.ticked[i];
    };
    std::vector<std::string> rows;
    bool stopped = false;
    PathResolver resolver;
    UnreadableValues unreadable;
    {
        ProgressScope scope(progress, table.recordCount(), kDatabaseImportCaption, true);
        int count = 0;
        for (table.first(); !table.atEnd(); table.next()) {
            // Counted before a record can be skipped, so the position reported by the next kept
            // record is still right.
            ++count;
            WarajevoFile file;
            // The file is looked up in a pass of its own, because the decision to skip the record
            // comes before its values are read, wherever the file column stands among the
            // definitions.
            for (std::size_t i = 0; i < definitions.size(); ++i)
                if (isTicked(i) && definitions[i].Kind == kFileEntry)
                    file = warajevoFileEntry(entries,
                                             trimBlanks(ReadTableValue(table, definitions[i])));
            // The resolving stands first in the condition, so it runs even when records without a
            // game file are wanted.
            if (!ResolveImportFile(file.directory, file.fileName, request.driveMap, &resolver) &&
                !request.importNonExisting) {
                result.merge.skipped.push_back(
                    {joinedPath(file.directory, file.fileName),
                     file.fileName.empty() ? "no file entry" : "game file not found"});
                continue;
            }
            StringList values;
            // The field number of the next value (the file entry gives four).
            int field = 1;
            // A value that cannot be read (a memo whose file is missing)
            // leaves its cell as it is.
            auto read = [&](const Tcolumndefinition& definition) {
                // The row is pushed after its values are read, so rows.size() is already the index
                // it will get.
                std::string error;
                std::string value = ReadTableValue(table, definition, &error);
                if (!error.empty())
                    unreadable.note(static_cast<int>(rows.size()), field, definition.SourceName,
                                    table.recordNumber() + 1, error);
                return value;
            };
            for (std::size_t i = 0; i < definitions.size(); ++i) {
                if (!isTicked(i))
                    continue;
                const Tcolumndefinition& definition = definitions[i];
                switch (definition.Kind) {
                case kGameType:
                    values.push_back(warajevoCode(entries, 'V', read(definition)));
                    break;
                case kLanguage:
                    values.push_back(warajevoCode(entries, 'J', read(definition)));
                    break;
                case kAuthors:
                    values.push_back(warajevoCode(entries, 'P', read(definition)));
                    break;
                case kFileEntry:
                    // Four fields go in as one string. The continue then bypasses the rowValue
                    // call below, which would turn the TABs between them into blanks. If this is
                    // the second ticked column, it fills the fields 2 to 5 and the next value is
                    // noted as field 6.
                    values.push_back(rowValue(file.fileName) + '\t' + rowValue(file.number) + '\t' +
                                     rowValue(file.directory) + '\t' + rowValue(file.volumeId));
                    field += 4;
                    continue;
                default:
                    values.push_back(read(definition));
                    break;
                }
                ++field;
                values.back() = rowValue(values.back());
            }
            progress.SetPosition(count);
            // The record at which the stop is noticed is dropped; the rows before it are kept.
            if (progress.Stopped()) {
                stopped = true;
                break;
            }
            rows.push_back(JoinStringsChar(values, '\t'));
        }
    }
    // Rows gathered before a stop are handed over too, with the flag telling the merge about it.
    mergeTableRows(document, request, rows, stopped, progress, result, userInterface, unreadable);
    return result;
}
