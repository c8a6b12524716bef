#include "catalogue/cataloguedocument.h"

#include "catalogue/databasefile.h"
#include "catalogue/flags.h"
#include "catalogue/running.h"
#include "engine/userinterface.h"

CatalogueDocument::CatalogueDocument() {
    DetectionTable().OnCellValueChanged =
        [this](TDatabaseGrid&, int col, int row, const std::string& column,
               const std::string& value) { gamesCellChanged(col, row, column, value); };
}

namespace {

// How long a window's save waits for a command that is changing the file.
constexpr int kSaveLockTimeout = 10000;

} // namespace

void CatalogueDocument::newCatalogue() {
    m_catalogue.NewDatabase();
    m_fileName.clear();
    m_lock.release();
    remember({});
}

void CatalogueDocument::remember(const FileIdentity& identity) {
    m_readIdentity = identity;
    m_offeredIdentity = identity;
}

bool CatalogueDocument::open(const std::string& file, std::string& error) {
    // Taken before the reading: a change while it reads counts as a change.
    const FileIdentity identity = FileIdentity::of(file);
    if (const Result<void> loaded = loadDatabaseFile(file, m_catalogue); !loaded) {
        error = loaded.errorString();
        return false;
    }
    if (file != m_lockedFile)
        m_lock.release();
    m_fileName = file;
    remember(identity);
    return true;
}

bool CatalogueDocument::openForChange(const std::string& file, std::string& error) {
    if (!m_lock.acquire(file, -1, error))
        return false;
    m_lockedFile = file;
    return open(file, error);
}

bool CatalogueDocument::changedOnDisk() const {
    return !m_fileName.empty() && FileIdentity::of(m_fileName) != m_readIdentity;
}

bool CatalogueDocument::saveLocked(bool checkChange, std::string& error) {
    if (m_fileName.empty()) {
        error = "the catalogue has no file name yet";
        return false;
    }
    // A window holds no lock while it shows the catalogue: it takes one for
    // the save, so that a command changing the file finishes first.
    CatalogueLock forThisSave;
    if (!m_lock.held() && !forThisSave.acquire(m_fileName, kSaveLockTimeout, error))
        return false;
    if (checkChange && changedOnDisk()) {
        error = kChangedOnDisk;
        return false;
    }
    if (!saveDatabaseFile(m_fileName, m_catalogue, error))
        return false;
    remember(FileIdentity::of(m_fileName));
    return true;
}

bool CatalogueDocument::save(std::string& error) {
    return saveLocked(true, error);
}

bool CatalogueDocument::overwrite(std::string& error) {
    return saveLocked(false, error);
}

bool CatalogueDocument::saveAs(const std::string& file, std::string& error) {
    if (file == m_fileName)
        return overwrite(error);
    if (!saveDatabaseFile(file, m_catalogue, error))
        return false;
    m_lock.release();
    m_fileName = file;
    remember(FileIdentity::of(file));
    return true;
}

SaveOutcome CatalogueDocument::saveAsking(UserInterface& ui,
                                          const std::function<std::string()>& chooseOtherFile,
                                          std::string& error) {
    if (save(error))
        return SaveOutcome::Saved;
    if (error != kChangedOnDisk)
        return SaveOutcome::Failed;
    error.clear();
    switch (ui.choose(kChangedOnDiskQuestion, {kReloadAnswer, kSaveAsAnswer, kOverwriteAnswer})) {
    case 0:
        return open(m_fileName, error) ? SaveOutcome::Reloaded : SaveOutcome::Failed;
    case 1: {
        const std::string other = chooseOtherFile ? chooseOtherFile() : std::string();
        if (other.empty())
            return SaveOutcome::Cancelled;
        return saveAs(other, error) ? SaveOutcome::SavedAs : SaveOutcome::Failed;
    }
    case 2:
        return overwrite(error) ? SaveOutcome::Saved : SaveOutcome::Failed;
    default:
        return SaveOutcome::Cancelled;
    }
}

bool CatalogueDocument::offerReload(UserInterface& ui, std::string& error) {
    error.clear();
    if (m_fileName.empty())
        return false;
    const FileIdentity now = FileIdentity::of(m_fileName);
    // A file that is gone, or a change offered already, is not offered again.
    if (now == m_readIdentity || now == m_offeredIdentity || !now.exists)
        return false;
    m_offeredIdentity = now;
    // The offer comes unasked while the user works: an Enter meant for a cell
    // must not throw the window's own changes away.
    const Answer answer = HasChanged() ? ui.askBeforeLosingWork(kReloadLosingQuestion)
                                       : ui.ask(kReloadQuestion, false);
    if (answer != Answer::Yes)
        return false;
    return open(m_fileName, error);
}

void CatalogueDocument::checkLine(int row) {
    TDatabaseGrid& games = DetectionTable();
    SetLocationFlags(games, row,
                     CheckLineFile ? CheckLineFile(games, row)
                                   : LoadLine(false, games, row, kLoadCheckOnly));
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
