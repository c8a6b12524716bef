#pragma once
// The main window: the games and directories pages, the database file
// commands, the settings, menus, toolbars and help.

#include "catalogue/catalogue.h"
#include "catalogue/mainsettings.h"
#include "formats/supportedfilelist.h"
#include "archives/zipfiles.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class TContextHelpMode;
class TExecutionOptionsForm;
class TSiblingServer;
class QDialog;
class TDatabaseGridView;
class Tcolumnsettingsform;

class Tmainform final : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    TCatalogue& Catalogue() { return m_catalogue; }
    TDatabaseGridView& DetectionTable() const { return *m_gamesView; }
    TDatabaseGridView& DirectoriesTable() const { return *m_directoriesView; }
    // The table of the page shown.
    TDatabaseGridView& ActiveTable() const;
    const std::string& CurrentDatabaseFile() const { return m_currentFile; }
    const TMainSettings& Settings() const { return m_settings; }
    TRecentFiles& RecentFiles() { return m_settings.RecentFiles; }

    // Asks for a file name to save as; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseSaveFileName;
    // Asks for a game's file with the dialog set up for it; empty when cancelled.
    std::function<QString(const TOpenDialogSetup&)> ChooseGameFileName;
    // Asks for a member of an archive (the member-choice dialog).
    TMemberChooser ChooseArchiveMember;
    // Asks for a catalogue to open; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseOpenFileName;

    // Restores the settings and opens the file named on the command line; runs
    // once, at the first showing of the window.
    void FirstActivation();
    void NewDatabase();
    bool OpenDatabase(const std::string& file);
    bool WriteDatabase(const std::string& file);
    bool SaveDatabase();
    bool SaveDatabaseAs();
    // True when nothing is unsaved, or the user saved or chose not to.
    bool QuerySaveChanges();
    void SaveSettings();
    void ShowColumnSettings();
    void SortByCurrentColumn();
    // Runs the current games line's file and records the result in its flags.
    void RunCurrentLine();
    // The load command: checks the current line's file (or releases the hold button).
    void LoadCurrentLine();
    // A file a sibling program sent for import, waiting for the text import.
    const std::string& PendingImport() const { return m_pendingImport; }
    TExecutionOptionsForm& ExecutionOptions() const { return *m_executionOptions; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void ApplySettings();
    void BuildRecentFilesMenu();
    void BuildToolbarsMenu();
    void UpdateStatus();
    bool OwnerDrawGamesCell(QPainter* painter, const class QStyleOptionViewItem& option, int col,
                            const QString& column, const QString& text);
    void ChooseDirectory(int row);
    void ChooseGamesCellFile(int col, int row);
    // "File name" and "Archive": a file, or a member of an archive, for the line.
    void ChooseGameFile(int row);
    void GamesLineAction(int style, int choice);

    TCatalogue m_catalogue;
    TMainSettings m_settings;
    std::string m_currentFile;
    bool m_firstActivation = true;
    bool m_settingsSaved = false;

    QTabWidget* m_pages = nullptr;
    TDatabaseGridView* m_gamesView = nullptr;
    TDatabaseGridView* m_directoriesView = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_fileLabel = nullptr;
    QToolBar* m_menuToolbar = nullptr;
    QToolBar* m_fileToolbar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_toolbarsMenu = nullptr;
    Tcolumnsettingsform* m_columnSettings = nullptr;
    TContextHelpMode* m_contextHelp = nullptr;
    QDialog* m_optionsDialog = nullptr;
    TExecutionOptionsForm* m_executionOptions = nullptr;
    TSiblingServer* m_siblingServer = nullptr;
    std::string m_pendingImport;

    QAction* FileNewAction = nullptr;
    QAction* FileOpenAction = nullptr;
    QAction* FileSaveAction = nullptr;
    QAction* FileSaveAsAction = nullptr;
    QAction* FileExit = nullptr;
    QAction* HelpContextAction = nullptr;
    QAction* HelpContentsAction = nullptr;
    QAction* AboutAction = nullptr;
    QAction* AdjustColumnsAction = nullptr;
    QAction* DatabaseSortAction = nullptr;
    QAction* ReactivateMenuAction = nullptr;
    QAction* RunGameAction = nullptr;
    QAction* LoadGameAction = nullptr;
    QAction* HoldAction = nullptr;
    QAction* OptionsAction = nullptr;
};
