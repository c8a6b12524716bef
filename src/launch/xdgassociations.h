#pragma once
// The application the desktop associates with a document: the XDG default
// application of the document's MIME type.
//
// The MIME type comes from QMimeDatabase (by name, then by content). The
// mimeapps.list files are read in XDG order ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// $XDG_DATA_HOME/applications, $XDG_DATA_DIRS/applications; in each folder the
// "$desktop-mimeapps.list" of every name in $XDG_CURRENT_DESKTOP before
// "mimeapps.list"): first every file's [Default Applications], then the
// [Added Associations] of every file except those that a file of higher
// precedence removed ([Removed Associations]), then the mimeinfo.cache of every
// applications folder except all removed ones. The first desktop entry that is
// installed wins. The type is tried together with its aliases, then each of its
// ancestors with theirs; the implicit ancestor "application/octet-stream" of
// every binary type is left out, so that an application that claims all files
// (a hex viewer) never becomes the emulator of a game.
//
// A desktop entry is installed when its file is found in the applications
// folders ($XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications;
// a "-" in its ID may stand for a sub-folder), it is not Hidden, its TryExec (if
// any) and the first word of its Exec can be found, and it is an Application.
//
// All folders are read from the environment at every call; nothing is cached.

#include <string>
#include <string_view>
#include <vector>

// The XDG base folders; empty variables take the defaults of the XDG rules.
struct TXdgDirectories {
    std::string configHome;
    std::vector<std::string> configDirs;
    std::string dataHome;
    std::vector<std::string> dataDirs;
    std::vector<std::string> desktops; // lower case, from XDG_CURRENT_DESKTOP

    static TXdgDirectories FromEnvironment();
    // The mimeapps.list files in precedence order; each with whether it is a
    // desktop-specific one (those only hold default applications).
    struct TListFile {
        std::string path;
        bool desktopSpecific;
    };
    std::vector<TListFile> MimeappsLists() const;
    // $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications.
    std::vector<std::string> ApplicationDirs() const;
};

// A desktop entry that can be started.
struct TDesktopApplication {
    std::string id;               // the desktop file ID, "fuse.desktop"
    std::string file;             // the .desktop file's path
    std::string name;             // Name
    std::string icon;             // Icon
    std::string workingDirectory; // Path; empty when none is asked for
    std::string mimeType;         // the type (or alias or ancestor) it was found for
    // The Exec line as words: quoting and escapes undone, field codes (%f %F %u
    // %U %i %c %k %% ...) still in place. The first word is the program as written.
    std::vector<std::string> exec;
    // The first Exec word as a full path, found through PATH when it has no "/".
    std::string executable;
};

// The MIME type names of a document: its type, the aliases of the type; then
// each ancestor (most specific first) followed by its aliases. A document that
// does not exist is typed by its name alone. Empty when no type is known.
std::vector<std::vector<std::string>> MimeTypeCandidates(const std::string& document);

// The desktop entry of the default application of the document; false when
// there is none. Uses the folders of the environment.
bool FindDesktopApplication(const std::string& document, TDesktopApplication& application);
bool FindDesktopApplication(const std::string& document, const TXdgDirectories& directories,
                            TDesktopApplication& application);
// The default application of one MIME type (and, in order, the other names of
// the group, aliases of the same type); false when none is installed.
bool FindDefaultApplicationForTypes(const std::vector<std::string>& names,
                                    const TXdgDirectories& directories,
                                    TDesktopApplication& application);
// Reads an installed desktop entry by ID; false when it is not installed.
bool LoadDesktopApplication(const std::string& id, const TXdgDirectories& directories,
                            TDesktopApplication& application);

// The executable the desktop associates with the document, as a full path;
// false and an empty string when there is none.
bool FindAssociatedExecutable(const std::string& document, std::string& executable);

// Splits an Exec value (as stored in the file) into words: string escapes
// undone, then double quotes group a word in which \" \` \$ \\ stand for the
// character. False (words empty) when a quote is left open.
bool SplitExecLine(std::string_view value, std::vector<std::string>& words);

// The Exec words after the program with the field codes filled in for one
// file: %f %F %u %U become the file as one word (a word that is only the code
// disappears when file is empty), %i becomes "--icon" and the icon when there is
// one, %c the name, %k the desktop file, %% a "%"; the deprecated and unknown
// codes disappear. Nothing that is filled in is looked at again.
std::vector<std::string> ExpandExecArguments(const TDesktopApplication& application,
                                             const std::string& file);

// The program's full path: name itself when it holds a "/" and is an
// executable file, else the first executable "name" in the PATH folders; empty
// when none is found.
std::string FindProgram(const std::string& name);
