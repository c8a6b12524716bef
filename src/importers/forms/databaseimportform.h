#pragma once
// The database import wizard: one two-page window for the S.G.D., SpecBase and
// Warajevo catalogues. Page 1 finds the folder that holds the source's files
// (by browsing or by searching the local file systems for the source's
// program), page 2 takes the files to import, the data columns to take over
// and the drive map of the catalogue's DOS paths. The main window creates it
// once and keeps it: folder, page and ticks stay between uses.

#include "importers/databaseimport.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableWidget;
class QTreeView;
class QTreeWidget;
class CatalogueDocument;
class Progress;

// The roots the auto-search looks through: the home folder first, then the
// root of every mounted local file system (network, pseudo and optical file
// systems left out), each once.
std::vector<std::string> autoSearchRoots();

// Searches the roots, in order, for a file named fileName (ASCII letter case
// ignored), as the auto-search does: a first pass counts the sub-folders of
// each root, a second stoppable pass searches each root in the order the file
// system lists its entries and calls found with the folder of the first match
// in that root. A later root's match replaces an earlier one. Symbolic links
// are not followed, and a root's search stays on its own file system and
// leaves out the other roots (each is searched on its own). Returns the folder
// of the last match; empty when there is none.
std::string searchProgramFile(const std::vector<std::string>& roots, const std::string& fileName,
                              Progress& progress,
                              const std::function<void(const std::string&)>& found);

class TDatabaseimportform final : public QDialog {
    Q_OBJECT
public:
    TDatabaseimportform(CatalogueDocument& document, Progress& progress, QWidget* parent = nullptr);
    ~TDatabaseimportform() override;

    // Shows the wizard for source 1 (S.G.D.), 2 (SpecBase) or 3 (Warajevo);
    // when it closes with "Start import...", runs that source's importer and
    // gives what it did. False when the wizard was closed otherwise (nothing
    // imported).
    bool RunImport(ImportSource source, DatabaseImportResult& result);

    // ---- The steps RunImport takes, for the window's tests ----------------
    // Sets caption, help context and source, and refreshes the found files.
    void prepareImport(ImportSource source);
    // What the importer reads from the wizard's current state.
    ImportRequest importRequest() const;
    // Keeps the drive map in the settings and runs the source's importer.
    DatabaseImportResult importAccepted();

    ImportSource source() const { return m_source; }
    // The file list's folder (as selected in the folder tree); setting it
    // selects it in the tree and refreshes the found files.
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    // "Auto-search...": searches SearchRoots() for the source's program file.
    void autoSearch();
    // The roots AutoSearch looks through; AutoSearchRoots by default.
    std::function<std::vector<std::string>()> SearchRoots;
    // The remembered "sgd.ini" of the current folder (S.G.D. only; empty when none).
    const std::string& settingsFilePath() const { return m_settingsFile; }
    // The full paths of the found files, and which are ticked.
    std::vector<std::string> foundFiles() const;
    std::vector<bool> foundFileTicks() const;
    // The data-column list's ticks, one per definition.
    std::vector<bool> dataColumnTicks() const;
    // The definitions the import takes (S.G.D.: its fixed ones; else those
    // read from the table when page 2 was entered).
    const ColumnDefinitions& importDefinitions() const;
    // The drive map as page 2 shows it (lines without a folder left out).
    DriveMap driveMap() const;
    // Asks for a drive's folder (the "..." beside the drive map); tests replace it.
    std::function<QString(const QString& folder)> ChooseDriveFolder;

    QTabWidget& pages() const { return *m_pages; }
    QTreeWidget& foundFilesList() const { return *m_foundFiles; }
    QListWidget& dataColumnList() const { return *m_dataColumns; }
    QTableWidget& driveMapTable() const { return *m_driveMap; }
    QCheckBox& nonExistingBox() const { return *m_nonExisting; }
    QPushButton& nextButton() const { return *m_next; }
    QPushButton& startImportButton() const { return *m_startImport; }

private:
    void createPages();
    QWidget* createSelectPage();
    QWidget* createFoundPage();
    // The file list filter: main and companion files of the current source.
    bool isListedFile(const std::string& path) const;
    void refreshFoundFiles();
    void refreshButtons();
    void refreshButtons(const SourceFolder& folder);
    void fillDataColumns(const ColumnDefinitions& definitions);
    // Shows the drive map guessed for the catalogue of the current folder.
    void fillDriveMap();
    void folderSelected(const QModelIndex& index);
    void nextPage();
    void previousPage();
    void pageChanged();
    void startImport();

    CatalogueDocument& m_document;
    Progress& m_progress;
    ImportSource m_source = ImportSource::None;
    ImportSource m_shownSource =
        ImportSource::None; // the source the data-column list was filled for
    QString m_folder;
    std::string m_settingsFile;
    ColumnDefinitions m_definitions;
    bool m_settingFolder = false;

    QTabWidget* m_pages = nullptr;
    QFileSystemModel* m_folderModel = nullptr;
    QFileSystemModel* m_fileModel = nullptr;
    QSortFilterProxyModel* m_fileFilter = nullptr;
    QTreeView* m_folderTree = nullptr;
    QListView* m_fileList = nullptr;
    QLabel* m_pathLabel = nullptr;
    QPushButton* m_autoSearch = nullptr;
    QPushButton* m_next = nullptr;
    QTreeWidget* m_foundFiles = nullptr;
    QListWidget* m_dataColumns = nullptr;
    QCheckBox* m_nonExisting = nullptr;
    QTableWidget* m_driveMap = nullptr;
    QPushButton* m_chooseDriveFolder = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_startImport = nullptr;
};
