#pragma once
// The catalogue's columns: the standard column list, both tables as a new
// catalogue creates them, and the roles of the games table's columns.

#include <string>

class TDatabaseGrid;

// The 24 standard columns and their types, in order.
extern const std::string StandardColumnNames;
extern const std::string StandardColumnTypes;

// The games table's default set, as a new catalogue creates it.
extern const std::string DefaultGamesColumns;
extern const std::string DefaultGamesColumnTypes;
extern const std::string DefaultGamesColumnWidths;
extern const std::string GamesDatabaseName;
extern const std::string GamesDatabaseDescription;

extern const std::string DefaultDirectoriesColumns;
extern const std::string DefaultDirectoriesColumnTypes;
extern const std::string DefaultDirectoriesColumnWidths;
extern const std::string DirectoriesDatabaseName;
extern const std::string DirectoriesDatabaseDescription;

// Whether name is one of the standard columns (case-insensitively).
bool isStandardColumn(const std::string& name);

// Gives each table its design settings: columns, types, widths, key, names.
void setupGamesTable(TDatabaseGrid& games);
void setupDirectoriesTable(TDatabaseGrid& directories);

// Sets the button, owner-drawn and not-editable columns of the games table;
// runs after every change of its columns, since only present columns take a role.
void ApplyColumnRoles(TDatabaseGrid& games);
