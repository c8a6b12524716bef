#pragma once
// Every shelvio-cli command, declared once. A command is a function in its own
// file that declares its options on the CommandLine, parses it and returns one of
// the exit statuses of cli.h; its entry in kCommands below names it and gives the
// lines that --help prints for it. Adding a command is one function and one entry.

#include "cli/cli.h"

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

struct Command {
    std::string_view name;
    // The arguments after the name; a "\n" continues them on the next help line.
    std::string_view synopsis;
    // What the command does; a "\n" starts another help line.
    std::string_view description;
    int (*run)(CommandLine& line);
};

inline constexpr Command kCommands[] = {
    {"new", "FILE.ldb [--force]",
     "write a new, empty catalogue; --force\nreplaces an existing file", newCommand},
    {"info", "FILE.ldb [--json]", "describe both tables of a catalogue", infoCommand},
    {"export", "FILE.ldb [--table games|directories] [--resolve]",
     "print a table as tab-separated text", exportCommand},
    {"search",
     "FILE.ldb [--table games|directories] [--all] [--exact] [--resolve]\nCOLUMN=VALUE...",
     "print the lines that match, as export does", searchCommand},
    {"run", "FILE.ldb LINE-ID", "run a games line's file with its application", runCommand},
    {"check", "FILE.ldb [--save]",
     "check every games line's file; --save records\nthe found (V) and not found (I) flags",
     checkCommand},
    {"list-archive", "ARCHIVE [--masks \"*.tap;*.tzx\"] [--sort] [--numbering]",
     "list the members of a compressed file", listArchiveCommand},
    {"extract", "ARCHIVE MEMBER OUTFILE", "write one member of a compressed file", extractCommand},
    {"send-import", "FILE", "hand a tab-separated text file to the running\nShelvio for import",
     sendImportCommand},
};

} // namespace cli
