#include "importers/databaseimport.h"

#include "catalogue/catalogcolumns.h"
#include "engine/asciitext.h"
#include "engine/databasegrid.h"
#include "engine/fieldlist.h"
#include "engine/paths.h"
#include "engine/textcodec.h"
#include "importers/dbasetable.h"
#include "importers/sgdimport.h"
#include "importers/warajevoimport.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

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

std::string_view fileNamePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool hasExtension(std::string_view name, std::string_view extension) {
    return name.size() > extension.size() &&
           sameTextAscii(name.substr(name.size() - extension.size()), extension);
}

Tcolumndefinition definition(const char* name, std::uint8_t kind, std::uint8_t type,
                             std::uint8_t first = 0, std::uint8_t count = 0) {
    return Tcolumndefinition{name, kind, type, first, count};
}

} // namespace

// ---- Sources ----------------------------------------------------------------

bool isMainFile(ImportSource source, std::string_view path) {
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
    for (const std::string_view companion : entry->companionFiles)
        if (!companion.empty() && sameTextAscii(name, companion))
            return true;
    return false;
}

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
        if (isCompanionFile(source, path)) {
            companion = true;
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

bool isDefaultKind(ImportSource source, int kind) {
    const DatabaseSource* entry = databaseSource(source);
    return entry != nullptr && entry->defaultKind != kUnknownData && kind == entry->defaultKind;
}

bool isForcedKind(ImportSource source, int kind) {
    const DatabaseSource* entry = databaseSource(source);
    if (entry == nullptr)
        return false;
    for (const ImportKind forced : entry->forcedKinds)
        if (forced != kUnknownData && kind == forced)
            return true;
    return false;
}

std::string definitionLabel(const Tcolumndefinition& definition) {
    const std::string kind = importKindName(definition.Kind);
    std::string label = definition.SourceName.empty() ? kind : definition.SourceName;
    if (!sameTextAscii(label, kind))
        label += " (" + kind + ")";
    return label;
}

std::vector<bool> initialTicks(ImportSource source, const ColumnDefinitions& definitions,
                               const TDatabaseGrid& games) {
    std::vector<bool> ticks;
    ticks.reserve(definitions.size());
    for (const Tcolumndefinition& definition : definitions)
        ticks.push_back(games.ColumnIndex(importKindName(definition.Kind)) >= 0 ||
                        isDefaultKind(source, definition.Kind));
    return ticks;
}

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
            if (name.empty() || games.ColumnIndex(name) >= 0)
                continue;
            games.AddColumn(name, importColumnTypeName(definitions[i].ColumnType));
            ++added;
        }
    }
    ApplyColumnRoles(games);
    return added;
}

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

std::string ReadTableValue(const DbaseTable& table, const Tcolumndefinition& definition) {
    const int index = table.fieldIndex(definition.SourceName);
    if (index < 0 || table.atEnd())
        return {};
    if (definition.ColumnType != kNumberColumn) {
        const DbaseValue<std::string> value = table.text(index);
        return value.ok() ? value.value : std::string();
    }
    if (table.field(index).isInteger()) {
        const DbaseValue<std::int64_t> value = table.integer(index);
        return value.ok() ? std::to_string(value.value) : std::string();
    }
    const DbaseValue<std::string> value = table.text(index);
    if (!value.ok())
        return {};
    // The digits alone, read as a whole number: leading zeros go, and a number
    // too large for 32 bits gives nothing.
    std::int64_t number = 0;
    bool any = false;
    for (char c : value.value) {
        if (!isAsciiDigit(c))
            continue;
        any = true;
        number = number * 10 + (c - '0');
        if (number > std::numeric_limits<std::int32_t>::max())
            return {};
    }
    return any ? std::to_string(number) : std::string();
}

// ---- Game files on this disk ---------------------------------------------------

const std::vector<PathResolver::Entry>* PathResolver::matchingEntries(const std::string& folder,
                                                                      const std::string& name) {
    auto listing = m_listings.find(folder);
    if (listing == m_listings.end()) {
        std::map<std::string, std::vector<Entry>> entries;
        std::error_code error;
        for (fs::directory_iterator it(folder.empty() ? std::string(".") : folder, error), end;
             !error && it != end; it.increment(error)) {
            std::error_code typeError;
            Entry entry{it->path().filename().string(), it->is_directory(typeError)};
            entries[upperCaseAscii(entry.name)].push_back(std::move(entry));
        }
        for (auto& [upper, list] : entries)
            std::sort(list.begin(), list.end(),
                      [](const Entry& a, const Entry& b) { return a.name < b.name; });
        listing = m_listings.emplace(folder, std::move(entries)).first;
    }
    const auto found = listing->second.find(upperCaseAscii(name));
    return found == listing->second.end() ? nullptr : &found->second;
}

std::string PathResolver::resolve(const std::string& folder, const std::string& name,
                                  bool wantFolder) {
    const std::vector<Entry>* matches = matchingEntries(folder, name);
    if (!matches)
        return {};
    for (const Entry& entry : *matches)
        if (entry.name == name && entry.folder == wantFolder)
            return entry.name;
    for (const Entry& entry : *matches)
        if (entry.folder == wantFolder)
            return entry.name;
    return {};
}

std::string PathResolver::folder(const std::string& path) {
    return walkFolderPath(path, [this](const std::string& folder, const std::string& name) {
        return resolve(folder, name, true);
    });
}

std::string PathResolver::file(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    std::string parent;
    if (slash != std::string::npos) {
        parent = folder(path.substr(0, slash + 1));
        if (parent.empty())
            return {};
    }
    const std::string resolved = resolve(parent, name, false);
    return resolved.empty() ? std::string() : pathInFolder(parent, resolved);
}

bool ResolveImportFile(std::string& directory, std::string& fileName, const DriveMap& driveMap,
                       PathResolver* resolver) {
    if (directory.empty())
        return false;
    const std::string local = driveMap.toLocal(directory);
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string path = local == "/" ? "/" + name : local + "/" + name;
    std::string found;
    if (!name.empty())
        found = resolver ? resolver->file(path) : LongFileName(path);
    if (!found.empty()) {
        const std::size_t slash = found.rfind('/');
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
    const Tcolumndefinition path = definition("PATH", kDirectory, kFileColumn);
    for (table.first(); !table.atEnd(); table.next()) {
        const std::string value = trimBlanks(ReadTableValue(table, path));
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

DatabaseImportResult runDatabaseImport(CatalogueDocument& document, const ImportRequest& request,
                                       Progress& progress, UserInterface& userInterface) {
    const DatabaseSource* entry = databaseSource(request.source);
    return entry ? entry->import(document, request, progress, userInterface)
                 : DatabaseImportResult{};
}

void mergeTableRows(CatalogueDocument& document, const ImportRequest& request,
                    const std::vector<std::string>& rows, bool stopped, Progress& progress,
                    DatabaseImportResult& result) {
    if (stopped) {
        result.stopped = true;
        return;
    }
    // The rows the importer skipped come first in the summary.
    std::vector<SkippedRow> skipped = std::move(result.merge.skipped);
    result.merge = MergeImportRows(
        document, rows, 0, BuildDestinationList(request.definitions, request.ticked), progress);
    result.merge.skipped.insert(result.merge.skipped.begin(), skipped.begin(), skipped.end());
    result.merges = 1;
    result.stopped = result.merge.stopped;
}
