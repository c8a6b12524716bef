#pragma once
// Running a games line's file with its associated application, and loading it:
// checking it and handing it to the sibling tape block editor and previewer.
// Both give the location code that the caller records with SetLocationFlags.

#include <string>

class ApplicationAssociations;
class TDatabaseGrid;
struct ProcessCommand;

// Load targets: bits of the siblings a loaded file goes to.
inline constexpr int kLoadCheckOnly = 0;
inline constexpr int kLoadBlockEditor = 2;
inline constexpr int kLoadPreviewer = 4;

// Runs the line's file: a member of an archive is extracted into the temporary
// folder first. Problems are shown through programUserInterface(), each with a detail
// text naming the file and the reason. When started is given, it receives the
// command that was started (program empty when none); report, when given, a
// line for the status bar saying what was started ("Started Fuse (GTK):
// /usr/bin/fuse-gtk ...") or why the line has no file to start
// (lineFileProblem); empty when it was started or a message box said why not. Returns the location
// code of the line (2 for a present file, even when it could not be started).
int RunLine(TDatabaseGrid& games, int row, ApplicationAssociations& associations,
            ProcessCommand* started = nullptr, std::string* report = nullptr);

// Checks the line's file (a member is read into memory) and sends it with
// message code 0 to each sibling of targets ("path" or "archive|member"),
// starting the sibling when start is set. Returns the location code; 0 for a
// password-protected member.
int LoadLine(bool start, TDatabaseGrid& games, int row, int targets);

// What the status bar says when a line's file could not be used (code as RunLine
// or LoadLine gave it): "This line names no file", "File not found: PATH", or
// that a member of an archive could not be read; empty for a present file.
std::string lineFileProblem(TDatabaseGrid& games, int row, int code);

// What a configurable action does with the current line. A click-style choice
// (mouse click, moving the cursor) of 1, 2, 3 loads for the block editor, the
// previewer or both without starting them; a double-click-style choice (double
// click, Enter) of 1 runs, 2, 3, 4 loads and starts; a key-style choice (F3, F4,
// F5) of 1 runs, 2 toggles the line's mark, 3, 4, 5 loads and starts. Every run
// or load is recorded in the line's flags; report, when given, says what was
// started or why nothing could be (lineFileProblem).
enum class ActionStyle { Click, DoubleClick, Key };
void dispatchLineAction(ActionStyle style, int choice, TDatabaseGrid& games, int row,
                        ApplicationAssociations& associations, std::string* report = nullptr);
