#pragma once
// The application the desktop associates with a document, through GIO: the
// document's content type (by name, then by its first bytes), the default
// application of that type (GIO reads mimeapps.list, the desktop entries and
// their caches in the XDG order), its desktop entry's Exec line with its own
// arguments and field codes. The process itself is started by the caller,
// directly and never through a shell.
//
// An application found only because it claims every file
// ("application/octet-stream", a hex viewer) is never taken as the emulator
// of a game.
//
// When the desktop names no application for a Spectrum program (a tape,
// snapshot, disk or microdrive file), the first installed emulator of the
// fallback list is used: program names separated by ";", each looked up in
// PATH (or a full path), started with the file as its only argument.
//
// GIO reads the XDG folders once per process, when it is first asked.

#include <string>
#include <string_view>
#include <vector>

// The fallback emulators as they are shipped: Fuse in its GTK and SDL builds
// (and Debian's alternatives name), then other emulators packaged for Linux.
inline constexpr const char* kDefaultFallbackEmulators =
    "fuse-gtk;fuse-sdl;fuse;fbzx;zesarux;xspect";

// A desktop entry (or fallback emulator) that can be started.
struct DesktopApplication {
    std::string id;               // the desktop file ID, "fuse-gtk.desktop"; empty for a fallback
    std::string file;             // the .desktop file's path; empty for a fallback
    std::string name;             // Name, or the fallback's program name
    std::string icon;             // Icon
    std::string workingDirectory; // Path; empty when none is asked for
    // The Exec line as words: quoting and escapes undone, field codes (%f %F %u
    // %U %i %c %k %% ...) still in place. The first word is the program as written.
    std::vector<std::string> exec;
    // The first Exec word as a full path, found through PATH when it has no "/".
    std::string executable;
    bool fallback = false; // taken from the fallback list, not from the desktop
};

// The document's MIME type as the desktop names it; empty when unknown. A
// document that does not exist is typed by its name alone.
std::string documentMimeType(const std::string& document);

// The desktop's default application for the document; false when there is none.
bool findDesktopApplication(const std::string& document, DesktopApplication& application);

// Whether the fallback list applies to the document: a tape, snapshot, disk
// image or microdrive file by its extension.
bool isSpectrumProgramFile(const std::string& document);
// The first installed emulator of the ";"-separated list; false when none is.
bool findFallbackEmulator(const std::string& list, DesktopApplication& application);

// The desktop's application for the document, else (for a Spectrum program)
// the first installed fallback emulator.
bool findRunningApplication(const std::string& document, const std::string& fallbackList,
                            DesktopApplication& application);

// The executable the desktop associates with the document, as a full path;
// false and an empty string when there is none.
bool FindAssociatedExecutable(const std::string& document, std::string& executable);

// Splits an Exec value as stored in the desktop file into words as the desktop
// entry rules and GIO do: first the key file's string escapes (\s \n \t \r
// \\) are undone, then double quotes group a word in which \" \` \$ \\ stand
// for the character. False (words empty) when a quote is left open.
bool splitExecLine(std::string_view value, std::vector<std::string>& words);
// The same for a value whose string escapes are already undone (as GIO
// gives the command line of an application).
bool splitExecWords(std::string_view value, std::vector<std::string>& words);

// The Exec words after the program with the field codes filled in: %f %F %u %U
// become the files (a word that is only the code becomes one word per file and
// disappears without files; inside a longer word the files are joined with
// blanks), %i becomes "--icon" and the icon when there is one, %c the name, %k
// the desktop file, %% a "%"; the deprecated and unknown codes disappear.
// Nothing that is filled in is looked at again.
std::vector<std::string> expandExecArguments(const DesktopApplication& application,
                                             const std::vector<std::string>& files);
// Whether the Exec words after the program hold a file code (%f %F %u %U).
bool hasFileFieldCode(const DesktopApplication& application);
// The same for one file (none when file is empty).
std::vector<std::string> expandExecArguments(const DesktopApplication& application,
                                             const std::string& file);

// The program's full path: name itself when it holds a "/" and is an
// executable file, else the first executable "name" in the PATH folders; empty
// when none is found.
std::string findProgram(const std::string& name);
