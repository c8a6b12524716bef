#pragma once
// Every shelvio-cli command, declared once. A command is a function in its own
// file that declares its options on the CommandLine, parses it and returns one of
// the exit statuses of cli.h; its entry in kCommands below names it and gives the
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

#include <initializer_list>
#include <string_view>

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
// picturecommands.cpp
int renderScreenCommand(CommandLine& line);
int renderPictureCommand(CommandLine& line);
// blockcommands.cpp
int blocksCommand(CommandLine& line);

struct Command {
    std::string_view name;
    // The arguments after the name; a "\n" continues them on the next help line.
    std::string_view synopsis;
    // What the command does; a "\n" starts another help line.
    std::string_view description;
    int (*run)(CommandLine& line);
};

#ifdef SHELVIO_CLI_MODULE
#define SHELVIO_MODULE_COMMAND(command) command
#else
#define SHELVIO_MODULE_COMMAND(command) runModuleCommand
#endif

inline constexpr Command kCommands[] = {
    {"new", "FILE.ldb [--force]",
     "write a new, empty catalogue; --force\nreplaces an existing file", newCommand},
    {"info", "FILE.ldb [--json]", "describe both tables of a catalogue", infoCommand},
    {"export", "FILE.ldb [--table games|directories] [--resolve]",
     "print a table as tab-separated text", exportCommand},
    {"search",
     "FILE.ldb [--table games|directories] [--all] [--exact] [--resolve]\nCOLUMN=VALUE...",
     "print the lines that match, as export does", searchCommand},
    {"run", "FILE.ldb LINE-ID", "run a games line's file with its application",
     SHELVIO_MODULE_COMMAND(runCommand)},
    {"check", "FILE.ldb [--save]",
     "check every games line's file; --save records\nthe found (V) and not found (I) flags",
     SHELVIO_MODULE_COMMAND(checkCommand)},
    {"list-archive", "ARCHIVE [--masks \"*.tap;*.tzx\"] [--sort] [--numbering]",
     "list the members of a compressed file", SHELVIO_MODULE_COMMAND(listArchiveCommand)},
    {"extract", "ARCHIVE MEMBER OUTFILE", "write one member of a compressed file",
     SHELVIO_MODULE_COMMAND(extractCommand)},
    {"send-import", "FILE", "hand a tab-separated text file to the running\nShelvio for import",
     SHELVIO_MODULE_COMMAND(sendImportCommand)},
    {"add", "FILE.ldb [--table T] COLUMN=VALUE...",
     "add a line and print its ID (a Directory given\nas a path is linked to its folders line)",
     SHELVIO_MODULE_COMMAND(addCommand)},
    {"delete", "FILE.ldb [--table T] ID...", "delete lines by their ID",
     SHELVIO_MODULE_COMMAND(deleteCommand)},
    {"lock", "FILE.ldb ID...", "lock games lines (imports leave them alone)",
     SHELVIO_MODULE_COMMAND(lockCommand)},
    {"unlock", "FILE.ldb ID...", "unlock games lines", SHELVIO_MODULE_COMMAND(unlockCommand)},
    {"folders", "FILE.ldb [--unused]",
     "list the folders lines; --unused only those\nno game refers to",
     SHELVIO_MODULE_COMMAND(foldersCommand)},
    {"scan", "FILE.ldb FOLDER... [--no-archives]",
     "add every Spectrum file under the folders (and in\ntheir archives) as a games line; a line "
     "already\nthere is updated, a locked line left alone",
     SHELVIO_MODULE_COMMAND(scanCommand)},
    {"import-tab",
     "FILE.ldb TEXT [--ignore LIST] [--map \"Import column=Destination\"]...\n[--escaped]",
     "merge a tab-separated text file (first line: column\nnames) into the games table; --escaped "
     "for the\noutput of export",
     SHELVIO_MODULE_COMMAND(importTabCommand)},
    {"import-sgd",
     "FILE.ldb SOURCE-FOLDER [--non-existing] [--drive C=/path]...\n[--columns \"Name|Year|...\"] "
     "[--yes]",
     "merge an S.G.D. catalogue (.dat files, sgd.ini) into\nthe games table; DOS drives are "
     "guessed from the\nfolder unless --drive gives them",
     SHELVIO_MODULE_COMMAND(importSgdCommand)},
    {"import-specbase",
     "FILE.ldb SOURCE-FOLDER [--non-existing] [--drive C=/path]...\n[--columns "
     "\"FULL_NAME|YEAR|...\"] [--yes]",
     "merge a SpecBase catalogue (specbase.dbf) into the\ngames table",
     SHELVIO_MODULE_COMMAND(importSpecBaseCommand)},
    {"import-warajevo",
     "FILE.ldb SOURCE-FOLDER [--non-existing] [--drive C=/path]...\n[--columns "
     "\"PUNOIME|GODISTE|...\"] [--yes]",
     "merge a Warajevo catalogue (software.dbf with\naddition.dbf) into the games table",
     SHELVIO_MODULE_COMMAND(importWarajevoCommand)},
    {"render-screen", "FILE [--member NAME] OUT [--zoom N] [--grid] [--no-colours]\n[--flash]",
     "draw the screen the screen pane shows for FILE (a\n6912-byte screen, or the loading screen "
     "of a tape,\nsnapshot or disk; --member for one inside an\narchive) as the screen view does "
     "(stretch off);\nOUT ending in .ppm is binary PPM, else PNG",
     SHELVIO_MODULE_COMMAND(renderScreenCommand)},
    {"render-picture", "FILE OUT",
     "write an inlay picture (BMP, GIF, JPEG, PNG, QPX,\nSevenUp) at its own size as PPM or PNG",
     SHELVIO_MODULE_COMMAND(renderPictureCommand)},
    {"blocks", "FILE [--member NAME] [--json]",
     "list the blocks of a tape, snapshot, disk or screen\nfile (one line per tape block, as "
     "tzxlist "
     "counts\nthem); --member for one inside an archive",
     SHELVIO_MODULE_COMMAND(blocksCommand)},
};

} // namespace cli
