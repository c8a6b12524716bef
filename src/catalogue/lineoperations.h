#pragma once
// Operations on the lines of the catalogue's tables.

#include <string>

class TDatabaseGrid;

// Adds a line with the next free "ID" unless the last line is empty (a record
// empty apart from its ID is reused); returns the line's row.
int AddLine(TDatabaseGrid& table);

// Finds the directories line whose directoriesColumn holds path (a trailing "/"
// does not count) or adds one, and writes its "ID" into the games line's
// gamesColumn. Returns the ID written; empty when the directories table lacks
// the column or "ID".
std::string LinkDirectory(TDatabaseGrid& games, const std::string& gamesColumn, int row,
                          const std::string& path, const std::string& directoriesColumn,
                          TDatabaseGrid& directories);

// Adds "L" to the line's flags (imports leave a locked line alone) or removes it.
void SetLock(TDatabaseGrid& games, int row, bool on);
