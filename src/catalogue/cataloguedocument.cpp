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
               const std::string& value) { GamesCellChanged(col, row, column, value); };
}

void CatalogueDocument::New() {
    m_catalogue.NewDatabase();
    m_fileName.clear();
}

bool CatalogueDocument::Open(const std::string& file, std::string& error) {
    if (!LoadDatabaseFile(file, m_catalogue, error))
        return false;
    m_fileName = file;
    return true;
}

bool CatalogueDocument::Save(std::string& error) {
    if (m_fileName.empty()) {
        error = "the catalogue has no file name yet";
        return false;
    }
    return SaveDatabaseFile(m_fileName, m_catalogue, error);
}

bool CatalogueDocument::SaveAs(const std::string& file, std::string& error) {
    if (!SaveDatabaseFile(file, m_catalogue, error))
        return false;
    m_fileName = file;
    return true;
}

void CatalogueDocument::CheckLine(int row) {
    TDatabaseGrid& games = DetectionTable();
    SetLocationFlags(games, row, CheckLineFile ? CheckLineFile(games, row) : kNoLocation);
}

void CatalogueDocument::GamesCellChanged(int col, int row, const std::string& column,
                                         const std::string& value) {
    if (m_busy > 0)
        return;
    BusyScope busy(*this);
    TDatabaseGrid& games = DetectionTable();
    if (column == "Directory" && !games.MarkedIds().empty()) {
        for (int r = 1; r <= games.RecordCount(); ++r) {
            if (!games.IsMarked(r))
                continue;
            if (r != row) {
                games.SetCell(col, r, value);
                games.SetHasChanged(true);
            }
            CheckLine(r);
        }
    }
    if (column == "Directory" || column == "File name" || column == "Archive")
        CheckLine(row);
}
