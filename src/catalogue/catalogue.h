#pragma once
// The catalogue: the games table and the directories table, with the link of a
// game to its folder. A games line's "Directory" cell holds the "ID" of a
// directories line and shows that line's "Directory" path.

#include "engine/databasegrid.h"

class Catalogue final {
public:
    Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    TDatabaseGrid& DetectionTable() { return m_games; }
    TDatabaseGrid& DirectoriesTable() { return m_directories; }

    // Empties both tables (their columns stay), applies the column roles and
    // clears both change flags.
    void NewDatabase();
    bool HasChanged() const { return m_games.HasChanged() || m_directories.HasChanged(); }
    void clearChanged();

private:
    TDatabaseGrid m_games;
    TDatabaseGrid m_directories;
};
