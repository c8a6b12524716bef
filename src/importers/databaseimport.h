#pragma once
// What the database import wizard and its three importers share: the column
// definitions of a source, the import column kinds they deliver, the files
// that make a source folder, the list of destinations and the creation of the
// missing catalogue columns, reading a definition's value from a dBase table,
// and finding a catalogue's game files on this disk.
//
// Three sources: S.G.D. (fixed-width ".dat" lines with "sgd.ini"), SpecBase
// ("specbase.dbf") and Warajevo ("software.dbf" with "addition.dbf"). The
// wizard (or shelvio-cli) fills a ImportRequest; ImportSgd, ImportSpecBase and
// ImportWarajevo turn the source into import rows and merge them.

#include "importers/drivemap.h"
#include "importers/importmerge.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class DbaseTable;
class CatalogueDocument;
class TDatabaseGrid;
class Progress;
class UserInterface;

// ---- Sources ----------------------------------------------------------------

enum class ImportSource : std::uint8_t { None = 0, Sgd = 1, SpecBase = 2, Warajevo = 3 };

// A path is a main file or a companion file of a source by its file name
// (S.G.D. main files by the extension ".dat"), letter case ignored:
//   S.G.D.    main "*.dat"         companion "sgd.ini"
//   SpecBase  main "specbase.dbf"  companion "specbase.dbt"
//   Warajevo  main "software.dbf"  companion "software.dbt" or "addition.dbf"
bool isMainFile(ImportSource source, std::string_view path);
bool isCompanionFile(ImportSource source, std::string_view path);

// A file of a source folder as the found-files list shows it.
struct FoundFile {
    std::string path;      // the full path
    std::int64_t size = 0; // in bytes
};

// What a folder holds for a source: its main files (in name order) and
// whether it is a source folder (a main file and a companion file); for
// S.G.D. the path of its "sgd.ini" (the last one in name order), else empty.
// Listing never changes a file (its permissions stay as they are).
struct SourceFolder {
    std::vector<FoundFile> mainFiles;
    bool isSourceFolder = false;
    std::string settingsFile;
};
SourceFolder examineSourceFolder(ImportSource source, const std::string& folder);

// ---- Column definitions ---------------------------------------------------------

// The kinds of data a definition delivers; a kind's name is the catalogue
// column that receives it (kind 33: four columns, "|"-separated).
enum ImportKind : std::uint8_t {
    kUnknownData = 0,
    kGameName = 1,
    kYear = 2,
    kPublisher = 3,
    kModel = 4,
    kPlayers = 5,
    kTogether = 6,
    kJoysticks = 7,
    kFileName = 8,
    kGameType = 9,
    kDirectory = 10,
    kFileSize = 11,
    kOriginalScreen = 12,
    kOrigin = 13,
    kVolumeId = 14,
    kEmulator = 15,
    kAySound = 16,
    kMultiload = 17,
    kLanguage = 18,
    kScore = 19,
    kAuthors = 20,
    kInlayCard = 21,
    kExtraScreen = 22,
    kExtraInfo = 23,
    kPokes = 24,
    kFileType = 25,
    kRemarks = 26,
    kFutureExpansion = 27,
    kBlockPosition = 28,
    kMarkingSign = 29,
    kProblems = 30,
    kStartupOptions = 31,
    kShortName = 32,
    kFileEntry = 33, // "File name|#|Directory|Volume ID"
};
inline constexpr int kImportKindCount = 34;

// "Unknown data", "Game name", ..., "File name|#|Directory|Volume ID"; empty
// for a number that is no kind.
std::string importKindName(int kind);

// The type of a catalogue column made for a definition.
enum ImportColumnType : std::uint8_t { kTextColumn = 0, kNumberColumn = 1, kFileColumn = 2 };
// "Text", "Number" or "File".
std::string importColumnTypeName(int columnType);

// One data column of a source.
struct Tcolumndefinition {
    std::string SourceName;      // the column's name in the source; may be empty
    std::uint8_t Kind = 0;       // ImportKind
    std::uint8_t ColumnType = 0; // ImportColumnType
    std::uint8_t FirstChar = 0;  // S.G.D. only: first character (from 1) in a line
    std::uint8_t CharCount = 0;  // S.G.D. only: the field's width

    bool operator==(const Tcolumndefinition&) const = default;
};
using ColumnDefinitions = std::vector<Tcolumndefinition>;

// The fixed definitions of S.G.D. (24, with character positions) and the
// predefined ones of SpecBase and Warajevo (matched with the table's fields by
// DefinitionsFromTable).
const ColumnDefinitions& sgdDefinitions();
const ColumnDefinitions& specBasePredefinitions();
const ColumnDefinitions& warajevoPredefinitions();

// A definition whose kind is in the default set is ticked even when the games
// table lacks its column; one in the forced set cannot be ticked or unticked
// by the user. S.G.D. and SpecBase: no default, forced "File name" and
// "Directory"; Warajevo: kind 33 in both.
bool isDefaultKind(ImportSource source, int kind);
bool isForcedKind(ImportSource source, int kind);

// The data-column list's label: the source name (or the kind name when it is
// empty), followed by " (kind name)" when the two differ apart from letter
// case: "Name (Game name)", "AY sound".
std::string definitionLabel(const Tcolumndefinition& definition);
// The ticks the data-column list starts with: a definition is ticked when the
// games table has a column named like its kind, else when its kind is in the
// source's default set.
std::vector<bool> initialTicks(ImportSource source, const ColumnDefinitions& definitions,
                               const TDatabaseGrid& games);

// The kind names of the ticked definitions, in definition order, joined with
// "|" (kind 33 gives its four names): the merge's destination list.
std::string BuildDestinationList(const ColumnDefinitions& definitions,
                                 const std::vector<bool>& ticked);
// Adds the catalogue columns the ticked definitions need and the games table
// lacks (with the definition's column type; every name of kind 33), then sets
// the columns' roles. Returns the number of columns added.
int CreateImportColumns(TDatabaseGrid& games, const ColumnDefinitions& definitions,
                        const std::vector<bool>& ticked);

// The definitions of a dBase table, one per field in field order: the
// predefined one of the same name (letter case ignored), else one of kind 0
// typed Number for whole-number fields and Text for the rest. False, with the
// definitions empty and the reader's error, when the path is empty or the
// table cannot be read.
bool DefinitionsFromTable(const std::string& path, const ColumnDefinitions& predefined,
                          ColumnDefinitions& definitions, std::string& error);
// The definition's field of the table's current record: for a Number
// definition a whole number as decimal text (a text field reduced to its
// digits: "1,234 bytes" gives "1234", "007" gives "7", "abc" nothing); for Text
// and File the field's text. Empty when the field cannot be read; then, when
// error is given and the field is not blank (a damaged memo, a missing memo
// file), error says why.
std::string ReadTableValue(const DbaseTable& table, const Tcolumndefinition& definition,
                           std::string* error = nullptr);

// The values a table import could not read: their cells are left as they are
// by the merge (KeptValue), and each source field is reported once.
class UnreadableValues final {
public:
    // Row index in the import rows, field number (from 1) in the row, the
    // record number in the table and the reader's reason.
    void note(int row, int field, const std::string& sourceName, int record,
              const std::string& reason);
    const std::vector<KeptValue>& kept() const { return m_kept; }
    // "FIELD: N values could not be read (the first in record R: REASON); their
    // cells were left as they are", one per source field, in order of appearance.
    std::vector<std::string> messages() const;

private:
    struct Field {
        std::string name;
        int count = 0;
        int firstRecord = 0;
        std::string firstReason;
    };
    std::vector<KeptValue> m_kept;
    std::vector<Field> m_fields;
};

// ---- Game files on this disk ---------------------------------------------------

// Names resolved against the disk without regard to letter case, each folder
// listed once: an import looks up thousands of names in the same few folders.
// A name is taken with its own spelling when it exists so, else the first
// name of the folder (in byte order) that differs from it in letter case only.
// Meant for the span of one import (changes on disk meanwhile are not seen).
class PathResolver final {
public:
    // The path of an existing non-folder (or folder) with every name as it is
    // on disk; empty when there is none.
    std::string file(const std::string& path);
    std::string folder(const std::string& path);

private:
    struct Entry {
        std::string name;
        bool folder = false;
    };
    // Upper-case name -> the entries of that name in any letter case.
    using Listing = std::map<std::string, std::vector<Entry>>;
    // At most this many folders that differ only in letter case are tried.
    static constexpr std::size_t kMaxFolderVariants = 64;
    const Listing& listing(const std::string& folder);
    // The names in folder that name stands for: the same name in any letter
    // case (the exact one first), else the long name an 8.3 alias
    // ("MANICM~1.TZX") stands for.
    std::vector<std::string> candidates(const std::string& folder, const std::string& name,
                                        bool wantFolder);
    std::string resolve(const std::string& folder, const std::string& name, bool wantFolder);
    // Every existing folder the path stands for.
    std::vector<std::string> folders(const std::string& path);
    std::map<std::string, Listing> m_listings;
};

// Finds a catalogue's file: directory is a DOS path of the catalogue (mapped by
// the drive map) or a path here, fileName a name in it. Each component is
// resolved without regard to letter case, as DOS did (every folder that
// matches is looked in), and an 8.3 alias stands for its long name. A network
// path (\\SERVER\SHARE\...) is not looked for and stays as it is. When the file exists,
// directory and fileName become the names as they are on disk and the result
// is true. Otherwise the directory becomes its form on disk when it exists (else
// its mapped form) and the result is false. An empty directory gives false and
// changes nothing. Folders come back without a trailing "/", the one form the
// folders table holds them in. A resolver, when given, keeps the listings of
// the folders looked into for the next calls.
bool ResolveImportFile(std::string& directory, std::string& fileName, const DriveMap& driveMap,
                       PathResolver* resolver = nullptr);

// ---- Running an import --------------------------------------------------------------

// One entry of the found-files list.
struct ImportFile {
    std::string path;
    bool ticked = false;
};

// What the importers read from the wizard.
struct ImportRequest {
    ImportSource source = ImportSource::None;
    // The found-files list in list order (S.G.D. imports the ticked ones,
    // SpecBase and Warajevo the first entry, ticked or not).
    std::vector<ImportFile> files;
    // The current definitions (S.G.D.: sgdDefinitions()) and their ticks.
    ColumnDefinitions definitions;
    std::vector<bool> ticked;
    // "Import also non-existing files".
    bool importNonExisting = false;
    // S.G.D.: the "sgd.ini" of the source folder.
    std::string settingsFile;
    DriveMap driveMap;
};

// What an import did.
struct DatabaseImportResult {
    MergeResult merge; // summed over every merge
    int merges = 0;    // how many merges ran
    bool stopped = false;
    // The import got far enough to select the first games line afterwards.
    bool selectFirstLine = false;
    // Messages shown to the user, in order (also given to the user interface).
    std::vector<std::string> messages;
    // Values that could not be read and whose cells were left as they were.
    int unreadable = 0;
    // Why a merge was refused whole (merge.error of the refused merge).
    std::string refused;
};

// The messages of the imports.
inline constexpr const char* kSgdIniError = "Error reading SGD.INI file!";
inline constexpr const char* kNoGameDirQuestion = "No GAMEDIR found in SGD.INI. Continue anyway?";
inline constexpr const char* kDatError = "Error reading DAT file!";
inline constexpr const char* kAdditionError = "Could not read necessary ADDITION.DBF file!";
inline constexpr const char* kImportCaption = "Import in progress. Please wait...";
inline constexpr const char* kDatabaseImportCaption = "Database import in progress. Please wait...";
inline constexpr const char* kAdditionCaption = "Reading additional data...";

// The imports. Each reads the request, shows its progress, asks and tells
// through userInterface, merges its rows into the document's games table and
// gives what it did. Errors of the dBase reader are shown as messages.
DatabaseImportResult ImportSgd(CatalogueDocument& document, const ImportRequest& request,
                               Progress& progress, UserInterface& userInterface);
DatabaseImportResult ImportSpecBase(CatalogueDocument& document, const ImportRequest& request,
                                    Progress& progress, UserInterface& userInterface);
DatabaseImportResult ImportWarajevo(CatalogueDocument& document, const ImportRequest& request,
                                    Progress& progress, UserInterface& userInterface);
// The end of a table import (SpecBase, Warajevo): the rows read merged under
// the ticked definitions' destinations, or only the stop noted when the
// reading was stopped.
// Values that could not be read keep their cells and are reported (in the
// messages and through the user interface), as is a merge refused whole.
void mergeTableRows(CatalogueDocument& document, const ImportRequest& request,
                    const std::vector<std::string>& rows, bool stopped, Progress& progress,
                    DatabaseImportResult& result, UserInterface& userInterface,
                    const UnreadableValues& unreadable = {});
// The importer of request.source (nothing for None).
DatabaseImportResult runDatabaseImport(CatalogueDocument& document, const ImportRequest& request,
                                       Progress& progress, UserInterface& userInterface);

// ---- The sources --------------------------------------------------------------

// The DOS directories a source names (the GAMEDIR lines of "sgd.ini", the
// SpecBase "PATH" values, the Warajevo file entries' folders), for guessing
// the drive map. Unreadable files give none.
std::vector<std::string> sgdDosDirectories(const std::string& mainFile,
                                           const std::string& settingsFile);
std::vector<std::string> specBaseDosDirectories(const std::string& mainFile,
                                                const std::string& settingsFile);
std::vector<std::string> warajevoSourceDirectories(const std::string& mainFile,
                                                   const std::string& settingsFile);

// Everything in which the database sources differ, one entry each: adding a
// source is adding an entry (and its importer).
struct DatabaseSource {
    ImportSource id;
    // The main window's action: object name, caption and status hint.
    std::string_view actionName;
    std::string_view actionCaption;
    std::string_view actionHint;
    // The wizard's caption and the help context of the wizard and the action.
    std::string_view wizardCaption;
    int helpContext;
    // The program file the auto-search looks for.
    std::string_view programFile;
    // The main file's name ("*.dat": any name with that extension) and the one
    // or two companion file names; letter case is ignored.
    std::string_view mainFile;
    std::string_view companionFiles[2];
    // The companion file holds the source's settings (S.G.D.'s "sgd.ini").
    bool companionIsSettings;
    // Why a folder is refused ("holds no S.G.D. catalogue ...").
    std::string_view missingCatalogue;
    // The definitions: fixed ones (the data-column list shows them as they are),
    // or predefined ones matched with the main table's fields.
    bool fixedDefinitions;
    const ColumnDefinitions& (*definitions)();
    // The kinds ticked even without a catalogue column, and those the user
    // cannot tick or untick (kUnknownData: none).
    ImportKind defaultKind;
    ImportKind forcedKinds[2];
    std::vector<std::string> (*dosDirectories)(const std::string& mainFile,
                                               const std::string& settingsFile);
    DatabaseImportResult (*import)(CatalogueDocument& document, const ImportRequest& request,
                                   Progress& progress, UserInterface& userInterface);
};

inline constexpr DatabaseSource kDatabaseSources[] = {
    {ImportSource::Sgd,
     "ImportSgdAction",
     "Import &S.G.D. database...",
     "Imports the games of an S.G.D. catalogue (.dat files with sgd.ini)",
     "S.G.D. database import ...",
     4020,
     "SGD.EXE",
     "*.dat",
     {"sgd.ini", {}},
     true,
     "holds no S.G.D. catalogue (a .dat file and sgd.ini)",
     true,
     sgdDefinitions,
     kUnknownData,
     {kFileName, kDirectory},
     sgdDosDirectories,
     ImportSgd},
    {ImportSource::SpecBase,
     "ImportSpecBaseAction",
     "Import S&pecBase database...",
     "Imports the games of a SpecBase catalogue (specbase.dbf)",
     "SpecBase database import ...",
     4030,
     "SPB_PROG.EXE",
     "specbase.dbf",
     {"specbase.dbt", {}},
     false,
     "holds no SpecBase catalogue (specbase.dbf and specbase.dbt)",
     false,
     specBasePredefinitions,
     kUnknownData,
     {kFileName, kDirectory},
     specBaseDosDirectories,
     ImportSpecBase},
    {ImportSource::Warajevo,
     "ImportWarajevoAction",
     "Import &Warajevo database...",
     "Imports the games of a Warajevo catalogue (software.dbf with addition.dbf)",
     "Warajevo database import ...",
     4040,
     "WARAJEVO.EXE",
     "software.dbf",
     {"software.dbt", "addition.dbf"},
     false,
     "holds no Warajevo catalogue (software.dbf with software.dbt or addition.dbf)",
     false,
     warajevoPredefinitions,
     kFileEntry,
     {kFileEntry, kFileEntry},
     warajevoSourceDirectories,
     ImportWarajevo},
};

// The entry of a source; nullptr for None.
constexpr const DatabaseSource* databaseSource(ImportSource source) {
    for (const DatabaseSource& entry : kDatabaseSources)
        if (entry.id == source)
            return &entry;
    return nullptr;
}
