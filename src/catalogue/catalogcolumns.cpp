#include "catalogue/catalogcolumns.h"

#include "engine/databasegrid.h"
#include "engine/velmora.h"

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
    int index = 0;
    return FindField(StandardColumnNames, name, index, false, '|');
}

void setupGamesTable(TDatabaseGrid& games) {
    games.SetDatabaseColumns(DefaultGamesColumns);
    games.SetColumnTypes(DefaultGamesColumnTypes);
    games.SetPrimaryKeyColumn("ID");
    games.SetLookupColumns("Directory");
    games.setcolumnwidths(DefaultGamesColumnWidths);
    games.SetDefaultRowHeight(22);
    games.SetAutoInitPrimaryKey(true);
    games.SetShortenFileNames(true);
    games.SetAllowCellDeletion(true);
    games.SetMarkedColor(clYellow);
    games.SetChangedOnEdited(false);
    games.SetSortingModifies(false);
    games.SetDatabaseName(GamesDatabaseName);
    games.SetDatabaseDescription(GamesDatabaseDescription);
    ApplyColumnRoles(games);
    games.SetHasChanged(false);
}

void setupDirectoriesTable(TDatabaseGrid& directories) {
    directories.SetDatabaseColumns(DefaultDirectoriesColumns);
    directories.SetColumnTypes(DefaultDirectoriesColumnTypes);
    directories.SetPrimaryKeyColumn("ID");
    directories.setcolumnwidths(DefaultDirectoriesColumnWidths);
    directories.SetDefaultRowHeight(21);
    directories.SetAutoInitPrimaryKey(true);
    directories.SetButtonColumns("Directory");
    directories.SetOwnerDrawColumns("Directory");
    directories.SetShortenFileNames(true);
    directories.SetAllowCellDeletion(true);
    directories.SetMarkedColor(clYellow);
    directories.SetDatabaseName(DirectoriesDatabaseName);
    directories.SetDatabaseDescription(DirectoriesDatabaseDescription);
    directories.SetHasChanged(false);
}

void ApplyColumnRoles(TDatabaseGrid& games) {
    games.SetButtonColumns("Flags|File name|Archive|Inlay card|Extra screen|Pokes|Extra "
                           "info|Joysticks|Coded problems");
    games.SetOwnerDrawColumns(
        "Flags|Joysticks|File name|Archive|Inlay card|Extra screen|Pokes|Extra info");
    games.SetDeniedColumns("Flags");
}
