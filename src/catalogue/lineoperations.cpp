#include "catalogue/lineoperations.h"

#include "catalogue/flags.h"
#include "engine/databasegrid.h"

namespace {

std::string_view WithoutTrailingSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

}  // namespace

int AddLine(TDatabaseGrid& table) {
    if (!table.IsRecordEmpty(table.RecordCount(), false))
        table.AddRecordByColumns("ID", std::to_string(table.NewId()));
    table.SelectCell(table.Col(), table.RecordCount());
    return table.Row();
}

std::string LinkDirectory(TDatabaseGrid& games, const std::string& gamesColumn, int row,
                          const std::string& path, const std::string& directoriesColumn,
                          TDatabaseGrid& directories) {
    std::string id;
    const int pathCol = directories.ColumnIndex(directoriesColumn);
    const int idCol = directories.ColumnIndex("ID");
    if (pathCol >= 0 && idCol >= 0) {
        // Folder names on this system are case-sensitive: the same path only.
        int found = 0;
        for (int r = 1; r <= directories.RecordCount() && found == 0; ++r)
            if (WithoutTrailingSlash(directories.Cell(pathCol, r)) == WithoutTrailingSlash(path))
                found = r;
        if (found == 0) {
            found = AddLine(directories);
            directories.SetCell(pathCol, found, path);
            directories.SetHasChanged(true);
        }
        id = directories.Cell(idCol, found);
    }
    const int col = games.ColumnIndex(gamesColumn);
    if (col >= 0) {
        games.SetCell(col, row, id);
        games.SetHasChanged(true);
    }
    return id;
}

void SetLock(TDatabaseGrid& games, int row, bool on) {
    const int col = games.ColumnIndex("Flags");
    if (col < 0)
        return;
    const std::string flags(games.Cell(col, row));
    games.SetCell(col, row, on ? AddFlag(flags, 'L') : RemoveFlag(flags, 'L'));
    games.SetHasChanged(true);
}
