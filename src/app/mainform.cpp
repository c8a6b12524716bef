/*
 * Builds the main window of the catalogue program and carries its commands: opening, saving,
 * importing, running and loading lines, and showing the state of it all. The constructor creates
 * two table views over one catalogue, then the options dialog, the actions and the menus, in an
 * order where later steps use what earlier ones made. File and import commands work through
 * m_document, then refresh the window through updateStatus(), which reads the current page, the
 * file name and the changed state. Settings are loaded at the first show and written when the
 * window closes. Two timers hold back work that comes from outside, a waiting import and a changed
 * database file, until no dialog, pop-up or import is in the way.
 */
#include "app/mainform.h"

#include "archives/zipfiles.h"
#include "catalogue/catalogcolumns.h"
#include "catalogue/databasefile.h"
#include "catalogue/flags.h"
#include "catalogue/forms/columnsettingsform.h"
#include "catalogue/forms/detaildocks.h"
#include "catalogue/forms/optionsform.h"
#include "catalogue/lineoperations.h"
#include "catalogue/running.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"
#include "importers/forms/databaseimportform.h"
#include "importers/forms/identifyactions.h"
#include "importers/forms/importcolumnsettingsform.h"
#include "importers/forms/progressbarform.h"
#include "importers/forms/scanimport.h"
#include "importers/textimport.h"
#include "launch/forms/executionoptionsform.h"
#include "launch/forms/openzipfileform.h"
#include "launch/siblingserver.h"
#include "ui/contexthelp.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"
#include "ui/filecellpainter.h"
#include "ui/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// What an import did, said to be stopped when it was: the lines merged before
// the stop stay, so their counts are told too.
std::string stoppedOrDone(const MergeResult& result) {
    return (result.stopped ? "Import stopped: " : "") + mergeSummary(result);
}

// Help topic numbers, passed to setHelpContext() for the window, its actions and its dialogs. A
// file dialog gets the same number as the command that opens it.
constexpr int kMainWindowHelp = 1;
constexpr int kDatabaseFilesHelp = 2;
constexpr int kColumnSettingsHelp = 4000;
constexpr int kTextImportHelp = 4010;
// The save dialog uses this filter alone; the open dialog appends an "All files" entry to it with
// ";;", Qt's separator between filters.
const char* const kDatabaseFilter = "Prismel databases (*.ldb)";

QString bytesText(std::string_view bytes) {
    return displayString(bytes);
}

// Four short diagonal stripes in red, yellow, green and cyan, drawn at the
// right end of the menu bar (the window manager owns the caption bar here).
class CaptionStripes final : public QWidget {
public:
    // The fixed size has to hold the drawing below: the last stripe starts at x = 28 and, with a
    // height of 18, reaches to x = 41 of the 44 pixels.
    explicit CaptionStripes(QWidget* parent) : QWidget(parent) { setFixedSize(44, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The low byte of these numbers is red and the third is blue: 65535 is 0x00FFFF, red plus
        // green, hence yellow, and 16776960 is 0xFFFF00, green plus blue, hence cyan.
        const QColor colours[] = {toQColor(255), toQColor(65535), toQColor(65280),
                                  toQColor(16776960)};
        // Two pixels stay free above and below. With the fixed height of 18, h is 14, so the first
        // stripe runs from x = 11 to 17 at the top down to x = 4 to 10 at the bottom.
        const int h = height() - 4;
        for (int i = 0; i < 4; ++i) {
            QPolygon stripe;
            const int x = 4 + i * 8;
            stripe << QPoint(x + h / 2, 2) << QPoint(x + h / 2 + 6, 2) << QPoint(x + 6, 2 + h)
                   << QPoint(x, 2 + h);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours[i]);
            painter.drawPolygon(stripe);
        }
    }
};

// Icon themes differ between desktops, so a standard pixmap of the current style stands in when
// the theme has no icon of this name.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(utf8String(name), QApplication::style()->standardIcon(fallback));
}

} // namespace

// The order in here matters. Views come before the callbacks set on them, actions before the menus
// that list them, and the empty-table hint before NewDatabase(), because that ends in
// updateStatus(), which uses the hint without a null check.
Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainform"));
    // The caption stays "Shelvio    "; "[*]" shows only while there are unsaved changes.
    setWindowTitle(QStringLiteral("Shelvio    [*]"));
    setHelpContext(this, kMainWindowHelp);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_gamesView = new DatabaseGridView(m_catalogue.DetectionTable(), m_pages);
    m_gamesView->setObjectName(QStringLiteral("DetectionTable"));
    // Files and folders dropped on the games are scanned into the catalogue.
    new ScanDropFilter(m_gamesView->viewport(), [this](const std::vector<std::string>& paths) {
        showMergeResult(scanIntoCatalogue(this, m_document, *m_progressForm, paths));
    });
    m_directoriesView = new DatabaseGridView(m_catalogue.DirectoriesTable(), m_pages);
    m_directoriesView->setObjectName(QStringLiteral("DirectoriesTable"));
    m_directoriesView->setColumnMoving(false);
    createLinePages();
    setCentralWidget(m_pages);

    // The callback's result tells the view whether to go on: true leaves the cell to the view's
    // normal drawing, false means the cell has been painted here.
    m_gamesView->delegate().OnOwnerDrawCell =
        [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int,
               const QString& column, const QString& text) {
            return ownerDrawGamesCell(painter, option, col, column, text);
        };
    m_directoriesView->delegate().OnOwnerDrawCell = [](QPainter* painter,
                                                       const QStyleOptionViewItem& option, int, int,
                                                       const QString&, const QString& text) {
        if (text.isEmpty())
            return true;
        paintFileCell(painter, option, folderIcon(), text);
        return false;
    };
    connect(m_gamesView, &DatabaseGridView::cellButtonClicked, this,
            [this](int col, int row) { chooseGamesCellFile(col, row); });
    connect(m_directoriesView, &DatabaseGridView::cellButtonClicked, this,
            [this](int, int row) { chooseDirectory(row); });

    // The configurable actions on the games table.
    connect(m_gamesView, &QAbstractItemView::doubleClicked, this, [this] {
        gamesLineAction(int(ActionStyle::DoubleClick), m_settings.MouseDoubleClick);
    });
    connect(m_gamesView, &QAbstractItemView::clicked, this,
            [this] { gamesLineAction(int(ActionStyle::Click), m_settings.MouseClick); });
    // Return shares the double-click style but has its own setting. A key other than Return, F3
    // and F4 ends at the F5 setting, so a further key from the view needs its own branch here.
    connect(m_gamesView, &DatabaseGridView::lineKeyPressed, this, [this](int key) {
        if (key == Qt::Key_Return)
            gamesLineAction(int(ActionStyle::DoubleClick), m_settings.PressingENTER);
        else
            gamesLineAction(int(ActionStyle::Key), key == Qt::Key_F3   ? m_settings.PressingF3
                                                   : key == Qt::Key_F4 ? m_settings.PressingF4
                                                                       : m_settings.PressingF5);
    });
    // The "moving cursor" action runs on key releases (mainformlines.cpp), not
    // on every change of the current line: clicks and searches have their own.

    // Sibling programs hand over text files for import.
    m_siblingServer = new SiblingServer(kSiblingShelvio, this);
    m_siblingServer->listen();
    connect(m_siblingServer, &SiblingServer::importRequested, this, [this] {
        // A new request replaces a file that is still waiting, since there is room for one path.
        // The timer started below with 0 ms hands over to importPendingFile() when control is back
        // in the event loop, not inside this signal.
        m_pendingImport = m_siblingServer->takePendingImport();
        statusBar()->showMessage(QStringLiteral("File to import: ") + pathString(m_pendingImport));
        raise();
        activateWindow();
        m_pendingTimer->start(0);
    });
    // The file waits for the next quiet moment of the window.
    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    connect(m_pendingTimer, &QTimer::timeout, this, &Tmainform::importPendingFile);
    // Another program saving the database file is noticed within two seconds.
    m_fileWatchTimer = new QTimer(this);
    m_fileWatchTimer->setInterval(2000);
    connect(m_fileWatchTimer, &QTimer::timeout, this, &Tmainform::checkDatabaseFileChanged);
    m_fileWatchTimer->start();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusText"));
    m_fileLabel = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_fileLabel);
    // During an import lines come by the thousand: the status, the caption and
    // the save command follow a few times a second, not once per line or cell
    // (each caption change is a message to the window manager).
    m_statusTimer = new QTimer(this);
    // The timer is started only while it is not active, so a steady stream of changes can't push
    // it back: the first change starts the 250 ms, later ones within that time share the same
    // update, and the next change starts it anew.
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(250);
    connect(m_statusTimer, &QTimer::timeout, this, &Tmainform::updateStatus);
    for (TDatabaseGrid* table : {&m_catalogue.DetectionTable(), &m_catalogue.DirectoriesTable()}) {
        table->OnLinesChanged = [this](TDatabaseGrid&) {
            // Busy means either the document is at work or the progress window is running. Outside
            // of that a line change comes from a single edit and is shown at once. The progress
            // form is tested for null because these callbacks can come while there is none.
            if (m_document.busy() > 0 || (m_progressForm && m_progressForm->running())) {
                if (!m_statusTimer->isActive())
                    m_statusTimer->start();
            } else {
                updateStatus();
            }
        };
        table->OnMarksChanged = [this](TDatabaseGrid&) { updateStatus(); };
        table->OnHasChanged = [this](TDatabaseGrid&) { showChangedState(); };
    }
    connect(m_pages, &QTabWidget::currentChanged, this, &Tmainform::updateStatus);

    m_contextHelp = new ContextHelpMode(this);

    // The options dialog holds the action settings, the display settings and the applications page.
    m_optionsDialog = new Toptionsform(m_document.associations(), this);
    installHelpKey(m_optionsDialog);
    // This points into the options dialog, so it is usable only as long as the dialog lives.
    // gamesLineAction() and runCurrentLine() fetch the file associations through it.
    m_executionOptions = &m_optionsDialog->executionOptions();
    m_detailDocks = new DetailDocks(*this, m_catalogue.DetectionTable(), m_gamesView->gridModel());

    // The actions must exist before createMenus(), which puts them into menus and toolbars by
    // pointer.
    createLineActions();
    createActions();
    createMenus();
    m_importColumnSettings = new TImportColumnSettingsForm(this);
    m_columnSettings = new Tcolumnsettingsform(this);
    m_columnSettings->setTable(m_catalogue.DetectionTable());
    connect(m_columnSettings, &Tcolumnsettingsform::columnsChanged, this, [this] {
        m_gamesView->applyLayout();
        updateStatus();
    });

    // Without a saved position the window takes three quarters of the screen,
    // centred, so that the main columns of the games table show.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        // The available geometry leaves out panels and docks of the desktop. On an area of 1920 by
        // 1080 the window becomes 1440 by 810. A saved position replaces this later, in
        // applySettings() at the first show.
        const QRect area = screen->availableGeometry();
        resize(area.width() * 3 / 4, area.height() * 3 / 4);
        move(area.center() - rect().center());
    }
    createEmptyTableHint();
    // An empty catalogue is in place before the window is shown, so the views and the status line
    // have a valid state even when no file is opened at start.
    NewDatabase();
    installHelpKey(this);
}

Tmainform::~Tmainform() {
    // The views go before the tables they observe, the options page before
    // the associations it shows.
    setProgress(nullptr);
    // Left to Qt, these children would be deleted by the QWidget base destructor, which runs after
    // the members of this class are gone. Deleting them by hand lets them go while the members
    // they use still exist.
    delete m_optionsDialog;
    m_optionsDialog = nullptr;
    delete m_pages;
    m_pages = nullptr;
}

// Page 0 is the games table and any other index counts as directories. updateStatus(),
// OpenDatabase() and ImportTextFile() rely on the same page order, so a change of it has to reach
// all of them.
DatabaseGridView& Tmainform::ActiveTable() const {
    return m_pages->currentIndex() == 0 ? *m_gamesView : *m_directoriesView;
}

void Tmainform::createActions() {
    // Gives the action its object name, its hint as both status tip and tooltip, and its help
    // topic. Parented to the window, the action is freed with it.
    auto make = [this](const char* objectName, const char* caption, const char* hint, int help) {
        auto* action = new QAction(utf8String(caption), this);
        action->setObjectName(utf8String(objectName));
        action->setStatusTip(utf8String(hint));
        action->setToolTip(utf8String(hint));
        setHelpContext(action, help);
        return action;
    };
    FileNewAction = make("FileNewAction", "&New database ", "Creates a new, empty database",
                         kDatabaseFilesHelp);
    FileNewAction->setShortcut(QKeySequence::New);
    FileNewAction->setIcon(themeIcon("document-new", QStyle::SP_FileIcon));
    connect(FileNewAction, &QAction::triggered, this, [this] {
        // NewDatabase() drops the current catalogue without a question, so the question belongs
        // here. The open command below needs none of its own, as OpenDatabase() asks by itself.
        if (QuerySaveChanges())
            NewDatabase();
    });
    FileOpenAction =
        make("FileOpenAction", "&Open database ...", "Opens a database file", kDatabaseFilesHelp);
    FileOpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpenAction->setIcon(themeIcon("document-open", QStyle::SP_DialogOpenButton));
    connect(FileOpenAction, &QAction::triggered, this, [this] {
        const QString file = ChooseOpenFileName();
        if (!file.isEmpty())
            OpenDatabase(pathBytes(file));
    });
    FileSaveAction =
        make("FileSaveAction", "&Save database", "Saves the database", kDatabaseFilesHelp);
    FileSaveAction->setShortcut(QKeySequence::Save);
    FileSaveAction->setIcon(themeIcon("document-save", QStyle::SP_DialogSaveButton));
    connect(FileSaveAction, &QAction::triggered, this, [this] { SaveDatabase(); });
    FileSaveAsAction = make("FileSaveAsAction", "Save database &as ...",
                            "Saves the database under a new name", kDatabaseFilesHelp);
    FileSaveAsAction->setShortcut(QKeySequence::SaveAs);
    FileSaveAsAction->setIcon(themeIcon("document-save-as", QStyle::SP_DialogSaveButton));
    connect(FileSaveAsAction, &QAction::triggered, this, [this] { SaveDatabaseAs(); });
    FileExit = make("FileExit", "E&xit program", "Closes the program", kMainWindowHelp);
    FileExit->setShortcut(QKeySequence::Quit);
    connect(FileExit, &QAction::triggered, this, &QWidget::close);

    AdjustColumnsAction = make(
        "AdjustColumnsAction", "&Add/delete &user columns ...",
        "Switches standard columns on and off, adds and deletes user columns", kColumnSettingsHelp);
    connect(AdjustColumnsAction, &QAction::triggered, this, &Tmainform::showColumnSettings);
    DatabaseSortAction = make("DatabaseSortAction", "Sort database",
                              "Sorts the lines by the current column", kMainWindowHelp);
    DatabaseSortAction->setIcon(themeIcon("view-sort-ascending", QStyle::SP_ArrowDown));
    connect(DatabaseSortAction, &QAction::triggered, this, &Tmainform::SortByCurrentColumn);

    m_helpContentsAction =
        make("HelpContentsAction", "&Help topics", "Shows the help topics", kMainWindowHelp);
    m_helpContentsAction->setIcon(themeIcon("help-contents", QStyle::SP_DialogHelpButton));
    connect(m_helpContentsAction, &QAction::triggered, this, [] { showHelpContents(); });
    HelpContextAction = make("HelpContextAction", "&Context help",
                             "Click on any part of the window to get help on it", kMainWindowHelp);
    HelpContextAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    HelpContextAction->setCheckable(true);
    HelpContextAction->setIcon(themeIcon("help-whatsthis", QStyle::SP_TitleBarContextHelpButton));
    connect(HelpContextAction, &QAction::toggled, m_contextHelp, &ContextHelpMode::setEnabled);
    connect(m_contextHelp, &ContextHelpMode::enabledChanged, HelpContextAction,
            &QAction::setChecked);
    AboutAction =
        make("AboutAction", "&About Shelvio ...", "Shows the program's version", kMainWindowHelp);
    connect(AboutAction, &QAction::triggered, this, [this] {
        QMessageBox::about(
            this, QStringLiteral("About Shelvio"),
            QStringLiteral("<h3>Shelvio %1</h3><p>A catalogue manager for ZX Spectrum "
                           "software.</p>")
                .arg(QStringLiteral(SHELVIO_VERSION)));
    });
    RunGameAction =
        make("RunGameAction", "&Runs current game/file",
             "runs the current game/file with the associated application", kMainWindowHelp);
    RunGameAction->setIcon(themeIcon("media-playback-start", QStyle::SP_MediaPlay));
    connect(RunGameAction, &QAction::triggered, this, &Tmainform::runCurrentLine);
    LoadGameAction = make("LoadGameAction", "&Loads the current game/file",
                          "loads the current game/file", kMainWindowHelp);
    LoadGameAction->setIcon(themeIcon("document-import", QStyle::SP_ArrowUp));
    LoadGameAction->setCheckable(true);
    connect(LoadGameAction, &QAction::triggered, this, &Tmainform::loadCurrentLine);
    m_holdAction =
        make("holdbutton", "&Hold load button", "fixes the load button state", kMainWindowHelp);
    m_holdAction->setCheckable(true);
    m_holdAction->setIcon(themeIcon("object-locked", QStyle::SP_DialogApplyButton));
    // Pressing hold also presses the load button. Releasing hold does nothing here;
    // loadCurrentLine() lets both buttons up together.
    connect(m_holdAction, &QAction::toggled, this, [this](bool down) {
        if (down)
            LoadGameAction->setChecked(true);
    });
    // Fills the catalogue from a folder of Spectrum files (and its archives).
    m_importFolderAction = make(
        "ImportFolderAction", "Import &folder ...",
        "Adds every Spectrum file of a folder; a second scan updates the lines", kFolderImportHelp);
    m_importFolderAction->setIcon(themeIcon("folder-open", QStyle::SP_DirOpenIcon));
    connect(m_importFolderAction, &QAction::triggered, this, [this] {
        // The result is filled in by the import and shown only when runFolderImport() returns
        // true. The folder chooser is passed as a callable, so the import itself decides when to
        // ask.
        MergeResult result;
        if (runFolderImport(this, m_document, *m_progressForm, ChooseImportFolderName, result))
            showMergeResult(result);
    });
    ImportTabFileAction = make("ImportTabFileAction", "Import &tabulated text file",
                               "Imports a tabulator-separated text file", kTextImportHelp);
    connect(ImportTabFileAction, &QAction::triggered, this,
            [this] { ImportTextFile(std::string(), std::string()); });
    OptionsAction = make("OptionsAction", "&Options ...", "Opens the options dialog", 2260);
    connect(OptionsAction, &QAction::triggered, this,
            [this] { m_optionsDialog->ShowOptions(m_settings, *m_gamesView, *m_directoriesView); });

    m_reactivateMenuAction = make("ReactivateMenuAction", "&Reactivate main menu bar",
                                  "Shows the main menu bar again", kMainWindowHelp);
    connect(m_reactivateMenuAction, &QAction::triggered, this, [this] { m_menuToolbar->show(); });

    // From here on the choosers are stored as callables and the commands reach the dialogs through
    // them. An empty string means the user cancelled, and callers must test for it before they use
    // the path.
    ChooseSaveFileName = [this] {
        QFileDialog dialog(this, QStringLiteral("Save database as"), QString(),
                           utf8String(kDatabaseFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Adds the extension when the user types a bare name: "games" comes back as "games.ldb".
        dialog.setDefaultSuffix(QStringLiteral("ldb"));
        setHelpContext(&dialog, kDatabaseFilesHelp);
        installHelpKey(&dialog);
        if (!currentDatabaseFile().empty())
            dialog.selectFile(pathString(currentDatabaseFile()));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    ChooseGameFileName = [this](const OpenDialogSetup& setup) {
        QFileDialog dialog(this, QStringLiteral("Open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        QStringList filters;
        for (const std::string& filter : setup.nameFilters)
            filters << utf8String(filter);
        dialog.setNameFilters(filters);
        // With an index of 0 no filter is picked, and the dialog starts with the first one of the
        // list.
        if (setup.filterIndex > 0)
            dialog.selectNameFilter(utf8String(setup.selectedNameFilter));
        // The dialog opens in the file's folder (the line's folder for a bare name).
        const QFileInfo start(pathString(setup.fileName));
        // A folder that no longer exists is not passed on, so the dialog then opens where it would
        // by default. The file name is still preselected below.
        if (!setup.fileName.empty() && start.absoluteDir().exists())
            dialog.setDirectory(start.absoluteDir());
        if (!start.fileName().isEmpty())
            dialog.selectFile(start.fileName());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    ChooseArchiveMember = [this](const std::string& archive, const StringList& lines) {
        TOpenZipFileForm form(this);
        return form.choose(archive, lines);
    };
    ChooseImportFolderName = [this] { return chooseScanFolder(this); };
    // The file dialogs answer F1 with the topic of the command that opened them.
    const auto chooseFile = [this](const QString& caption, const QString& filter, int help) {
        QFileDialog dialog(this, caption, QString(), filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        setHelpContext(&dialog, help);
        installHelpKey(&dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    ChooseImportFileName = [chooseFile] {
        return chooseFile(QStringLiteral("Import tabulated text file"),
                          QStringLiteral("Tabulated text files (*.txt *.csv);;All files (*)"),
                          kTextImportHelp);
    };
    ChooseOpenFileName = [chooseFile] {
        return chooseFile(QStringLiteral("Open database"),
                          utf8String(kDatabaseFilter) + QStringLiteral(";;All files (*)"),
                          kDatabaseFilesHelp);
    };
}

void Tmainform::createMenus() {
    // The menu bar lives in a toolbar of its own, so that it can be hidden and
    // brought back like any other bar.
    auto* bar = new QMenuBar(this);
    // Some platforms move a menu bar out of the window to the top of the screen. Turned off, it
    // stays a widget inside the toolbar, which is what lets it be hidden and shown with that
    // toolbar.
    bar->setNativeMenuBar(false);
    m_menuToolbar = new QToolBar(QStringLiteral("Main menu"), this);
    // saveState() and restoreState() recognise a toolbar by its object name. Renaming it here or
    // at the file toolbar below makes settings saved earlier no longer apply to that bar.
    m_menuToolbar->setObjectName(QStringLiteral("MainMenuBar"));
    m_menuToolbar->addWidget(bar);
    auto* spacer = new QWidget(m_menuToolbar);
    // The empty expanding widget takes up the free width, which pushes the stripes added after it
    // to the right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_menuToolbar->addWidget(spacer);
    m_menuToolbar->addWidget(new CaptionStripes(m_menuToolbar));
    addToolBar(Qt::TopToolBarArea, m_menuToolbar);
    // The break puts toolbars added later, such as the file toolbar, on a row below the menu.
    addToolBarBreak();

    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    m_fileMenu->addAction(FileNewAction);
    m_fileMenu->addAction(FileOpenAction);
    m_fileMenu->addAction(FileSaveAction);
    m_fileMenu->addAction(FileSaveAsAction);
    m_recentMenu = m_fileMenu->addMenu(QStringLiteral("Last used files ..."));
    m_recentMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(FileExit);
    // The submenu is greyed out or enabled when the File menu opens, before the user can reach it.
    // Its entries are built only when it opens itself, so they follow the list as it is at that
    // moment.
    connect(m_fileMenu, &QMenu::aboutToShow, this,
            [this] { m_recentMenu->setEnabled(!m_settings.RecentFiles.isEmpty()); });
    connect(m_recentMenu, &QMenu::aboutToShow, this, &Tmainform::BuildRecentFilesMenu);

    QMenu* database = bar->addMenu(QStringLiteral("&Database"));
    database->addAction(m_importFolderAction);
    database->addAction(ImportTabFileAction);
    // The S.G.D., SpecBase and Warajevo catalogues come in through one wizard.
    for (const DatabaseSource& source : kDatabaseSources) {
        QAction* action = database->addAction(utf8String(source.actionCaption));
        action->setObjectName(utf8String(source.actionName));
        action->setStatusTip(utf8String(source.actionHint));
        setHelpContext(action, source.helpContext);
        // The id is copied into the lambda, which runs long after the loop has moved on to other
        // sources.
        connect(action, &QAction::triggered, this,
                [this, id = source.id] { runDatabaseImport(id); });
    }
    database->addSeparator();
    database->addAction(AdjustColumnsAction);
    database->addAction(DatabaseSortAction);
    addIdentifyActions(database, this, m_document, *m_progressForm);

    QMenu* game = bar->addMenu(QStringLiteral("&Game"));
    game->addAction(RunGameAction);
    game->addAction(LoadGameAction);
    game->addAction(m_holdAction);
    game->addSeparator();
    game->addAction(OptionsAction);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    m_toolbarsMenu = view->addMenu(QStringLiteral("Toolbars"));
    m_toolbarsMenu->setObjectName(QStringLiteral("ToolbarsMenu"));
    connect(m_toolbarsMenu, &QMenu::aboutToShow, this, &Tmainform::BuildToolbarsMenu);
    createLineMenus(database, view);
    view->addActions(m_detailDocks->toolWindowActions());

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(m_helpContentsAction);
    help->addAction(HelpContextAction);
    help->addSeparator();
    help->addAction(AboutAction);

    m_fileToolbar = new QToolBar(QStringLiteral("File"), this);
    m_fileToolbar->setObjectName(QStringLiteral("FileToolbar"));
    m_fileToolbar->addAction(FileNewAction);
    m_fileToolbar->addAction(FileOpenAction);
    m_fileToolbar->addAction(FileSaveAction);
    m_fileToolbar->addAction(m_importFolderAction);
    m_fileToolbar->addSeparator();
    m_fileToolbar->addAction(DatabaseSortAction);
    m_fileToolbar->addAction(RunGameAction);
    m_fileToolbar->addAction(LoadGameAction);
    m_fileToolbar->addAction(m_holdAction);
    m_fileToolbar->addAction(HelpContextAction);
    addToolBar(Qt::TopToolBarArea, m_fileToolbar);

    // Without a visible menu bar the window keeps its shortcuts.
    addActions({FileNewAction, FileOpenAction, FileSaveAction, FileSaveAsAction, FileExit,
                HelpContextAction});
}

// The wizard is built at its first use and kept for later imports, so code that needs it should
// come through here and not read m_databaseImport, which is null until then.
TDatabaseimportform& Tmainform::databaseImportForm() {
    if (!m_databaseImport)
        m_databaseImport = new TDatabaseimportform(m_document, *m_progressForm, this);
    return *m_databaseImport;
}

// The layout and the status are refreshed before the result is looked at, since a wizard that was
// cancelled or stopped can have changed the columns as well.
void Tmainform::runDatabaseImport(ImportSource source) {
    DatabaseImportResult result;
    const bool imported = databaseImportForm().RunImport(source, result);
    // The wizard adds the missing columns before the import starts.
    m_gamesView->applyLayout();
    updateStatus();
    if (!imported)
        return;
    // Lines are counted from 1 in the table, so this is its first line and not the second.
    if (result.selectFirstLine)
        m_catalogue.DetectionTable().setRow(1);
    // Stopped before any merge gives the plain "Import stopped". With at least one merge done, the
    // counts follow: a stopped run shows "Import stopped: " and the summary, a complete one the
    // summary alone.
    statusBar()->showMessage(result.merges == 0 && result.stopped
                                 ? QStringLiteral("Import stopped")
                                 : utf8String(stoppedOrDone(result.merge)));
}

// A window is shown again after being hidden or minimised, so the flag limits the start-up work to
// the first time. The base class handles the event first.
void Tmainform::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_firstActivation)
        firstActivation();
}

void Tmainform::firstActivation() {
    if (!m_firstActivation)
        return;
    // Cleared before the work below, because opening a file can bring up dialogs and with them
    // further events; a second entry then returns at once. The flag also holds back the reload
    // check and waiting imports until this point.
    m_firstActivation = false;
    // The settings are read before the file is opened, since OpenDatabase() adds the file to the
    // last-used list held in them. When load() returns false, the layout made by the constructor
    // stays.
    if (m_settings.load())
        applySettings();
    std::string file;
    GetParameter("", file);
    // Blanks around the parameter are cut off, so one made of blanks alone counts as no file and
    // the empty catalogue stays.
    file = trimBlanks(file);
    if (!file.empty())
        OpenDatabase(file);
    m_gamesView->setFocus(Qt::OtherFocusReason);
}

// Takes over the loaded settings: first the font, row height and colour of both tables, then the
// window's place, and last the docks and toolbars. The widgets named in the saved bar state must
// exist by then.
void Tmainform::applySettings() {
    QFont font = m_gamesView->font();
    if (utf8Bytes(font.family()) != m_settings.DatabaseFontName)
        font.setFamily(utf8String(m_settings.DatabaseFontName));
    // A size of 0 or less counts as not set and keeps the current one. Qt would refuse such a
    // point size anyway.
    if (m_settings.DatabaseFontSize > 0)
        font.setPointSize(m_settings.DatabaseFontSize);
    // The row follows the font, with 11 pixels added for room around the text: a font 17 pixels
    // high gives rows of 28.
    const int rowHeight = QFontMetrics(font).height() + 11;
    for (DatabaseGridView* view : {m_gamesView, m_directoriesView}) {
        view->setFont(font);
        view->databaseGrid().setDefaultRowHeight(rowHeight);
        view->databaseGrid().setMarkedColor(static_cast<Color>(m_settings.MarkedLineColor));
        view->applyLayout();
    }
    if (m_settings.MainWindowPositionRead) {
        // Only the values read before the first missing one apply; the others
        // keep the window's own (a state without a position stays where it is).
        const WindowPosition& p = m_settings.MainWindow;
        // The values count in the order state, left, top, width, height. With 3 read, the window
        // moves to left and top and keeps its size; with 4 and a width of 800, it becomes 800 wide
        // at its present height.
        const int read = m_settings.MainWindowValuesRead;
        if (read >= 2)
            move(p.Left, read >= 3 ? p.Top : y());
        if (read >= 4 && p.Width > 0)
            resize(p.Width, read >= 5 && p.Height > 0 ? p.Height : height());
        // The codes match those written by SaveSettings(): 2 is maximised, 1 minimised, 0 normal.
        // The normal size is set before the state, so it is there to return to when the user
        // restores the window.
        if (p.State == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (p.State == 1)
            setWindowState(windowState() | Qt::WindowMinimized);
    }
    m_detailDocks->applySettings(m_settings);
    // The reverse of SaveSettings(), which stores the binary state of the bars as base64 text. An
    // empty text means nothing was saved, and the default arrangement stays.
    if (!m_settings.BarsState.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(m_settings.BarsState)));
}

void Tmainform::SaveSettings() {
    // For a maximised window the normal geometry is the size it goes back to, and that is the one
    // worth keeping. The current geometry is used only when Qt has no valid normal one.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    m_settings.MainWindow.State = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    m_settings.MainWindow.Left = bounds.left();
    m_settings.MainWindow.Top = bounds.top();
    m_settings.MainWindow.Width = bounds.width();
    m_settings.MainWindow.Height = bounds.height();
    m_settings.MarkedLineColor = static_cast<int>(m_catalogue.DetectionTable().MarkedColor());
    m_settings.BarsState = saveState().toBase64().toStdString();
    m_detailDocks->SaveSettings(m_settings);
    m_settings.save(pathBytes(QApplication::applicationFilePath()));
    m_settingsSaved = true;
}

// Replaces the catalogue without asking about unsaved changes; callers go through
// QuerySaveChanges() first when there can be any. Both views take the new column layout before the
// status is refreshed.
void Tmainform::NewDatabase() {
    m_document.newCatalogue();
    m_gamesView->applyLayout();
    m_directoriesView->applyLayout();
    updateStatus();
}

// Returns true when the caller may give up the current catalogue. With Yes the answer is that of
// SaveDatabase(), so a cancelled or failed save also stops the caller from closing the window or
// opening another file, and nothing is lost.
bool Tmainform::QuerySaveChanges() {
    if (!m_catalogue.HasChanged())
        return true;
    switch (programUserInterface().ask("Current database not saved. Save it now?", true)) {
    case Answer::Yes:
        return SaveDatabase();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

// Asks about unsaved changes, then checks that the file exists, then loads it. False means no file
// was opened, whether by the user's choice, a missing file or a loading error.
bool Tmainform::OpenDatabase(const std::string& name) {
    if (!QuerySaveChanges())
        return false;
    // Kept with its full path: the last-used list opens it from any folder.
    const std::string file =
        name.empty() ? name : pathBytes(QFileInfo(pathString(name)).absoluteFilePath());
    if (!QFileInfo::exists(pathString(file))) {
        programUserInterface().showDetailedMessage("The file does not exist!",
                                                   "File: " + file + "\nReason: no such file");
        return false;
    }
    std::string error;
    if (!m_document.open(file, error)) {
        statusBar()->showMessage(utf8String(file + ": " + error));
        programUserInterface().showDetailedMessage("File loading error!",
                                                   "File: " + file + "\nReason: " + error);
        return false;
    }
    // Reached only after a successful load, so files that are missing or fail to load don't enter
    // the last-used list.
    m_settings.RecentFiles.add(file);
    updateStatus();
    // The games table takes the keyboard, on the games page.
    m_pages->setCurrentIndex(0);
    m_gamesView->setFocus(Qt::OtherFocusReason);
    return true;
}

// Writes under the given name without any question of its own. It refreshes the changed state but
// not the file name in the caption, which SaveDatabaseAs() does by calling updateStatus()
// afterwards.
bool Tmainform::WriteDatabase(const std::string& name) {
    const std::string file = pathBytes(QFileInfo(pathString(name)).absoluteFilePath());
    std::string error;
    if (!m_document.saveAs(file, error)) {
        statusBar()->showMessage(utf8String(file + ": " + error));
        programUserInterface().showMessage("File saving error!");
        return false;
    }
    m_settings.RecentFiles.add(file);
    showChangedState();
    return true;
}

// True means nothing is left that needs saving, which is what QuerySaveChanges() relies on. A
// catalogue that has no file yet goes to SaveDatabaseAs() instead.
bool Tmainform::SaveDatabase() {
    if (currentDatabaseFile().empty())
        return SaveDatabaseAs();
    // A file another program changed since it was read is not saved over
    // without asking (the document asks: reload, save as, overwrite).
    std::string error;
    const SaveOutcome outcome = m_document.saveAsking(
        programUserInterface(),
        [this] {
            // A cancelled dialog is handed to the document as an empty name.
            const QString file = ChooseSaveFileName();
            return file.isEmpty() ? std::string() : pathBytes(file);
        },
        error);
    switch (outcome) {
    case SaveOutcome::Saved:
    case SaveOutcome::SavedAs:
        // The save may have gone to another name, so the list gets the file the document holds
        // now, not the one it had before the call.
        m_settings.RecentFiles.add(currentDatabaseFile());
        setWindowModified(m_catalogue.HasChanged());
        updateStatus();
        return true;
    case SaveOutcome::Reloaded:
        // Nothing is unsaved any more.
        setWindowModified(false);
        updateStatus();
        return true;
    // The user's own choice needs no message, whereas a failure leaves the switch and is reported
    // below with the error text.
    case SaveOutcome::Cancelled:
        return false;
    case SaveOutcome::Failed:
        break;
    }
    statusBar()->showMessage(utf8String(currentDatabaseFile() + ": " + error));
    programUserInterface().showMessage("File saving error!");
    return false;
}

// Called by the two-second timer. When the window is not quiet the check is simply left out, and
// the next tick tries again, so no question appears over another dialog, an open menu or a running
// import.
void Tmainform::checkDatabaseFileChanged() {
    const bool quiet = !m_offeringReload && !m_firstActivation && isVisible() &&
                       m_document.busy() == 0 && !m_progressForm->isVisible() &&
                       QApplication::activeModalWidget() == nullptr &&
                       QApplication::activePopupWidget() == nullptr;
    if (!quiet)
        return;
    // The question runs its own event loop, in which the timer goes on ticking. The flag keeps
    // such a tick from asking a second time on top of the first.
    m_offeringReload = true;
    std::string error;
    const bool reloaded = m_document.offerReload(programUserInterface(), error);
    m_offeringReload = false;
    if (reloaded) {
        setWindowModified(false);
        updateStatus();
    } else if (!error.empty()) {
        // Not reloaded and no error text means there is nothing to tell, and the status bar is
        // left alone. Only a reload that went wrong gets here.
        statusBar()->showMessage(utf8String(currentDatabaseFile() + ": " + error));
        programUserInterface().showDetailedMessage(
            "File loading error!", "File: " + currentDatabaseFile() + "\nReason: " + error);
    }
}

bool Tmainform::SaveDatabaseAs() {
    const QString file = ChooseSaveFileName();
    if (file.isEmpty())
        return false;
    if (!WriteDatabase(pathBytes(file)))
        return false;
    updateStatus();
    return true;
}

// The question comes first: ignoring the event keeps the window open, and then the settings are
// not written either. They are saved while the window still exists, because its geometry and bar
// state are read from it.
void Tmainform::closeEvent(QCloseEvent* event) {
    if (!QuerySaveChanges()) {
        event->ignore();
        return;
    }
    SaveSettings();
    event->accept();
}

// Plain F10 brings the hidden menu bar back, which matters because the menu can't be reached while
// it is hidden. With a modifier held, the key goes on to the base class.
void Tmainform::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        m_menuToolbar->show();
        event->accept();
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

void Tmainform::contextMenuEvent(QContextMenuEvent* event) {
    // The window's own pop-up menu offers the menu bar back while it is hidden.
    if (m_menuToolbar->isVisible()) {
        QMainWindow::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.addAction(m_reactivateMenuAction);
    // exec() waits until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void Tmainform::BuildRecentFilesMenu() {
    m_recentMenu->clear();
    const QFontMetrics metrics(m_recentMenu->font());
    // MinimizeName() measures with the menu's own font, so the limit of 240 is a width in pixels
    // and not a number of characters. Only the caption is shortened; the action keeps the full
    // path.
    const auto measure = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(pathString(text));
    };
    for (const std::string& file : m_settings.RecentFiles.items()) {
        const QString caption = bytesText(MinimizeName(file, measure, 240));
        QAction* action = m_recentMenu->addAction(caption);
        // The path is captured as a copy. OpenDatabase() changes the last-used list while this
        // runs, and a reference to an entry of that list could become invalid.
        connect(action, &QAction::triggered, this, [this, file] {
            // Tested here too, although OpenDatabase() does the same, because that one asks about
            // unsaved changes first. For a vanished file the user gets the message without that
            // question.
            if (QFileInfo::exists(pathString(file)))
                OpenDatabase(file);
            else
                programUserInterface().showDetailedMessage(
                    "The file does not exist!", "File: " + file + "\nReason: no such file");
        });
    }
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(QStringLiteral("&Clear last used files list"));
    connect(clear, &QAction::triggered, this, [this] { m_settings.RecentFiles.clear(); });
}

void Tmainform::BuildToolbarsMenu() {
    m_toolbarsMenu->clear();
    // The menu is made anew from the toolbars found at this moment, searched through all levels of
    // children, so a bar added elsewhere in the window shows up without being listed here.
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        QAction* item = m_toolbarsMenu->addAction(bar->windowTitle());
        item->setCheckable(true);
        // The check mark is set before the connection is made, so filling the menu does not itself
        // show or hide a bar.
        item->setChecked(bar->isVisible());
        connect(item, &QAction::toggled, bar, &QWidget::setVisible);
    }
}

// The common refresh after a change of lines, file or page. The counts are those of the page in
// front, so a page change comes here as well. It is cheap to call twice but is slowed down by the
// timer during long operations.
void Tmainform::updateStatus() {
    const bool games = m_pages->currentIndex() == 0;
    TDatabaseGrid& table = games ? m_catalogue.DetectionTable() : m_catalogue.DirectoriesTable();
    m_status->setText(utf8String(StatusText(table, games ? "files" : "directories")));
    m_fileLabel->setText(currentDatabaseFile().empty() ? QStringLiteral("<none>")
                                                       : pathString(currentDatabaseFile()));
    updateLineActions();
    showChangedState();
    updateEmptyTableHint();
    // While an operation shows its percentage there, the progress window owns
    // the caption and gives it back at its end.
    if (m_progressForm && m_progressForm->running())
        return;
    // The caption names the open catalogue after the prefix siblings look for.
    setWindowTitle(QStringLiteral("Shelvio    ") +
                   (currentDatabaseFile().empty()
                        ? QString()
                        : QFileInfo(pathString(currentDatabaseFile())).fileName()) +
                   QStringLiteral("[*]"));
}

void Tmainform::showChangedState() {
    // Set only when it changes: each setting retitles the window.
    const bool changed = m_catalogue.HasChanged();
    // The percentage caption of a running operation has no mark; it follows
    // once the caption is the window's own again.
    const bool ownCaption = !m_progressForm || !m_progressForm->running();
    if (ownCaption && isWindowModified() != changed)
        setWindowModified(changed);
    // The null test is for table callbacks that come before createActions() has run, as the
    // constructor sets them earlier. With no changes the save command is off, while "Save database
    // as" stays available.
    if (FileSaveAction && FileSaveAction->isEnabled() != changed)
        FileSaveAction->setEnabled(changed);
}

void Tmainform::createEmptyTableHint() {
    // Over an empty games table: the two ways to fill it, as links.
    m_emptyHint = new QLabel(m_gamesView->viewport());
    m_emptyHint->setObjectName(QStringLiteral("EmptyTableHint"));
    m_emptyHint->setTextFormat(Qt::RichText);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setAutoFillBackground(true);
    m_emptyHint->setFrameShape(QFrame::StyledPanel);
    m_emptyHint->setContentsMargins(12, 8, 12, 8);
    m_emptyHint->setText(QStringLiteral(
        "<p>The catalogue is empty.</p>"
        "<p><a href=\"import\">Import a folder</a> of Spectrum files (tapes, snapshots, disks "
        "and the archives holding them), or <a href=\"open\">open a catalogue</a> (.ldb).</p>"));
    // The links trigger the same actions as the menus, so they follow the same steps, including
    // the question about unsaved changes. A link other than "import" opens a catalogue.
    connect(m_emptyHint, &QLabel::linkActivated, this, [this](const QString& link) {
        (link == QStringLiteral("import") ? m_importFolderAction : FileOpenAction)->trigger();
    });
    // The hint is not in a layout, so it has to be placed by hand when the viewport changes its
    // size; eventFilter() watches for that.
    m_gamesView->viewport()->installEventFilter(this);
    // Lines that an import or scan adds take the hint away at once, not at the
    // operation's end.
    const QAbstractItemModel* model = m_gamesView->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &Tmainform::updateEmptyTableHint);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &Tmainform::updateEmptyTableHint);
    connect(model, &QAbstractItemModel::modelReset, this, &Tmainform::updateEmptyTableHint);
}

void Tmainform::updateEmptyTableHint() {
    const bool empty = m_catalogue.DetectionTable().IsTableEmpty();
    // isHidden() tells whether the label itself was hidden, even while the window is not on
    // screen; isVisible() would be false then. Equal values mean the label is in the wrong state:
    // empty and hidden gets shown, filled and not hidden gets hidden.
    if (m_emptyHint->isHidden() == empty)
        m_emptyHint->setVisible(empty);
    if (empty)
        placeEmptyTableHint();
}

void Tmainform::placeEmptyTableHint() {
    // Under the one empty line, across the middle of the table.
    const QWidget* viewport = m_gamesView->viewport();
    // The width keeps 20 pixels free on both sides but stays between 120 and 460. A viewport of
    // 400 gives 360, placed at x = 20; one of 1000 gives 460, placed at x = 270.
    const int width = std::min(460, std::max(120, viewport->width() - 40));
    // The width is fixed before adjustSize(), because the height of wrapped text depends on it.
    m_emptyHint->setFixedWidth(width);
    m_emptyHint->adjustSize();
    const int top = m_gamesView->verticalHeader()->defaultSectionSize() + 24;
    m_emptyHint->move((viewport->width() - width) / 2, top);
    m_emptyHint->raise();
}

// Only looks at the resize and passes the event on, so the view still gets it. A hidden hint is
// skipped, since updateEmptyTableHint() places it when it is needed again.
bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
    if (m_emptyHint && watched == m_gamesView->viewport() && event->type() == QEvent::Resize &&
        m_emptyHint->isVisible())
        placeEmptyTableHint();
    return QMainWindow::eventFilter(watched, event);
}

void Tmainform::showColumnSettings() {
    m_columnSettings->exec();
    // Done whatever way the dialog was closed, as columns may have been changed before that. The
    // roles are brought up to date before the layout is drawn from the table.
    ApplyColumnRoles(m_catalogue.DetectionTable());
    m_gamesView->applyLayout();
}

void Tmainform::SortByCurrentColumn() {
    ::SortByCurrentColumn(ActiveTable().databaseGrid());
}

// Returns false when the cell has been painted here and true when the view should draw it as plain
// text. Coded columns are tried first, then the columns that hold file names; empty cells are left
// to the view.
bool Tmainform::ownerDrawGamesCell(QPainter* painter, const QStyleOptionViewItem& option, int,
                                   const QString& column, const QString& text) {
    // The model counts rows from 0 and the table counts lines from 1, hence the added one.
    if (paintCodedCell(painter, option, column, option.index.row() + 1))
        return false;
    static const QStringList fileColumns = {
        QStringLiteral("File name"),    QStringLiteral("Archive"), QStringLiteral("Inlay card"),
        QStringLiteral("Extra screen"), QStringLiteral("Pokes"),   QStringLiteral("Extra info")};
    if (text.isEmpty() || !fileColumns.contains(column, Qt::CaseInsensitive))
        return true;
    // An "Archive" cell may name a folder inside the archive after a backslash.
    const bool archive = column.compare(QStringLiteral("Archive"), Qt::CaseInsensitive) == 0;
    // For "games.zip\disk1" the icon is chosen by "games.zip", while the full text is still shown.
    // Without a backslash the first section is the whole text.
    const QString iconName = archive ? text.section(QLatin1Char('\\'), 0, 0) : text;
    paintFileCell(painter, option, iconForFileName(iconName), text,
                  archive ? CellText::Name : CellText::Path);
    return false;
}

// Runs the action configured for a click, double click or key on the current line. A choice of 0
// or less means none is set, and an empty table has no line to act on. The report, if there is
// one, stays in the status bar for 10 seconds.
void Tmainform::gamesLineAction(int style, int choice) {
    TDatabaseGrid& games = m_catalogue.DetectionTable();
    if (choice <= 0 || games.IsTableEmpty())
        return;
    std::string report;
    dispatchLineAction(static_cast<ActionStyle>(style), choice, games, games.Row(),
                       m_executionOptions->associations(), &report);
    updateStatus();
    if (!report.empty())
        statusBar()->showMessage(utf8String(report), 10000);
}

void Tmainform::runCurrentLine() {
    TDatabaseGrid& games = m_catalogue.DetectionTable();
    const int row = games.Row();
    std::string report;
    // RunLine() is an argument, so it runs first, and its result code is then recorded in the
    // flags of the same line. The row is read once beforehand, so both calls mean the same line.
    SetLocationFlags(games, row,
                     RunLine(games, row, m_executionOptions->associations(), nullptr, &report));
    if (!report.empty())
        statusBar()->showMessage(utf8String(report), 10000);
}

// A click has already toggled the checkable load button when this is called. Without hold it is
// let up at once and works like a plain push button. With hold on, the click only releases both
// buttons and no line is handled.
void Tmainform::loadCurrentLine() {
    if (m_holdAction->isChecked()) {
        // The held load command comes up again together with the hold button.
        m_holdAction->setChecked(false);
        LoadGameAction->setChecked(false);
        return;
    }
    LoadGameAction->setChecked(false);
    TDatabaseGrid& games = m_catalogue.DetectionTable();
    const int row = games.Row();
    // The one result code serves twice: it sets the location flags of the line, and
    // lineFileProblem() turns it into the text for the status bar, where an empty text means there
    // is nothing to report.
    const int code = LoadLine(true, games, row, kLoadCheckOnly);
    SetLocationFlags(games, row, code);
    const std::string problem = lineFileProblem(games, row, code);
    if (!problem.empty())
        statusBar()->showMessage(utf8String(problem), 10000);
}

void Tmainform::chooseGameFile(int row) {
    TDatabaseGrid& games = m_catalogue.DetectionTable();
    const QString path = ChooseGameFileName(gameFileDialogSetup(games, row));
    if (path.isEmpty())
        return;
    // The member chooser goes along as a callable, for the case that a member of an archive has to
    // be picked. The status is refreshed only when the line was really set.
    if (setGameFile(games, m_catalogue.DirectoriesTable(), row, pathBytes(path),
                    ChooseArchiveMember))
        updateStatus();
}

void Tmainform::chooseDirectory(int row) {
    TDatabaseGrid& table = m_catalogue.DirectoriesTable();
    // The dialog starts at the folder the line already names. Cancelling returns an empty string
    // and leaves the line as it is.
    const QString start = bytesText(table.cell(table.ColumnIndex("Directory"), row));
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder..."), start);
    if (folder.isEmpty())
        return;
    setDirectoryPath(table, row, pathBytes(folder));
}

// Decides by the column's name, because standard columns can be switched on and off and a fixed
// index would then hit another column. File and archive cells come first, then the coded ones;
// what is left is offered to detailFileDialogSetup(), and a column it turns down does nothing.
void Tmainform::chooseGamesCellFile(int col, int row) {
    TDatabaseGrid& table = m_catalogue.DetectionTable();
    const std::string& column = table.columnName(col);
    if (sameTextAscii(column, "File name") || sameTextAscii(column, "Archive")) {
        chooseGameFile(row);
        return;
    }
    if (sameTextAscii(column, "Flags") || sameTextAscii(column, "Joysticks") ||
        sameTextAscii(column, "Coded problems")) {
        editCodedCell(col, row);
        return;
    }
    // The detail files of a line are chosen here; the coded columns get their
    // own dialogs.
    OpenDialogSetup setup;
    if (!detailFileDialogSetup(table, col, row, setup))
        return;
    const QString file = ChooseGameFileName(setup);
    if (!file.isEmpty())
        table.editCell(col, row, pathBytes(file));
}

// An empty file name asks the user for one, as the menu command does; importPendingFile() passes a
// name and skips the dialog. The games page is brought to the front first, since that is where the
// lines arrive.
void Tmainform::ImportTextFile(const std::string& file, const std::string& ignore) {
    m_pages->setCurrentIndex(0);
    std::string name = file;
    if (name.empty()) {
        const QString chosen = ChooseImportFileName();
        if (chosen.isEmpty())
            return;
        name = pathBytes(chosen);
    }
    MergeResult result;
    // The leading "::" is needed: inside the class the plain name finds this method, which hides
    // the free function of the same name. SortByCurrentColumn() does the same.
    if (::ImportTextFile(m_document, name, ignore, m_importColumnSettings->dialog(),
                         programUserInterface(), *m_progressForm, &result))
        showMergeResult(result);
    else
        updateStatus(); // a stopped import may have added lines too
}

// Shared end of folder scans, dropped files and text imports. The message comes last and lies over
// the status text as a temporary one.
void Tmainform::showMergeResult(const MergeResult& result) {
    // Standard columns the import switched on get their widths.
    m_gamesView->applyLayout();
    updateStatus();
    statusBar()->showMessage(utf8String(stoppedOrDone(result)));
}

// Imports the file a sibling program handed over. It is called by a single-shot timer, so when the
// window is not quiet it has to start the timer itself, and it tries again every 200 ms until the
// way is free.
void Tmainform::importPendingFile() {
    if (m_pendingImport.empty())
        return;
    const bool quiet = !m_firstActivation && isVisible() && m_document.busy() == 0 &&
                       !m_progressForm->isVisible() &&
                       QApplication::activeModalWidget() == nullptr &&
                       QApplication::activePopupWidget() == nullptr;
    if (!quiet) {
        m_pendingTimer->start(200);
        return;
    }
    // Taken before the import, which may open dialogs: it runs once.
    const std::string file = std::move(m_pendingImport);
    // A string that was moved from has no guaranteed content, so it is emptied explicitly; the
    // test at the top relies on that to see that nothing is waiting.
    m_pendingImport.clear();
    ImportTextFile(file, kSiblingIgnoreList);
}
