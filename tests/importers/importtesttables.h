#pragma once
// Small catalogues for the import tests: games lines given by folder path, file
// name, archive, member number, name and flags, read back the same way.

#include "catalogue/cataloguedocument.h"
#include "engine/databasegrid.h"
#include "fakes.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// Lines are written as brace lists, so the members must keep this order. Comparison is exact,
// letter case and the order of the flags included.
struct GameLine {
    std::string directory, fileName, archive, number, name, flags;
    bool operator==(const GameLine& other) const {
        return std::tie(directory, fileName, archive, number, name, flags) ==
               std::tie(other.directory, other.fileName, other.archive, other.number, other.name,
                        other.flags);
    }
};

// GoogleTest uses this to show lines in a failed comparison.
inline std::ostream& operator<<(std::ostream& out, const GameLine& line) {
    return out << "{" << line.directory << " | " << line.fileName << " | " << line.archive << " | "
               << line.number << " | " << line.name << " | " << line.flags << "}";
}

// The ID of the folders line holding path; a line is added when none does.
inline std::string folderId(CatalogueDocument& document, const std::string& path) {
    TDatabaseGrid& folders = document.DirectoriesTable();
    const int pathCol = folders.ColumnIndex("Directory");
    for (int row = 1; row <= folders.RecordCount(); ++row)
        if (folders.cell(pathCol, row) == path && !folders.cell(0, row).empty())
            return std::string(folders.cell(0, row));
    int row = folders.RecordCount();
    if (!folders.IsRecordEmpty(row, true) || folders.cell(0, row).empty()) {
        row = folders.RecordCount() + 1;
        folders.AddRecordByColumns("ID", std::to_string(row));
    }
    folders.setCell(0, row, std::to_string(row));
    folders.setCell(pathCol, row, path);
    return std::to_string(row);
}

// Fills the games table with the lines (IDs 1..n).
inline void fillLines(CatalogueDocument& document, const std::vector<GameLine>& lines) {
    TDatabaseGrid& games = document.DetectionTable();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (row > games.RecordCount())
            games.AddRecordByColumns("ID", std::to_string(row), games.RecordCount() + 1);
        const GameLine& line = lines[i];
        games.setCell(games.ColumnIndex("ID"), row, std::to_string(row));
        games.setCell(games.ColumnIndex("Directory"), row,
                      line.directory.empty() ? std::string() : folderId(document, line.directory));
        games.setCell(games.ColumnIndex("File name"), row, line.fileName);
        games.setCell(games.ColumnIndex("Archive"), row, line.archive);
        games.setCell(games.ColumnIndex("#"), row, line.number);
        games.setCell(games.ColumnIndex("Game name"), row, line.name);
        games.setCell(games.ColumnIndex("Flags"), row, line.flags);
    }
}

// Every games line, its folder read through the folders table.
inline std::vector<GameLine> readLines(CatalogueDocument& document) {
    TDatabaseGrid& games = document.DetectionTable();
    std::vector<GameLine> lines;
    for (int row = 1; row <= games.RecordCount(); ++row) {
        if (games.IsRecordEmpty(row, false))
            continue;
        std::string directory;
        document.DirectoriesTable().LookupColumnValue(
            games.cell(games.ColumnIndex("Directory"), row), "Directory", directory);
        auto cell = [&](const char* column) {
            return std::string(games.cell(games.ColumnIndex(column), row));
        };
        lines.push_back({directory, cell("File name"), cell("Archive"), cell("#"),
                         cell("Game name"), cell("Flags")});
    }
    return lines;
}

// The counts of an import summary, without the skipped rows it names (those are
// checked on their own).
inline std::string countsOf(const std::string& summary) {
    std::string text = summary;
    for (std::size_t at = text.find("; "); at != std::string::npos; at = text.find("; ", at)) {
        const std::size_t end = text.find('\n', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return text;
}
