#pragma once
// The machine a games line's game needs, for emulators that can be told which
// to be: the line's "Model" cell when it names one, else what the file itself
// says (a snapshot's machine, a TZX hardware-information block), else a tag in
// the file's name such as "(128K)". Fuse is started with it (--machine); other
// emulators get nothing they might not understand.

#include <string>

class TDatabaseGrid;
struct ProcessCommand;

struct LineMachine {
    std::string machine; // Fuse's name: "48", "128", "plus3", ...; empty when nothing says
    std::string name;    // for the user: "Spectrum 128K"
};

// file is the game's file on the disk (an archive member already extracted);
// name the name it had in the catalogue (the member's name for a member).
LineMachine machineForLine(TDatabaseGrid& games, int row, const std::string& file,
                           const std::string& name);

// Whether the program is Fuse (fuse, fuse-gtk, fuse-sdl, by its file name).
bool isFuseProgram(const std::string& program);

// Adds "--machine ID" in front of Fuse's arguments, unless the program is no
// Fuse or its arguments already choose a machine (a user's own application
// entry with --machine or -m). True when it was added.
bool addMachineArgument(ProcessCommand& command, const std::string& machine);
