#pragma once
// The catalogue document: what the main window shows and edits, kept apart from
// every window. It owns both tables (through Catalogue), the name and change
// state of the database file, and the application associations; it reacts to
// edits of a game's location cells. Windows are views of it; shelvio-cli and
// tests use it without any window.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguelock.h"
#include "launch/applicationassociations.h"

#include <functional>
#include <string>

class UserInterface;

// Why a save over a file another program changed since it was read is refused.
inline constexpr const char* kChangedOnDisk =
    "was changed by another program since it was read; nothing saved";
// The question before saving over such a file, and its answers (in this order).
inline constexpr const char* kChangedOnDiskQuestion =
    "The database file was changed by another program since it was read. Saving now "
    "would lose that program's changes.";
inline constexpr const char* kReloadAnswer = "Reload (lose my changes)";
inline constexpr const char* kSaveAsAnswer = "Save as another file...";
inline constexpr const char* kOverwriteAnswer = "Overwrite";
// The offer when the file changed while the window was idle.
inline constexpr const char* kReloadQuestion =
    "The database file was changed by another program. Reload it?";
inline constexpr const char* kReloadLosingQuestion =
    "The database file was changed by another program. Reload it and lose your changes?";

// What a save that asks came to.
enum class SaveOutcome { Saved, Reloaded, SavedAs, Cancelled, Failed };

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
    // error says why. The file's identity is remembered (FileIdentity).
    bool open(const std::string& file, std::string& error);
    // The same for a command that changes the catalogue and saves it: the
    // file's lock (CatalogueLock) is taken first, waiting for another holder,
    // and held until the document goes.
    bool openForChange(const std::string& file, std::string& error);
    // Whether the current file is no longer the one read or last saved
    // (another program saved it, or removed it).
    bool changedOnDisk() const;
    // Saves to the current file (with its ".bak"), under the file's lock; a
    // file changedOnDisk is left as it is (error kChangedOnDisk).
    bool save(std::string& error);
    // Saves to the current file whether it changed or not.
    bool overwrite(std::string& error);
    // Saves to file, which becomes the current file on success.
    bool saveAs(const std::string& file, std::string& error);
    // Saves to the current file; when it changedOnDisk, asks first
    // (kChangedOnDiskQuestion): reload it, losing the changes here; save as
    // the file chooseOtherFile names (Cancelled when it names none); or
    // overwrite it.
    SaveOutcome saveAsking(UserInterface& ui, const std::function<std::string()>& chooseOtherFile,
                           std::string& error);
    // When the current file changedOnDisk and that change was not offered
    // before, offers to reload it; true when it was reloaded (false with error
    // set when reloading failed).
    bool offerReload(UserInterface& ui, std::string& error);

    // ---- Edits of the games table ---------------------------------------------
    // Operations that write many cells raise the busy counter while they run; the
    // reaction to edits below then does nothing.
    int busy() const { return m_busy; }
    void beginBusy() { ++m_busy; }
    void endBusy() { --m_busy; }

    // Checks a games line's file and gives its location code; when empty (as
    // it starts), LoadLine without targets, and imports look in one listing
    // per folder (FolderListings). Tests may set it.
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
    bool saveLocked(bool checkChange, std::string& error);
    void remember(const FileIdentity& identity);

    std::string m_fileName;
    // The file as it was read or last saved, and the change offered last.
    FileIdentity m_readIdentity;
    FileIdentity m_offeredIdentity;
    CatalogueLock m_lock;
    std::string m_lockedFile; // the file m_lock was taken for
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
