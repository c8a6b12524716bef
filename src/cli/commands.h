#pragma once
// Every shelvio-cli command, declared once. A command is a function in its own
// file that reads its parsed CommandLine and returns one of the exit statuses of
// cli.h; its entry in kCommands below names it, lists its options and gives the
// lines that --help prints for it. Adding a command is one function and one entry.
//
// The catalogue commands (new, info, export, search) are built into shelvio-cli
// itself, which therefore starts without Qt: nothing they use may need it
// (cells reach UTF-8 through engine/utf8text.h, not QString). Every other
// command lives in the commands module (module.h), because running, archives,
// imports, pictures and catalogue documents bring Qt Gui, GIO and libarchive
// with them: its entry is SHELVIO_MODULE_COMMAND(function), and its file is
// built into the module.

#include "cli/cli.h"
#include "cli/module.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// catalogcommands.cpp
int newCommand(CommandLine& line);
int infoCommand(CommandLine& line);
int exportCommand(CommandLine& line);
int searchCommand(CommandLine& line);
// linecommands.cpp
int runCommand(CommandLine& line);
int checkCommand(CommandLine& line);
// archivecommands.cpp
int listArchiveCommand(CommandLine& line);
int extractCommand(CommandLine& line);
// siblingcommands.cpp
int sendImportCommand(CommandLine& line);
// lineeditcommands.cpp
int addCommand(CommandLine& line);
int deleteCommand(CommandLine& line);
int lockCommand(CommandLine& line);
int unlockCommand(CommandLine& line);
int foldersCommand(CommandLine& line);
// importcommands.cpp
int scanCommand(CommandLine& line);
int importTabCommand(CommandLine& line);
// databaseimportcommands.cpp
int importSgdCommand(CommandLine& line);
int importSpecBaseCommand(CommandLine& line);
int importWarajevoCommand(CommandLine& line);
// identifycommands.cpp
int identifyCommand(CommandLine& line);
int duplicatesCommand(CommandLine& line);
int haveMissCommand(CommandLine& line);
// picturecommands.cpp
int renderScreenCommand(CommandLine& line);
int renderPictureCommand(CommandLine& line);
// blockcommands.cpp
int blocksCommand(CommandLine& line);

// The options of the commands. An option is found by its name, so one used by
// several commands is declared once here.
inline constexpr Option kTableOption{"table", "the table to work on", "games|directories", "games"};
inline constexpr Option kResolveOption{
    "resolve", "write looked-up values (a game's folder path) instead of\nthe IDs they refer to"};
inline constexpr Option kIdsOption{"ids", "write the folder IDs the cells hold, not the paths"};
inline constexpr Option kJsonOption{"json", "write JSON instead of text"};
inline constexpr Option kForceOption{"force", "replace an existing file"};
inline constexpr Option kAllOption{"all", "a line matches when every value does (else any)"};
inline constexpr Option kExactOption{"exact", "compare values exactly, without wildcards"};
inline constexpr Option kSaveOption{"save", "record the found (V) and not found (I) flags"};
inline constexpr Option kMasksOption{"masks", "the member names to list, \";\"-separated", "MASKS",
                                     "*.*"};
inline constexpr Option kSortOption{"sort", "sort the members by name"};
inline constexpr Option kNumberingOption{"numbering",
                                         "number the members (\"1 name\") as the picker does"};
inline constexpr Option kUnusedOption{"unused", "only the folders no game refers to"};
inline constexpr Option kNoArchivesOption{"no-archives", "do not look into compressed files"};
inline constexpr Option kIgnoreOption{"ignore", "import columns to leave out, \";\"-separated",
                                      "LIST"};
inline constexpr Option kMapOption{
    "map", "send an import column to a games column", "\"COLUMN=DESTINATION\"", {}, true};
inline constexpr Option kEscapedOption{
    "escaped", "fields use the escapes of export (its own output says so\nitself)"};
inline constexpr Option kNonExistingOption{"non-existing",
                                           "import also lines whose game file is missing"};
inline constexpr Option kDriveOption{
    "drive", "the folder a DOS drive letter stands for", "C=/path", {}, true};
inline constexpr Option kColumnsOption{"columns", "the data columns to take, \"|\"-separated",
                                       "\"NAME|YEAR|...\""};
inline constexpr Option kYesOption{"yes", "answer Yes to the import's question"};
inline constexpr Option kZoomOption{"zoom", "the size in percent, 1 to 800", "N", "100"};
inline constexpr Option kGridOption{"grid", "draw the colour-cell grid"};
inline constexpr Option kNoColoursOption{"no-colours", "draw in black and white"};
inline constexpr Option kFlashOption{"flash", "draw flashing cells in their other phase"};
inline constexpr Option kOverwriteOption{
    "overwrite", "replace filled cells too (locked lines stay as they are)"};
inline constexpr Option kMissingOption{"missing", "list the DAT's games the catalogue lacks"};
inline constexpr Option kMemberOption{"member", "read this member of the archive FILE", "NAME"};

inline constexpr Option kNewOptions[] = {kForceOption};
inline constexpr Option kInfoOptions[] = {kJsonOption};
inline constexpr Option kExportOptions[] = {kTableOption, kResolveOption, kIdsOption};
inline constexpr Option kSearchOptions[] = {kTableOption, kAllOption, kExactOption, kResolveOption};
inline constexpr Option kCheckOptions[] = {kSaveOption};
inline constexpr Option kListArchiveOptions[] = {kMasksOption, kSortOption, kNumberingOption};
inline constexpr Option kLineTableOptions[] = {kTableOption};
inline constexpr Option kFoldersOptions[] = {kUnusedOption};
inline constexpr Option kScanOptions[] = {kNoArchivesOption};
inline constexpr Option kImportTabOptions[] = {kIgnoreOption, kMapOption, kEscapedOption};
inline constexpr Option kDatabaseImportOptions[] = {kNonExistingOption, kDriveOption,
                                                    kColumnsOption, kYesOption};
inline constexpr Option kIdentifyOptions[] = {kOverwriteOption};
inline constexpr Option kDuplicatesOptions[] = {kJsonOption};
inline constexpr Option kHaveMissOptions[] = {kMissingOption};
inline constexpr Option kRenderScreenOptions[] = {kMemberOption, kZoomOption, kGridOption,
                                                  kNoColoursOption, kFlashOption};
inline constexpr Option kBlocksOptions[] = {kMemberOption, kJsonOption};

// The wildcard language of search, for its help and the overall one.
inline constexpr std::string_view kPatternHelp =
    "Values of search are wildcard patterns unless --exact is given:\n"
    "  ? any character   # digit   & letter   % letter or digit   $ hex digit\n"
    "  = dash or underscore   * any run   /# /& /% /$ /= runs of that class\n"
    "  \\ makes the next special character literal.\n"
    "A line matches when any value matches; with --all, when every value does.\n"
    "Cells of the games table's \"Directory\" column are compared by folder path.\n";

struct Command {
    std::string_view name;
    // The operands, as the usage line shows them.
    std::string_view operands;
    // What the command does; a "\n" starts another help line.
    std::string_view description;
    std::span<const Option> options;
    int (*run)(CommandLine& line);
    // More text for the command's own --help.
    std::string_view details = {};
};

#ifdef SHELVIO_CLI_MODULE
#define SHELVIO_MODULE_COMMAND(command) command
#else
#define SHELVIO_MODULE_COMMAND(command) runModuleCommand
#endif

inline constexpr Command kCommands[] = {
    {"new", "FILE.ldb", "write a new, empty catalogue", kNewOptions, newCommand},
    {"info", "FILE.ldb", "describe both tables of a catalogue", kInfoOptions, infoCommand},
    {"export", "FILE.ldb",
     "print a table as tab-separated text (folders\nas paths; --ids: as their IDs)", kExportOptions,
     exportCommand},
    {"search", "FILE.ldb COLUMN=VALUE...", "print the lines that match, as export does",
     kSearchOptions, searchCommand, kPatternHelp},
    {"run",
     "FILE.ldb LINE-ID",
     "run a games line's file with its application",
     {},
     SHELVIO_MODULE_COMMAND(runCommand)},
    {"check", "FILE.ldb", "check every games line's file", kCheckOptions,
     SHELVIO_MODULE_COMMAND(checkCommand)},
    {"list-archive", "ARCHIVE", "list the members of a compressed file", kListArchiveOptions,
     SHELVIO_MODULE_COMMAND(listArchiveCommand)},
    {"extract",
     "ARCHIVE MEMBER OUTFILE",
     "write one member of a compressed file",
     {},
     SHELVIO_MODULE_COMMAND(extractCommand)},
    {"send-import",
     "FILE",
     "hand a tab-separated text file to the running\nShelvio for import",
     {},
     SHELVIO_MODULE_COMMAND(sendImportCommand)},
    {"add", "FILE.ldb COLUMN=VALUE...",
     "add a line and print its ID (a Directory given\nas a path is linked to its folders line)",
     kLineTableOptions, SHELVIO_MODULE_COMMAND(addCommand)},
    {"delete", "FILE.ldb ID...", "delete lines by their ID", kLineTableOptions,
     SHELVIO_MODULE_COMMAND(deleteCommand)},
    {"lock",
     "FILE.ldb ID...",
     "lock games lines (imports leave them alone)",
     {},
     SHELVIO_MODULE_COMMAND(lockCommand)},
    {"unlock", "FILE.ldb ID...", "unlock games lines", {}, SHELVIO_MODULE_COMMAND(unlockCommand)},
    {"folders", "FILE.ldb", "list the folders lines", kFoldersOptions,
     SHELVIO_MODULE_COMMAND(foldersCommand)},
    {"scan", "FILE.ldb FOLDER...",
     "add every Spectrum file under the folders (and in\ntheir archives) as a games line; a line "
     "already\nthere is updated, a locked line left alone",
     kScanOptions, SHELVIO_MODULE_COMMAND(scanCommand)},
    {"import-tab", "FILE.ldb TEXT",
     "merge a tab-separated text file (first line: column\nnames) into the games table (export's "
     "output\ncomes back whole)",
     kImportTabOptions, SHELVIO_MODULE_COMMAND(importTabCommand)},
    {"import-sgd", "FILE.ldb SOURCE-FOLDER",
     "merge an S.G.D. catalogue (.dat files, sgd.ini) into\nthe games table; DOS drives are "
     "guessed from the\nfolder unless --drive gives them",
     kDatabaseImportOptions, SHELVIO_MODULE_COMMAND(importSgdCommand)},
    {"import-specbase", "FILE.ldb SOURCE-FOLDER",
     "merge a SpecBase catalogue (specbase.dbf) into the\ngames table", kDatabaseImportOptions,
     SHELVIO_MODULE_COMMAND(importSpecBaseCommand)},
    {"import-warajevo", "FILE.ldb SOURCE-FOLDER",
     "merge a Warajevo catalogue (software.dbf with\naddition.dbf) into the games table",
     kDatabaseImportOptions, SHELVIO_MODULE_COMMAND(importWarajevoCommand)},
    {"identify", "FILE.ldb DAT...",
     "name the games lines whose file size and CRC-32 a\nDAT file lists (clrmamepro, Logiqx XML, "
     "MAME\nsoftware list): empty Game name, Year, Publisher\nand Model cells are filled, "
     "\"DAT name\" is set",
     kIdentifyOptions, SHELVIO_MODULE_COMMAND(identifyCommand)},
    {"duplicates", "FILE.ldb",
     "print the groups of lines holding the same program\n(equal \"Content CRC\"), one group of "
     "line IDs a line",
     kDuplicatesOptions, SHELVIO_MODULE_COMMAND(duplicatesCommand)},
    {"have-miss", "FILE.ldb DAT",
     "list the DAT's games the catalogue has, with the\nline IDs of the lines holding them",
     kHaveMissOptions, SHELVIO_MODULE_COMMAND(haveMissCommand)},
    {"render-screen", "FILE OUT",
     "draw the screen the screen pane shows for FILE (a\n6912-byte screen, or the loading screen "
     "of a tape,\nsnapshot or disk; --member for one inside an\narchive) as the screen view does "
     "(stretch off);\nOUT ending in .ppm is binary PPM, else PNG",
     kRenderScreenOptions, SHELVIO_MODULE_COMMAND(renderScreenCommand)},
    {"render-picture",
     "FILE OUT",
     "write an inlay picture (BMP, GIF, JPEG, PNG, QPX,\nSevenUp) at its own size as PPM or PNG",
     {},
     SHELVIO_MODULE_COMMAND(renderPictureCommand)},
    {"blocks", "FILE",
     "list the blocks of a tape, snapshot, disk or screen\nfile (one line per tape block, as "
     "tzxlist "
     "counts\nthem); --member for one inside an archive",
     kBlocksOptions, SHELVIO_MODULE_COMMAND(blocksCommand)},
};

// The command of that name, or nullptr.
constexpr const Command* findCommand(std::string_view name) {
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

// The overall --help: every command with its operands, options and description.
std::string programUsage();
// A command's --help: its usage line, description and every option described.
std::string commandUsage(const Command& command);
// Parses the command's arguments and runs it; its own --help (before "--")
// prints commandUsage instead. Output problems are not yet taken into account.
int parseAndRun(const Command& command, std::vector<std::string> arguments);

} // namespace cli
