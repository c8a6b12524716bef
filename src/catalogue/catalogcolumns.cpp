/*
 * Holds the column sets of both tables as "|"-separated lists and writes them into a grid. Names,
 * types and widths are parallel lists matched by position, so a column added, removed or moved in
 * one must change at the same place in the others. The two setup functions give a grid all its
 * settings, while ApplyColumnRoles also runs on its own when the games columns change.
 */
#include "catalogue/catalogcolumns.h"

#include "engine/databasegrid.h"
#include "engine/velmora.h"

// Five of these are not in the default games set: "File size", "CRC", "Pokes", "Extra info" and
// "Coded problems".
const std::string StandardColumnNames =
    "ID|Flags|Directory|File name|File size|Archive|CRC|#|Game name|Publisher|"
    "Re-Release Game Name|Re-Release Publisher|Game type|Year|Loader|Model|Author(s)|"
    "Joysticks|Language|Inlay card|Extra screen|Pokes|Extra info|Coded problems";
const std::string StandardColumnTypes =
    "Number|Text|File|Text|Number|File|Text|Number|Text|Text|Text|Text|Text|Number|Text|Text|"
    "Text|Text|Text|File|File|File|File|Number";

// The stored names keep the letter case catalogues have always been written
// with ("Re-Release Game name", "Extra Screen"); names compare case-insensitively.
const std::string DefaultGamesColumns =
    "ID|Flags|Directory|File name|Archive|#|Game name|Publisher|Re-Release Game name|"
    "Re-Release Publisher|Game type|Year|Loader|Model|Inlay card|Extra Screen|Author(s)|"
    "Joysticks|Language";
const std::string DefaultGamesColumnTypes =
    "Number|Text|File|Text|File|Number|Text|Text|Text|Text|Text|Number|Text|Text|File|File|"
    "Text|Text|Text";
// One width for each of the 19 default columns: "ID" gets 42, "#" gets 23, and the eight from
// "Year" on get 64 each.
const std::string DefaultGamesColumnWidths =
    "42|116|116|134|108|23|112|74|107|108|144|64|64|64|64|64|64|64|64";
const std::string GamesDatabaseName = "DetectedGames";
const std::string GamesDatabaseDescription =
    "Stores detected ZX-Spectrum games with their file names";

const std::string DefaultDirectoriesColumns = "ID|Directory";
const std::string DefaultDirectoriesColumnTypes = "Number|File";
const std::string DefaultDirectoriesColumnWidths = "48|513";
const std::string DirectoriesDatabaseName = "Directories";
const std::string DirectoriesDatabaseDescription =
    "stores directories of detected ZX-Spectrum game files";

bool isStandardColumn(const std::string& name) {
    // FindField needs somewhere to put the position; only whether it found the name matters here.
    int index = 0;
    return FindField(StandardColumnNames, name, index, false, '|');
}

void setupGamesTable(TDatabaseGrid& games) {
    games.setDatabaseColumns(DefaultGamesColumns);
    games.setColumnTypes(DefaultGamesColumnTypes);
    games.setPrimaryKeyColumn("ID");
    // The cell stores the "ID" of a directories line; the OnLookUpColumnChange handler that
    // Catalogue installs names the table and column that supply the path.
    games.setLookupColumns("Directory");
    games.setcolumnwidths(DefaultGamesColumnWidths);
    games.setDefaultRowHeight(22);
    games.setAutoInitPrimaryKey(true);
    games.setShortenFileNames(true);
    games.setAllowCellDeletion(true);
    games.setMarkedColor(clYellow);
    games.setChangedOnEdited(false);
    games.setSortingModifies(false);
    games.setDatabaseName(GamesDatabaseName);
    games.setDatabaseDescription(GamesDatabaseDescription);
    // Must follow setDatabaseColumns, because a role is taken only by a column that is present.
    ApplyColumnRoles(games);
    // Comes last, so that a table just set up does not count as changed by the user.
    games.setHasChanged(false);
}

void setupDirectoriesTable(TDatabaseGrid& directories) {
    directories.setDatabaseColumns(DefaultDirectoriesColumns);
    directories.setColumnTypes(DefaultDirectoriesColumnTypes);
    directories.setPrimaryKeyColumn("ID");
    directories.setcolumnwidths(DefaultDirectoriesColumnWidths);
    directories.setDefaultRowHeight(21);
    directories.setAutoInitPrimaryKey(true);
    directories.setButtonColumns("Directory");
    directories.setOwnerDrawColumns("Directory");
    directories.setShortenFileNames(true);
    directories.setAllowCellDeletion(true);
    directories.setMarkedColor(clYellow);
    directories.setDatabaseName(DirectoriesDatabaseName);
    directories.setDatabaseDescription(DirectoriesDatabaseDescription);
    directories.setHasChanged(false);
}

void ApplyColumnRoles(TDatabaseGrid& games) {
    // Columns outside the default set, such as "Pokes", are named too, so that they get their role
    // once they are added. "Coded problems" is the one button column that is not owner-drawn.
    games.setButtonColumns("Flags|File name|Archive|Inlay card|Extra screen|Pokes|Extra "
                           "info|Joysticks|Coded problems");
    games.setOwnerDrawColumns(
        "Flags|Joysticks|File name|Archive|Inlay card|Extra screen|Pokes|Extra info");
    games.setDeniedColumns("Flags");
}
