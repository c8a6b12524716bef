#pragma once
// Small catalogues for the line tests: games with names and years, folders.

#include "catalogue/catalogue.h"
#include "fakes.h"

#include <string>
#include <vector>

// Fills the games table with one line per name (IDs 1..n), "Game name" and "Year".
inline void fillGames(TDatabaseGrid& games,
                      const std::vector<std::pair<std::string, std::string>>& lines) {
    const int name = games.ColumnIndex("Game name");
    const int year = games.ColumnIndex("Year");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (row > games.RecordCount())
            games.AddRecordByColumns("ID", std::to_string(row));
        games.setCell(0, row, std::to_string(row));
        games.setCell(name, row, lines[i].first);
        games.setCell(year, row, lines[i].second);
    }
}

// The "Game name" cells in table order.
inline std::vector<std::string> names(const TDatabaseGrid& games) {
    std::vector<std::string> names;
    const int col = games.ColumnIndex("Game name");
    for (int row = 1; row <= games.RecordCount(); ++row)
        names.push_back(std::string(games.cell(col, row)));
    return names;
}

// The rows marked, in table order.
inline std::vector<int> marked(const TDatabaseGrid& table) {
    std::vector<int> rows;
    for (int row = 1; row <= table.RecordCount(); ++row)
        if (table.IsMarked(row))
            rows.push_back(row);
    return rows;
}
