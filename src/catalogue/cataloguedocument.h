#pragma once
// The catalogue document: what the main window shows and edits, kept apart from
// every window. It owns both tables (through Catalogue), the name and change
// state of the database file, and the application associations; it reacts to
// edits of a game's location cells. Windows are views of it; shelvio-cli and
// tests use it without any window.

#include "catalogue/catalogue.h"
#include "launch/applicationassociations.h"

#include <functional>
#include <string>

class CatalogueDocument final {
public:
    CatalogueDocument();
    CatalogueDocument(const CatalogueDocument&) = delete;
    CatalogueDocument& operator=(const CatalogueDocument&) = delete;

    Catalogue& catalogue() { return m_catalogue; }
    TDatabaseGrid& DetectionTable() { return m_catalogue.DetectionTable(); }
    TDatabaseGrid& DirectoriesTable() { return m_catalogue.DirectoriesTable(); }
    ApplicationAssociations& associations() { return m_associations; }

    // ---- The database file ----------------------------------------------------
    // The file the catalogue was read from or last saved to; empty for a new one.
    const std::string& fileName() const { return m_fileName; }
    bool HasChanged() const { return m_catalogue.HasChanged(); }
    // Empties both tables and forgets the file name.
    void newCatalogue();
    // Reads a catalogue file; on failure the tables keep what they held and
    // error says why.
    bool open(const std::string& file, std::string& error);
    // Saves to the current file (with its ".bak").
    bool save(std::string& error);
    // Saves to file, which becomes the current file on success.
    bool saveAs(const std::string& file, std::string& error);

    // ---- Edits of the games table ---------------------------------------------
    // Operations that write many cells raise the busy counter while they run; the
    // reaction to edits below then does nothing.
    int busy() const { return m_busy; }
    void beginBusy() { ++m_busy; }
    void endBusy() { --m_busy; }

    // Checks a games line's file and gives its location code (LoadLine without
    // targets by default; tests may replace it).
    std::function<int(TDatabaseGrid& games, int row)> CheckLineFile;

    // The reaction to an edit of a games cell (installed as the games table's
    // OnCellValueChanged): a new "Directory" goes to every marked line too, and
    // a changed "Directory", "File name" or "Archive" re-checks the files
    // concerned and records the result in their flags.
    void gamesCellChanged(int col, int row, const std::string& column, const std::string& value);

private:
    void checkLine(int row);

    Catalogue m_catalogue;
    ApplicationAssociations m_associations;
    std::string m_fileName;
    int m_busy = 0;
};

// Raises a document's busy counter for a scope.
class BusyScope final {
public:
    explicit BusyScope(CatalogueDocument& document) : m_document(document) {
        m_document.beginBusy();
    }
    ~BusyScope() { m_document.endBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CatalogueDocument& m_document;
};
