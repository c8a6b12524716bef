#pragma once
// Running a file with the application associated with its extension: the
// placeholders of the association table and their substitution, the parameter
// quoting rule, and starting a process.
//
// A process is always started directly with an argument list, never through a
// shell, so that no character of a file name (blanks, quotes, ";", "$", "%")
// can change the command.
//
// Parameter texts are split into arguments by this rule: blanks and tabs
// separate arguments; a double quote starts or ends a quoted part, in which
// blanks are kept; inside a quoted part two double quotes stand for one
// literal quote. A backslash is an ordinary character (parameter texts written
// on Windows hold backslashes in paths). So  -tape "my game.tzx"  is two
// arguments, and  "say ""hi"""  is the one argument  say "hi" .

#include "launch/applicationassociations.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The key of the association table, shared by the program family.
inline constexpr const char* kApplicationsKey = "Software\\Quendra\\Applications";

// ---- Placeholders --------------------------------------------------------------

inline constexpr int kPlaceholderCount = 16;
// In menu and substitution order: the application's short and long forms, then
// the destination file's, each as file, directory, path and full path.
extern const std::array<const char*, kPlaceholderCount> kPlaceholders;

// The four parts of a path: the name after the last "/"; the folder before it
// ("/" for a file in the root folder, empty when there is no "/"); that folder
// with one "/" at the end (empty when the folder is empty); the path itself.
struct PathParts {
    std::string file;
    std::string dir;
    std::string path;
    std::string filePath;
};
PathParts splitPathParts(const std::string& fullPath);

// The values of the 16 placeholders, in kPlaceholders order. The short form of
// a path is the path itself when it exists and empty when it does not.
std::array<std::string, kPlaceholderCount> placeholderValues(const std::string& application,
                                                             const std::string& destination);

// Replaces every placeholder in text (any letter case) by its value. The text
// is read once from left to right and an inserted value is never read again,
// so a value that holds a placeholder's text stays as it is.
void SubstitutePlaceholders(std::string& text, const std::string& application,
                            const std::string& destination);
// The same with the values already computed.
std::string substitutePlaceholderValues(std::string_view text,
                                        const std::array<std::string, kPlaceholderCount>& values);

// Whether the text uses one of the eight application placeholders.
bool usesApplicationPlaceholder(std::string_view text);

// ---- Arguments -----------------------------------------------------------------

// Splits a parameter text into arguments by the quoting rule above. A quote
// left open ends with the text.
std::vector<std::string> splitParameters(std::string_view text);
// One argument written so that SplitParameters gives it back unchanged.
std::string quoteParameter(std::string_view argument);
// Arguments joined with blanks, each quoted where needed.
std::string joinParameters(const std::vector<std::string>& arguments);

// ---- Starting ------------------------------------------------------------------

// A process to start: the program, its arguments one by one, the folder to
// start in (empty: the current one).
struct ProcessCommand {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;
};

// The command as one line for display: program and arguments, quoted where needed.
std::string commandText(const ProcessCommand& command);

// Starts the command as a detached process. False and a reason in error when
// there is no program or it cannot be started (not found, not executable, a
// start folder that does not exist).
bool startCommand(const ProcessCommand& command, std::string& error);
// The same for a ready parameter text, split by the quoting rule above (no
// placeholders are replaced here).
bool startApplication(const std::string& application, const std::string& parameters,
                      const std::string& startDirectory, std::string& error);
