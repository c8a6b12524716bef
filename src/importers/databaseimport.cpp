/*
 * Recognises the folders of foreign game databases, describes their columns, and carries their
 * rows into a catalogue. A source's entry from databaseSource supplies its file names, default and
 * forced kinds and import function; column definitions then link source fields to catalogue
 * columns through an import kind. The list of definitions and the parallel list of ticks must stay
 * in step, since they decide both which columns are created and which destinations a merge gets.
 * DOS paths are matched to real files by PathResolver, which caches folder listings, and
 * mergeTableRows performs the final merge and reports values that could not be read.
 */
#include "importers/databaseimport.h"

#include "catalogue/catalogcolumns.h"
#include "engine/asciitext.h"
#include "engine/databasegrid.h"
#include "engine/fieldlist.h"
#include "engine/paths.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/dbasetable.h"
#include "importers/sgdimport.h"
#include "importers/warajevoimport.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Indexed by import kind, so the order must follow the kind numbers. These texts also serve as
// catalogue column names. The last entry names four columns joined with '|', which is why code
// that creates columns splits the name first.
const std::array<const char*, kImportKindCount> kKindNames = {
    "Unknown data",
    "Game name",
    "Year",
    "Publisher",
    "Model",
    "Players",
    "Together",
    "Joysticks",
    "File name",
    "Game type",
    "Directory",
    "File size",
    "Original screen",
    "Origin",
    "Volume ID",
    "Emulator",
    "AY Sound",
    "Multiload",
    "Language",
    "Score",
    "Author(s)",
    "Inlay Card",
    "Extra Screen",
    "Extra Info",
    "Pokes",
    "File type",
    "Remarks",
    "Future expansion",
    "Block position",
    "Marking sign",
    "Problems",
    "Startup Options",
    "Short name",
    "File name|#|Directory|Volume ID",
};

// Accepts both separators, because a path may come from this system or from DOS.
std::string_view fileNamePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension is passed with its dot. The strict size comparison means a name that consists of
// the extension alone, such as ".dbf", does not match.
bool hasExtension(std::string_view name, std::string_view extension) {
    return name.size() > extension.size() &&
           sameTextAscii(name.substr(name.size() - extension.size()), extension);
}

// The first and count arguments give a field's place in a fixed-width text line, counted from 1.
// They stay 0 where fields are found by name.
Tcolumndefinition definition(const char* name, std::uint8_t kind, std::uint8_t type,
                             std::uint8_t first = 0, std::uint8_t count = 0) {
    return Tcolumndefinition{name, kind, type, first, count};
}

} // namespace

// ---- Sources ----------------------------------------------------------------

bool isMainFile(ImportSource source, std::string_view path) {
    // The entry's main file is either a whole name or a pattern with a leading '*'. For "*.dbf"
    // the part after the star is compared with the end of the name; letter case is ignored in both
    // forms.
    const DatabaseSource* entry = databaseSource(source);
    if (entry == nullptr)
        return false;
    const std::string_view name = fileNamePart(path);
    if (entry->mainFile.starts_with('*'))
        return hasExtension(name, entry->mainFile.substr(1));
    return sameTextAscii(name, entry->mainFile);
}

bool isCompanionFile(ImportSource source, std::string_view path) {
    const DatabaseSource* entry = databaseSource(source);
    if (entry == nullptr)
        return false;
    const std::string_view name = fileNamePart(path);
    // Unused places in the companion list are empty strings and must not match anything.
    for (const std::string_view companion : entry->companionFiles)
        if (!companion.empty() && sameTextAscii(name, companion))
            return true;
    return false;
}

// Needs both a main file and a companion file before it calls the folder a source folder, but
// fills mainFiles either way. An unreadable folder gives an empty result instead of an exception,
// because every file system call here takes an error code.
SourceFolder examineSourceFolder(ImportSource source, const std::string& folder) {
    SourceFolder result;
    if (source == ImportSource::None || folder.empty())
        return result;
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        names.push_back(it->path().filename().string());
    }
    // A directory is read in no particular order. Sorting keeps the list of main files the same
    // from run to run, and settles which file wins when two companions differ only in letter case:
    // the last one.
    std::sort(names.begin(), names.end());
    const std::string base(folderWithoutSlash(folder));
    bool main = false;
    bool companion = false;
    for (const std::string& name : names) {
        const std::string path = base == "/" ? "/" + name : base + "/" + name;
        if (isMainFile(source, path)) {
            main = true;
            FoundFile file;
            file.path = path;
            // Reading the size leaves the file's permissions alone.
            GetFileSize64(path, file.size, false);
            result.mainFiles.push_back(std::move(file));
        }
        // Tested separately from the main file rather than as an alternative, so one file can
        // count as both.
        if (isCompanionFile(source, path)) {
            companion = true;
            // The entry cannot be null here, as isCompanionFile returns true only when it found
            // one.
            if (databaseSource(source)->companionIsSettings)
                result.settingsFile = path;
        }
    }
    result.isSourceFolder = main && companion;
    return result;
}

// ---- Column definitions ---------------------------------------------------------

std::string importKindName(int kind) {
    if (kind < 0 || kind >= kImportKindCount)
        return {};
    return kKindNames[static_cast<std::size_t>(kind)];
}

std::string importColumnTypeName(int columnType) {
    switch (columnType) {
    case kNumberColumn:
        return "Number";
    case kFileColumn:
        return "File";
    default:
        return "Text";
    }
}

// Positions in a line of the SGD list, with one separator character between fields: Name takes 1
// to 36, 37 is skipped, and Year starts at 38. Changing a width therefore shifts every later
// start. The last four have neither a name nor a position in the line.
const ColumnDefinitions& sgdDefinitions() {
    static const ColumnDefinitions definitions = {
        definition("Name", kGameName, kTextColumn, 1, 36),
        definition("Year", kYear, kNumberColumn, 38, 4),
        definition("Publisher", kPublisher, kTextColumn, 43, 36),
        definition("Memory", kModel, kTextColumn, 80, 3),
        definition("# Players", kPlayers, kNumberColumn, 84, 1),
        definition("Together", kTogether, kTextColumn, 86, 1),
        definition("Joysticks", kJoysticks, kTextColumn, 88, 5),
        definition("PC-Name", kFileName, kFileColumn, 94, 12),
        definition("Type", kGameType, kTextColumn, 107, 7),
        definition("Path index", kDirectory, kFileColumn, 115, 3),
        definition("File size", kFileSize, kNumberColumn, 119, 7),
        definition("Original screen", kOriginalScreen, kTextColumn, 127, 1),
        definition("Origin", kOrigin, kTextColumn, 129, 1),
        definition("Volume ID", kVolumeId, kNumberColumn, 131, 4),
        definition("Emulator override", kEmulator, kTextColumn, 136, 2),
        definition("AY sound", kAySound, kTextColumn, 139, 1),
        definition("Multiload", kMultiload, kTextColumn, 141, 1),
        definition("Language", kLanguage, kTextColumn, 143, 3),
        definition("Score", kScore, kNumberColumn, 147, 3),
        definition("Author", kAuthors, kTextColumn, 151, 100),
        definition("", kInlayCard, kFileColumn),
        definition("", kExtraScreen, kFileColumn),
        definition("", kExtraInfo, kFileColumn),
        definition("", kPokes, kFileColumn),
    };
    return definitions;
}

// Matched by DefinitionsFromTable against the table's field names without regard to letter case,
// so their order here does not decide the order of the result.
const ColumnDefinitions& specBasePredefinitions() {
    static const ColumnDefinitions definitions = {
        definition("FILENAME", kFileName, kFileColumn),
        definition("FULL_NAME", kGameName, kTextColumn),
        definition("FILE_TYPE", kFileType, kTextColumn),
        definition("SIZE", kFileSize, kNumberColumn),
        definition("MACHINE", kModel, kTextColumn),
        definition("CATEGORY", kGameType, kTextColumn),
        definition("DEVELOPER", kAuthors, kTextColumn),
        definition("LANGUAGE", kLanguage, kTextColumn),
        definition("YEAR", kYear, kNumberColumn),
        definition("REMARKS", kRemarks, kTextColumn),
        definition("PATH", kDirectory, kFileColumn),
        definition("EMULATOR", kEmulator, kTextColumn),
    };
    return definitions;
}

const ColumnDefinitions& warajevoPredefinitions() {
    static const ColumnDefinitions definitions = {
        definition("DODATNI", kFutureExpansion, kTextColumn),
        definition("GODISTE", kYear, kNumberColumn),
        definition("KOMPJUTER", kModel, kTextColumn),
        definition("MATERJEZIK", kLanguage, kTextColumn),
        definition("OPIS", kRemarks, kTextColumn),
        definition("POZICIJA", kBlockPosition, kNumberColumn),
        definition("PRIORITET", kMarkingSign, kTextColumn),
        definition("PROBLEMI", kProblems, kNumberColumn),
        definition("PROIZVODJ", kAuthors, kTextColumn),
        definition("PUNOIME", kGameName, kTextColumn),
        definition("SIMULOPC", kStartupOptions, kTextColumn),
        definition("SKRACENO", kShortName, kTextColumn),
        definition("TRAKA", kFileEntry, kFileColumn),
        definition("VRSTA", kGameType, kTextColumn),
    };
    return definitions;
}

// kUnknownData in the entry means that the source has no default kind. Without that test, every
// unrecognised column would count as the default one.
bool isDefaultKind(ImportSource source, int kind) {
    const DatabaseSource* entry = databaseSource(source);
    return entry != nullptr && entry->defaultKind != kUnknownData && kind == entry->defaultKind;
}

bool isForcedKind(ImportSource source, int kind) {
    const DatabaseSource* entry = databaseSource(source);
    if (entry == nullptr)
        return false;
    // Places holding kUnknownData are filler and are passed over, so an unrecognised column is
    // never forced.
    for (const ImportKind forced : entry->forcedKinds)
        if (forced != kUnknownData && kind == forced)
            return true;
    return false;
}

// A field called "Memory" of the kind "Model" becomes "Memory (Model)", while "Year" of the kind
// "Year" stays "Year". A definition without a source name shows its kind alone.
std::string definitionLabel(const Tcolumndefinition& definition) {
    const std::string kind = importKindName(definition.Kind);
    std::string label = definition.SourceName.empty() ? kind : definition.SourceName;
    if (!sameTextAscii(label, kind))
        label += " (" + kind + ")";
    return label;
}

// Ticks a definition when the catalogue already has a column of that name, or when it is the
// source's default kind. The result has one tick per definition, in the same order.
std::vector<bool> initialTicks(ImportSource source, const ColumnDefinitions& definitions,
                               const TDatabaseGrid& games) {
    std::vector<bool> ticks;
    ticks.reserve(definitions.size());
    for (const Tcolumndefinition& definition : definitions)
        ticks.push_back(games.ColumnIndex(importKindName(definition.Kind)) >= 0 ||
                        isDefaultKind(source, definition.Kind));
    return ticks;
}

// Names the destinations in definition order, so the fields of each row must be laid out in that
// order too. A kind that names several columns contributes all of them: ticking "Year" and the
// combined file entry gives "Year|File name|#|Directory|Volume ID", five destinations from two
// ticks. A definition beyond the end of ticked counts as not ticked.
std::string BuildDestinationList(const ColumnDefinitions& definitions,
                                 const std::vector<bool>& ticked) {
    StringList names;
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (i < ticked.size() && ticked[i])
            names.push_back(importKindName(definitions[i].Kind));
    return JoinStringsChar(names, '|');
}

int CreateImportColumns(TDatabaseGrid& games, const ColumnDefinitions& definitions,
                        const std::vector<bool>& ticked) {
    int added = 0;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (i >= ticked.size() || !ticked[i])
            continue;
        for (const std::string& name : splitFields(importKindName(definitions[i].Kind), '|')) {
            // Looking the name up each time also covers columns added earlier in this loop, so two
            // definitions of the same kind create one column, and a second call with the same
            // ticks adds none.
            if (name.empty() || games.ColumnIndex(name) >= 0)
                continue;
            games.AddColumn(name, importColumnTypeName(definitions[i].ColumnType));
            ++added;
        }
    }
    // Done once all the columns exist, and also when none was added.
    ApplyColumnRoles(games);
    return added;
}

// Returns one definition per table field, in table order. A known field takes its predefined kind
// and type; any other is kept as unknown data, so the user can still see it. An empty path returns
// false with no error text, unlike a table that fails to open.
bool DefinitionsFromTable(const std::string& path, const ColumnDefinitions& predefined,
                          ColumnDefinitions& definitions, std::string& error) {
    definitions.clear();
    error.clear();
    if (path.empty())
        return false;
    DbaseTable table;
    if (!table.open(pathString(path))) {
        error = utf8Bytes(table.errorString());
        return false;
    }
    for (const DbaseField& field : table.fields()) {
        const auto match =
            std::find_if(predefined.begin(), predefined.end(), [&](const Tcolumndefinition& d) {
                return sameTextAscii(d.SourceName, field.name);
            });
        if (match != predefined.end()) {
            definitions.push_back(*match);
            continue;
        }
        Tcolumndefinition definition;
        definition.SourceName = field.name;
        definition.Kind = kUnknownData;
        definition.ColumnType = field.isInteger() ? kNumberColumn : kTextColumn;
        definitions.push_back(definition);
    }
    return true;
}

// Returns an empty string for a missing field, a blank one, an unreadable one and a position past
// the last record. Only an unreadable value that is not blank sets *error, and nothing here clears
// it, so a caller that reuses the string must empty it before each call.
std::string ReadTableValue(const DbaseTable& table, const Tcolumndefinition& definition,
                           std::string* error) {
    const int index = table.fieldIndex(definition.SourceName);
    if (index < 0 || table.atEnd())
        return {};
    // A blank field holds nothing; any other that cannot be read is damaged.
    auto unreadable = [&](const QString& reason) {
        if (error && !table.isBlank(index))
            *error = utf8Bytes(reason);
        return std::string();
    };
    if (definition.ColumnType != kNumberColumn) {
        const DbaseValue<std::string> value = table.text(index);
        return value.ok() ? value.value : unreadable(value.error);
    }
    if (table.field(index).isInteger()) {
        const DbaseValue<std::int64_t> value = table.integer(index);
        return value.ok() ? std::to_string(value.value) : unreadable(value.error);
    }
    const DbaseValue<std::string> value = table.text(index);
    if (!value.ok())
        return unreadable(value.error);
    // The digits alone, read as a whole number: leading zeros go, and a number
    // too large for 32 bits gives nothing.
    std::int64_t number = 0;
    // Tells a field holding zeros from one without digits: "000" gives "0", while "n/a" gives an
    // empty string.
    bool any = false;
    for (char c : value.value) {
        if (!isAsciiDigit(c))
            continue;
        any = true;
        number = number * 10 + (c - '0');
        // Checked after every digit, so the 64-bit number cannot overflow however long the text
        // is. Other characters are skipped rather than ending the number: "0048K" gives 48.
        if (number > std::numeric_limits<std::int32_t>::max())
            return {};
    }
    return any ? std::to_string(number) : std::string();
}

// ---- Game files on this disk ---------------------------------------------------

namespace {

// An 8.3 alias as DOS made it for a long name: "MANICM~1.TZX".
bool isShortAlias(std::string_view name) {
    // The stem before '~' has one to six characters, the name before the dot at most eight, and
    // the extension with its dot at most four. In "MANICM~1.TZX" the tilde is at 6, the dot at 8
    // and the length is 12, so every limit is just met.
    const std::size_t tilde = name.find('~');
    if (tilde == std::string_view::npos || tilde == 0 || tilde > 6)
        return false;
    const std::size_t dot = name.find('.');
    const std::size_t end = dot == std::string_view::npos ? name.size() : dot;
    if (end <= tilde + 1 || end > 8 || (dot != std::string_view::npos && name.size() - dot > 4))
        return false;
    for (std::size_t i = tilde + 1; i < end; ++i)
        if (!isAsciiDigit(name[i]))
            return false;
    return true;
}

// The characters of a long name an 8.3 alias keeps: letters and digits in
// upper case and the few others DOS allowed; blanks and dots go.
std::string aliasCharacters(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c == ' ' || c == '.')
            continue;
        const bool plain = isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
        // Any other byte becomes '_'. A letter outside ASCII that takes two bytes in UTF-8
        // therefore yields two underscores.
        kept += plain ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '_';
    }
    return kept;
}

// The stem (up to six characters) and extension an alias of this long name
// starts with.
std::pair<std::string, std::string> aliasParts(std::string_view name) {
    // A dot at the very start does not begin an extension, so the whole of ".profile" is the stem.
    // "Manic Miner II.tzx" gives "MANICM" and "TZX".
    const std::size_t dot = name.rfind('.');
    const std::string stem =
        aliasCharacters(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
    const std::string extension = dot == std::string_view::npos || dot == 0
                                      ? std::string()
                                      : aliasCharacters(name.substr(dot + 1));
    return {stem.substr(0, 6), extension.substr(0, 3)};
}

} // namespace

// Reads a folder once and keeps the result under the folder text as given, so files that appear
// later are not seen through the same stored listing. A folder that cannot be read is stored as an
// empty listing too. Names are grouped by their upper-case form, which makes a lookup without
// regard to letter case a single find.
const PathResolver::Listing& PathResolver::listing(const std::string& folder) {
    auto known = m_listings.find(folder);
    if (known != m_listings.end())
        return known->second;
    Listing entries;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? std::string(".") : folder, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code typeError;
        Entry entry{it->path().filename().string(), it->is_directory(typeError)};
        // The key is worked out from the name before push_back moves the entry; std::move by
        // itself changes nothing.
        entries[upperCaseAscii(entry.name)].push_back(std::move(entry));
    }
    // Names that differ only in letter case share a group. Sorting it makes the choice among them
    // independent of the order in which the directory was read.
    for (auto& [upper, list] : entries)
        std::sort(list.begin(), list.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return m_listings.emplace(folder, std::move(entries)).first->second;
}

// Returns every real name that can stand for the given one, best match first. Letter case variants
// may give several, an alias gives at most one, and aliases are tried only when no real name of
// the wanted sort, file or folder, matched.
std::vector<std::string> PathResolver::candidates(const std::string& folder,
                                                  const std::string& name, bool wantFolder) {
    const Listing& entries = listing(folder);
    std::vector<std::string> names;
    const auto found = entries.find(upperCaseAscii(name));
    if (found != entries.end()) {
        // The name as given first, then its other letter cases.
        for (const Entry& entry : found->second)
            if (entry.name == name && entry.folder == wantFolder)
                names.push_back(entry.name);
        for (const Entry& entry : found->second)
            if (entry.name != name && entry.folder == wantFolder)
                names.push_back(entry.name);
    }
    if (!names.empty() || !isShortAlias(name))
        return names;
    // An 8.3 alias: the long names whose alias starts alike, numbered ~1, ~2,
    // ... in name order (as DOS numbered names made one after another).
    const std::string upper = upperCaseAscii(name);
    const std::size_t tilde = upper.find('~');
    const std::size_t dot = upper.find('.');
    const std::string stem = upper.substr(0, tilde);
    const std::string extension = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
    // atoi stops at the dot. isShortAlias has allowed at most six digits here, so the value fits
    // an int.
    const int number = std::atoi(upper.c_str() + tilde + 1);
    std::vector<std::string> alike;
    for (const auto& [key, list] : entries)
        for (const Entry& entry : list) {
            if (entry.folder != wantFolder)
                continue;
            const auto [entryStem, entryExtension] = aliasParts(entry.name);
            // Compares only as many characters as the alias stem has, since a longer number leaves
            // less room: the stem of "MANIC~10.TZX" is "MANIC", which must still match entries
            // whose six characters are "MANICM".
            if (entryStem.substr(0, stem.size()) == stem && entryStem.size() >= stem.size() &&
                entryExtension == extension)
                alike.push_back(entry.name);
        }
    // By the name without its extension first: "Manic Miner.tzx" before
    // "Manic Miner II.tzx".
    const auto withoutExtension = [](const std::string& entry) {
        const std::size_t at = entry.rfind('.');
        return at == std::string::npos || at == 0 ? entry : entry.substr(0, at);
    };
    // Compared whole, "Manic Miner II.tzx" would come first, because a blank sorts before a dot,
    // and ~1 and ~2 would change places. Equal stems fall back to the full name, so the order is
    // the same every time.
    std::sort(alike.begin(), alike.end(), [&](const std::string& a, const std::string& b) {
        const std::string stemA = withoutExtension(a);
        const std::string stemB = withoutExtension(b);
        return stemA != stemB ? stemA < stemB : a < b;
    });
    // Numbers count from 1, so ~1 picks index 0. A number of 0 or one beyond the matches gives no
    // name rather than a near guess.
    if (number >= 1 && static_cast<std::size_t>(number) <= alike.size())
        names.push_back(alike[static_cast<std::size_t>(number - 1)]);
    return names;
}

std::string PathResolver::resolve(const std::string& folder, const std::string& name,
                                  bool wantFolder) {
    const std::vector<std::string> names = candidates(folder, name, wantFolder);
    return names.empty() ? std::string() : names.front();
}

std::vector<std::string> PathResolver::folders(const std::string& path) {
    // Every folder that matches apart from letter case, not only the first: the
    // file may lie in another one.
    return walkFolderPaths(
        path,
        [this](const std::string& folder, const std::string& name) {
            return candidates(folder, name, true);
        },
        kMaxFolderVariants);
}

std::string PathResolver::folder(const std::string& path) {
    const std::vector<std::string> found = folders(path);
    return found.empty() ? std::string() : found.front();
}

// Finds the folders first, then looks for the name in each until one holds it. With "/games" and
// "/Games" both present, a file that lies only in the second is still found. The result carries
// the spelling used on disk; an empty string means not found.
std::string PathResolver::file(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    // A path without a slash is looked up with an empty parent, which listing reads as the current
    // folder.
    std::vector<std::string> parents{std::string()};
    if (slash != std::string::npos) {
        // The slash is kept, so that a file directly under the root has "/" as its parent and not
        // an empty string, which would mean the current folder.
        parents = folders(path.substr(0, slash + 1));
        if (parents.empty())
            return {};
    }
    for (const std::string& parent : parents) {
        const std::string resolved = resolve(parent, name, false);
        if (!resolved.empty())
            return pathInFolder(parent, resolved);
    }
    return {};
}

// Turns a DOS directory and file name into the real ones on this disk. On success both are
// replaced and the result is true. When the file is missing the result is false and fileName stays
// as it was, yet directory may still have become a local path, so false does not mean that nothing
// changed.
bool ResolveImportFile(std::string& directory, std::string& fileName, const DriveMap& driveMap,
                       PathResolver* resolver) {
    if (directory.empty())
        return false;
    // A network path (\\SERVER\SHARE) lies on no drive here: it stays as it is.
    if (isUncPath(directory))
        return false;
    // Serves a caller that passes no resolver, and its cached listings last for this call only.
    // Passing the same resolver for many rows saves reading the same folders again.
    PathResolver ownResolver;
    if (!resolver)
        resolver = &ownResolver;
    const std::string local = driveMap.toLocal(directory);
    std::string name = fileName;
    // Works on a copy, so the backslashes remain in fileName if the file is not found.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string path = local == "/" ? "/" + name : local + "/" + name;
    std::string found;
    if (!name.empty())
        found = resolver ? resolver->file(path) : LongFileName(path);
    if (!found.empty()) {
        const std::size_t slash = found.rfind('/');
        // A file name may bring folders of its own, and these move into directory. With "/games"
        // and "SUB\GAME.TAP" found as spelled, directory becomes "/games/SUB" and fileName
        // "GAME.TAP".
        directory = slash == 0 ? std::string("/") : found.substr(0, slash);
        fileName = found.substr(slash + 1);
        return true;
    }
    const std::string longDirectory = resolver ? resolver->folder(local) : LongDirectoryName(local);
    directory = folderWithoutSlash(longDirectory.empty() ? local : longDirectory);
    return false;
}

std::vector<std::string> sgdDosDirectories(const std::string& /*mainFile*/,
                                           const std::string& settingsFile) {
    // The directories come from the settings file alone; the unused parameter keeps the same
    // signature as the functions for the other sources.
    std::vector<std::string> directories;
    readSgdGameDirectories(settingsFile, directories);
    return directories;
}

std::vector<std::string> specBaseDosDirectories(const std::string& mainFile,
                                                const std::string& /*settingsFile*/) {
    std::vector<std::string> directories;
    DbaseTable table;
    if (mainFile.empty() || !table.open(pathString(mainFile)))
        return directories;
    // Built here rather than looked up, because ReadTableValue needs only the field name and the
    // column type. A table without a PATH field yields empty values and so an empty list.
    const Tcolumndefinition path = definition("PATH", kDirectory, kFileColumn);
    for (table.first(); !table.atEnd(); table.next()) {
        const std::string value = trimBlanks(ReadTableValue(table, path));
        // Keeps each directory once, in the order of first appearance. Blanks are trimmed before
        // the comparison, so padding does not make two entries of one directory.
        if (!value.empty() &&
            std::find(directories.begin(), directories.end(), value) == directories.end())
            directories.push_back(value);
    }
    return directories;
}

std::vector<std::string> warajevoSourceDirectories(const std::string& mainFile,
                                                   const std::string& /*settingsFile*/) {
    return warajevoDosDirectories(mainFile);
}

// Hands over to the import function of the source's entry. A source without an entry gives a
// default result and leaves the document alone.
DatabaseImportResult runDatabaseImport(CatalogueDocument& document, const ImportRequest& request,
                                       Progress& progress, UserInterface& userInterface) {
    const DatabaseSource* entry = databaseSource(request.source);
    return entry ? entry->import(document, request, progress, userInterface)
                 : DatabaseImportResult{};
}

// Remembers the cell of every unreadable value, so that the merge can be told which cells to keep,
// but groups the report by source field. Only the first record and reason of a field are stored;
// later ones just raise its count, which keeps the report to one message per field.
void UnreadableValues::note(int row, int field, const std::string& sourceName, int record,
                            const std::string& reason) {
    m_kept.push_back({row, field});
    for (Field& known : m_fields)
        if (known.name == sourceName) {
            ++known.count;
            return;
        }
    m_fields.push_back({sourceName, 1, record, reason});
}

std::vector<std::string> UnreadableValues::messages() const {
    std::vector<std::string> texts;
    for (const Field& field : m_fields)
        texts.push_back(field.name + ": " + std::to_string(field.count) +
                        (field.count == 1 ? " value" : " values") +
                        " could not be read (the first in record " +
                        std::to_string(field.firstRecord) + ": " + field.firstReason + "); " +
                        (field.count == 1 ? "its cell was" : "their cells were") + " left as " +
                        (field.count == 1 ? "it was" : "they were"));
    return texts;
}

// Last step of a table import: merges the collected rows and completes the result. The definitions
// and ticks in the request must be those the rows were built from, because the destination list is
// made from them again here. If the reading was stopped, nothing is merged, not even the rows
// already collected.
void mergeTableRows(CatalogueDocument& document, const ImportRequest& request,
                    const std::vector<std::string>& rows, bool stopped, Progress& progress,
                    DatabaseImportResult& result, UserInterface& userInterface,
                    const UnreadableValues& unreadable) {
    if (stopped) {
        result.stopped = true;
        return;
    }
    // The rows the importer skipped come first in the summary.
    std::vector<SkippedRow> skipped = std::move(result.merge.skipped);
    result.merge = MergeImportRows(document, rows, 0,
                                   BuildDestinationList(request.definitions, request.ticked),
                                   progress, unreadable.kept());
    // A refused merge is reported once, in the result and to the user, and returns before merges
    // is set or any unreadable values are mentioned.
    if (!result.merge.error.empty()) {
        result.refused = result.merge.error;
        result.messages.push_back(result.merge.error);
        userInterface.showMessage(result.merge.error);
        return;
    }
    result.merge.skipped.insert(result.merge.skipped.begin(), skipped.begin(), skipped.end());
    result.merges = 1;
    // The user may also stop during the merge itself, in which case merges is 1 and stopped is set
    // as well.
    result.stopped = result.merge.stopped;
    result.unreadable = static_cast<int>(unreadable.kept().size());
    for (const std::string& message : unreadable.messages()) {
        result.messages.push_back(message);
        userInterface.showMessage(message);
    }
}
