#pragma once
// Operations on the lines of the catalogue's tables: adding, inserting and
// deleting lines, setting a line's file or folder, locking games, marking, the reference check of
// the folders, sorting, searching and the status text. The main window and shelvio-cli both call
// these; nothing here needs a window.

#include "archives/zipfiles.h"
#include "formats/supportedfilelist.h"

#include <string>
#include <vector>

class TDatabaseGrid;
class Progress;
class UserInterface;

// Adds a line with the next free "ID" unless the last line is empty already (a
// record empty apart from its ID is reused); the line filled becomes current.
// Returns its row.
int AddLine(TDatabaseGrid& table);
// Inserts a line with the next free "ID" before the current row and makes it
// current. Returns its row.
int InsertLine(TDatabaseGrid& table);

// The question DeleteLines asks: about the current row, or all marked lines.
std::string deleteQuestion(const TDatabaseGrid& table);
// Asks DeleteQuestion; on Yes deletes the current line (no marks) or every
// marked line in one pass and clears the marks. True when lines were deleted.
bool DeleteLines(TDatabaseGrid& table, UserInterface& ui);
// The rows of the marked records, in table order.
std::vector<int> markedRows(const TDatabaseGrid& table);

// Finds the directories line whose directoriesColumn holds path (a trailing "/"
// does not count) or adds one holding path without a trailing "/", and writes
// its "ID" into the games line's
// gamesColumn. Returns the ID written; empty when the directories table lacks
// the column or "ID".
std::string LinkDirectory(TDatabaseGrid& games, const std::string& gamesColumn, int row,
                          const std::string& path, const std::string& directoriesColumn,
                          TDatabaseGrid& directories);

// Adds "L" to the line's flags (imports leave a locked line alone) or removes it;
// marks the table as changed. Nothing without a "Flags" column.
void SetLock(TDatabaseGrid& games, int row, bool on);
bool IsLocked(const TDatabaseGrid& games, int row);

// What the open dialog of a games line's file button is given: it starts at the
// line's folder and archive (when that file exists) or "File name", offers all
// Spectrum formats and all files, and has the line's own format chosen.
OpenDialogSetup gameFileDialogSetup(TDatabaseGrid& games, int row);
// The open dialog of a detail file's "..." button ("Inlay card", "Extra screen",
// "Extra info", "Pokes"): that column's formats (inlay pictures with JPEG chosen
// when the cell names none of them; the screen, text and pokes format) and all
// files; it starts at the cell's file, a name without a folder taken in the
// line's folder, or in that folder when the cell is empty. False for any other column.
bool detailFileDialogSetup(TDatabaseGrid& games, int col, int row, OpenDialogSetup& setup);
// Puts the file the user chose (path) into games line row. An archive the reader
// can read offers its Spectrum members to chooseMember: the member chosen becomes
// "File name" and "Archive" the archive's name with "\"; any other file becomes
// "File name" with an empty "Archive". The file's folder is linked through the
// directories table, the line is locked and flagged as present. False, with
// nothing changed, when the path does not exist or no member is chosen.
bool setGameFile(TDatabaseGrid& games, TDatabaseGrid& directories, int row, const std::string& path,
                 const MemberChooser& chooseMember);
// Writes the folder the user chose into a directories line's "Directory" cell as
// an edit (the games lines showing it follow), without a trailing "/" (as every
// folder is written; the root stays "/").
void setDirectoryPath(TDatabaseGrid& directories, int row, const std::string& folder);

// Marks the current line when it is not marked, else unmarks it.
void ToggleMark(TDatabaseGrid& table);
// Marks exactly the records from..to (inclusive, either order, clamped into the
// table) and unmarks all others.
void MarkRange(TDatabaseGrid& table, int from, int to);
void SetAllMarks(TDatabaseGrid& table, bool on);

// The rows of table whose "ID" occurs exactly as a cell of column in
// referencing; empty when either column is missing.
std::vector<int> referencedRows(const TDatabaseGrid& table, const TDatabaseGrid& referencing,
                                const std::string& column);
// The progress caption of MarkReferenced.
inline constexpr const char* kCheckingReferencesCaption = "Checking referencies ...";
// Removes all marks of table, then marks ReferencedRows (with the progress
// display, not stoppable). Returns the number of lines marked.
int MarkReferenced(TDatabaseGrid& table, const TDatabaseGrid& referencing,
                   const std::string& column, Progress& progress);

// Sorts the table by its current column's header text; a stable sort, so lines
// that compare equal keep their order.
void SortByCurrentColumn(TDatabaseGrid& table, bool descending = false);
// "N total lines; M noun marked".
std::string StatusText(const TDatabaseGrid& table, const std::string& noun);

// The search values of a search row: its cells joined with "|", each cell
// with every "|" removed first.
std::string searchValues(const std::vector<std::string>& cells);
// Marks every line matching the search row's cells (one per column, in table
// order; empty cells do not count) and selects the first marked line. With
// allMustMatch every non-empty value must match, else any; with wildcard the
// values are patterns, else whole values (letter case ignored either way).
void searchLines(TDatabaseGrid& table, const std::vector<std::string>& cells, bool allMustMatch,
                 bool wildcard);
