/*
 * Adds a missing standard column, finding its name in one list and its type at the same position
 * in a parallel list.
 */
#include "importers/standardcolumns.h"

#include "catalogue/catalogcolumns.h"
#include "engine/databasegrid.h"
#include "engine/velmora.h"

bool addStandardColumn(TDatabaseGrid& games, const std::string& name) {
    int index = 0;
    if (name.empty() || games.ColumnIndex(name) >= 0 ||
        !FindField(StandardColumnNames, name, index, false, '|'))
        return false;
    games.AddColumn(GetField(StandardColumnNames, index, '|'),
                    GetField(StandardColumnTypes, index, '|'));
    // Comes after AddColumn, so the new column is included.
    ApplyColumnRoles(games);
    games.setHasChanged(true);
    return true;
}
