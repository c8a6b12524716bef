#include "catalogue/cataloguedocument.h"

#include "catalogue/databasefile.h"
#include "catalogue/flags.h"
#include "catalogue/running.h"

CatalogueDocument::CatalogueDocument() {
    CheckLineFile = [](TDatabaseGrid& games, int row) {
        return LoadLine(false, games, row, kLoadCheckOnly);
    };
    DetectionTable().OnCellValueChanged =
        [this](TDatabaseGrid&, int col, int row, const std::string& column,
               const std::string& value) { gamesCellChanged(col, row, column, value); };
}

void CatalogueDocument::newCatalogue() {
    m_catalogue.NewDatabase();
    m_fileName.clear();
}

bool CatalogueDocument::open(const std::string& file, std::string& error) {
    if (const Result<void> loaded = loadDatabaseFile(file, m_catalogue); !loaded) {
        error = loaded.errorString();
        return false;
    }
    m_fileName = file;
    return true;
}

bool CatalogueDocument::save(std::string& error) {
    if (m_fileName.empty()) {
        error = "the catalogue has no file name yet";
        return false;
    }
    return saveDatabaseFile(m_fileName, m_catalogue, error);
}

bool CatalogueDocument::saveAs(const std::string& file, std::string& error) {
    if (!saveDatabaseFile(file, m_catalogue, error))
        return false;
    m_fileName = file;
    return true;
}

void CatalogueDocument::checkLine(int row) {
    TDatabaseGrid& games = DetectionTable();
    SetLocationFlags(games, row, CheckLineFile ? CheckLineFile(games, row) : kNoLocation);
}

void CatalogueDocument::gamesCellChanged(int col, int row, const std::string& column,
                                         const std::string& value) {
    if (m_busy > 0)
        return;
    BusyScope busy(*this);
    TDatabaseGrid& games = DetectionTable();
    // A folder set on one of the marked lines goes to all of them; an unmarked
    // line's edit stays its own.
    if (column == "Directory" && !games.MarkedIds().empty() && games.IsMarked(row)) {
        for (int r = 1; r <= games.RecordCount(); ++r) {
            if (!games.IsMarked(r))
                continue;
            if (r != row) {
                games.setCell(col, r, value);
                games.setHasChanged(true);
            }
            checkLine(r);
        }
    }
    if (column == "Directory" || column == "File name" || column == "Archive")
        checkLine(row);
}
