/*
 * Builds the two tables, links them through a lookup handler and leaves them empty and unchanged.
 */
#include "catalogue/catalogue.h"

#include "catalogue/catalogcolumns.h"

Catalogue::Catalogue() {
    setupGamesTable(m_games);
    setupDirectoriesTable(m_directories);
    // The handler keeps this and hands out a pointer to m_directories, so the object must stay
    // where it was built.
    m_games.OnLookUpColumnChange = [this](TDatabaseGrid&, const std::string& column, int, int,
                                          TDatabaseGrid*& table, std::string& resultColumn) {
        if (column == "Directory") {
            table = &m_directories;
            resultColumn = "Directory";
        }
    };
    NewDatabase();
}

void Catalogue::NewDatabase() {
    for (TDatabaseGrid* table : {&m_games, &m_directories}) {
        // An emptied table still has one blank line.
        table->setRecordCount(1);
        table->ClearRecord(1);
    }
    ApplyColumnRoles(m_games);
    clearChanged();
}

void Catalogue::clearChanged() {
    m_games.setHasChanged(false);
    m_directories.setHasChanged(false);
}
