#pragma once
// The main window: the games and directories pages, the database file
// commands, the settings, menus, toolbars and help.

#include "archives/zipfiles.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/linemarking.h"
#include "catalogue/mainsettings.h"
#include "formats/supportedfilelist.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>

enum class ImportSource : std::uint8_t;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class ContextHelpMode;
class DetailDocks;
class Toptionsform;
class TExecutionOptionsForm;
class SiblingServer;
class QDialog;
class DatabaseGridView;
class Tcolumnsettingsform;
class SearchRow;
class TProgressbarForm;
class Tflagsform;
class Tjoystickform;
class Tproblemform;
class TImportColumnSettingsForm;
class TDatabaseimportform;

class Tmainform final : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    Catalogue& catalogue() { return m_catalogue; }
    CatalogueDocument& document() { return m_document; }
    DatabaseGridView& DetectionTable() const { return *m_gamesView; }
    DatabaseGridView& DirectoriesTable() const { return *m_directoriesView; }
    // The table of the page shown.
    DatabaseGridView& ActiveTable() const;
    const std::string& currentDatabaseFile() const { return m_document.fileName(); }
    const MainSettings& settings() const { return m_settings; }
    RecentFileList& recentFiles() { return m_settings.RecentFiles; }

    // Asks for a file name to save as; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseSaveFileName;
    // Asks for a game's file with the dialog set up for it; empty when cancelled.
    std::function<QString(const OpenDialogSetup&)> ChooseGameFileName;
    // Asks for a member of an archive (the member-choice dialog).
    MemberChooser ChooseArchiveMember;
    // Asks for a catalogue to open; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseOpenFileName;
    // Asks for a tabulated text file to import; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseImportFileName;
    // Asks for a folder to scan into the catalogue; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseImportFolderName;

    // Restores the settings and opens the file named on the command line; runs
    // once, at the first showing of the window.
    void firstActivation();
    void NewDatabase();
    bool OpenDatabase(const std::string& name);
    bool WriteDatabase(const std::string& name);
    bool SaveDatabase();
    bool SaveDatabaseAs();
    // True when nothing is unsaved, or the user saved or chose not to.
    bool QuerySaveChanges();
    void SaveSettings();
    void showColumnSettings();
    void SortByCurrentColumn();
    // Runs the current games line's file and records the result in its flags.
    void runCurrentLine();
    // The load command: checks the current line's file (or releases the hold button).
    void loadCurrentLine();
    // A file a sibling program sent for import, waiting for the text import.
    const std::string& pendingImport() const { return m_pendingImport; }
    // Imports a tabulated text file (asking for one when file is empty), the
    // import columns named in ignore ("|" list) left out where nothing fits.
    void ImportTextFile(const std::string& file, const std::string& ignore);
    // Imports the file a sibling sent, once, when nothing else goes on (no
    // dialog or menu open, no long operation); else tries again a little later.
    void importPendingFile();
    // When the database file was changed by another program since it was
    // read, offers once (while the window is quiet) to reload it.
    void checkDatabaseFileChanged();
    TImportColumnSettingsForm& importColumnSettingsForm() const { return *m_importColumnSettings; }
    TExecutionOptionsForm& executionOptions() const { return *m_executionOptions; }
    // The inlay card, extra screen and extra info tool windows.
    DetailDocks& detailDocks() const { return *m_detailDocks; }
    Toptionsform& optionsForm() const { return *m_optionsDialog; }
    // The database import wizard (made at its first use, then kept), and its
    // run for source 1 (S.G.D.), 2 (SpecBase) or 3 (Warajevo).
    TDatabaseimportform& databaseImportForm();
    void runDatabaseImport(ImportSource source);

    // ---- Lines: adding, deleting, locking, marking, searching (mainformlines.cpp)
    SearchRow& DetectionSearchGrid() const { return *m_gamesSearch; }
    SearchRow& DirectoriesSearchGrid() const { return *m_directoriesSearch; }
    SearchRow& activeSearchRow() const;
    TProgressbarForm& progressbarForm() const { return *m_progressForm; }
    Tflagsform& flagsForm() const { return *m_flagsForm; }
    Tjoystickform& joystickForm() const { return *m_joystickForm; }
    Tproblemform& problemForm() const { return *m_problemForm; }
    const LineMarking& marking() const { return m_marking; }
    // The search command: marks the lines matching the active search row.
    void searchValues();
    // Opens the selection dialog of a coded column's cell and writes the result.
    void editCodedCell(int col, int row);
    // The grid's right-click menu for the active table.
    QMenu* lineMenu() const { return m_lineMenu; }
    void updateLineActions();

    QAction* AddLineAction = nullptr;
    QAction* InsertLineAction = nullptr;
    QAction* DeleteLineAction = nullptr;
    QAction* LockAction = nullptr;
    QAction* ToggleMarkAction = nullptr;
    QAction* MarkAllAction = nullptr;
    QAction* UnmarkAllAction = nullptr;
    QAction* SelectNextAction = nullptr;
    QAction* SelectPreviousAction = nullptr;
    QAction* MarkUsageAction = nullptr;
    QAction* WildcardSearchAction = nullptr;
    QAction* AndOrAction = nullptr;
    QAction* SearchAction = nullptr;
    QAction* FindAction = nullptr;
    QAction* ShowMarkedOnlyAction = nullptr;
    QAction* NextPageAction = nullptr;
    QAction* PreviousPageAction = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // mainformlines.cpp
    void createLinePages();
    void createLineActions();
    void createLineMenus(QMenu* database, QMenu* view);
    void connectLineEvents(DatabaseGridView* view);
    void applyMarkedOnlyFilter();
    bool paintCodedCell(QPainter* painter, const class QStyleOptionViewItem& option,
                        const QString& column, int row);

    void createActions();
    void createMenus();
    void applySettings();
    void BuildRecentFilesMenu();
    void BuildToolbarsMenu();
    void updateStatus();
    // The caption's unsaved mark and "&Save database" follow HasChanged.
    void showChangedState();
    // The hint over an empty games table: import a folder or open a catalogue.
    void createEmptyTableHint();
    void placeEmptyTableHint();
    void updateEmptyTableHint();
    bool ownerDrawGamesCell(QPainter* painter, const class QStyleOptionViewItem& option, int col,
                            const QString& column, const QString& text);
    void chooseDirectory(int row);
    void chooseGamesCellFile(int col, int row);
    // "File name" and "Archive": a file, or a member of an archive, for the line.
    void chooseGameFile(int row);
    void gamesLineAction(int style, int choice);
    // After an import: the new columns' widths, the status and the summary.
    void showMergeResult(const struct MergeResult& result);

    CatalogueDocument m_document;
    Catalogue& m_catalogue = m_document.catalogue();
    MainSettings m_settings;
    bool m_firstActivation = true;
    bool m_settingsSaved = false;

    QTabWidget* m_pages = nullptr;
    DatabaseGridView* m_gamesView = nullptr;
    DatabaseGridView* m_directoriesView = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_fileLabel = nullptr;
    QToolBar* m_menuToolbar = nullptr;
    QToolBar* m_fileToolbar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_toolbarsMenu = nullptr;
    Tcolumnsettingsform* m_columnSettings = nullptr;
    ContextHelpMode* m_contextHelp = nullptr;
    Toptionsform* m_optionsDialog = nullptr;
    DetailDocks* m_detailDocks = nullptr;
    TExecutionOptionsForm* m_executionOptions = nullptr;
    SiblingServer* m_siblingServer = nullptr;
    std::string m_pendingImport;
    QTimer* m_pendingTimer = nullptr;
    QTimer* m_statusTimer = nullptr;
    QLabel* m_emptyHint = nullptr;
    QTimer* m_fileWatchTimer = nullptr;
    bool m_offeringReload = false;
    SearchRow* m_gamesSearch = nullptr;
    SearchRow* m_directoriesSearch = nullptr;
    TProgressbarForm* m_progressForm = nullptr;
    Tflagsform* m_flagsForm = nullptr;
    Tjoystickform* m_joystickForm = nullptr;
    Tproblemform* m_problemForm = nullptr;
    TImportColumnSettingsForm* m_importColumnSettings = nullptr;
    TDatabaseimportform* m_databaseImport = nullptr;
    QMenu* m_lineMenu = nullptr;
    LineMarking m_marking;

    QAction* FileNewAction = nullptr;
    QAction* FileOpenAction = nullptr;
    QAction* FileSaveAction = nullptr;
    QAction* FileSaveAsAction = nullptr;
    QAction* FileExit = nullptr;
    QAction* HelpContextAction = nullptr;
    QAction* m_helpContentsAction = nullptr;
    QAction* AboutAction = nullptr;
    QAction* AdjustColumnsAction = nullptr;
    QAction* DatabaseSortAction = nullptr;
    QAction* m_reactivateMenuAction = nullptr;
    QAction* RunGameAction = nullptr;
    QAction* LoadGameAction = nullptr;
    QAction* m_holdAction = nullptr;
    QAction* OptionsAction = nullptr;
    QAction* ImportTabFileAction = nullptr;
    QAction* m_importFolderAction = nullptr;
};
