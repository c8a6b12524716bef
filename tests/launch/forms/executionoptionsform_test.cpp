// The association page on the offscreen platform, driven through its grid,
// keys, menus and buttons.

#include "engine/saferegistry.h"
#include "engine/velmora.h"
#include "launch/executing.h"
#include "launch/forms/executionoptionsform.h"
#include "ui/contexthelp.h"
#include "ui/databasegridview.h"
#include "ui/helpwindow.h"
#include "ui/lookupcombobox.h"

#include <QTextBrowser>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Points the XDG folders at empty private ones for the page's life (the MIME
// database linked in unchanged), so that no association of this machine shows
// in the previews.
class PrivateXdgFolders final {
public:
    // The data locations are read before the variables are changed, because they are themselves
    // derived from them. Nothing but the "mime" folder of each location is linked, into "data1",
    // "data2" and so on in the original order of precedence, so that the applications folders next
    // to it stay out of sight.
    PrivateXdgFolders() {
        QStringList dataDirs;
        int linked = 0;
        for (const QString& location :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            // Locations without a MIME database are left out, and the counter moves for linked
            // ones alone, so the holders are numbered without gaps.
            if (QFileInfo(location + "/mime").isDir()) {
                const QString holder = QStringLiteral("%1/data%2").arg(m_root.path()).arg(++linked);
                QDir().mkpath(holder);
                QFile::link(location + "/mime", holder + "/mime");
                dataDirs.append(holder);
            }
        }
        set("XDG_CONFIG_HOME", m_root.path() + "/config");
        set("XDG_CONFIG_DIRS", m_root.path() + "/etc");
        set("XDG_DATA_HOME", m_root.path() + "/share");
        set("XDG_DATA_DIRS", dataDirs.isEmpty() ? m_root.path() + "/none" : dataDirs.join(':'));
    }
    // Runs before m_root is destroyed, so the variables no longer point into the temporary folder
    // when it is removed. A variable that was not set is removed again, since an empty value is
    // not the same state.
    ~PrivateXdgFolders() {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull()) {
                qunsetenv(name.constData());
            } else {
                qputenv(name.constData(), value);
            }
        }
    }
    // A copy would put the saved values back a second time, possibly over later changes.
    PrivateXdgFolders(const PrivateXdgFolders&) = delete;
    PrivateXdgFolders& operator=(const PrivateXdgFolders&) = delete;

private:
    // The old value is saved before it is overwritten. Each name should be set once per object:
    // the destructor goes through the list from the front, so a second entry for a name would
    // bring back the private value.
    void set(const char* name, const QString& value) {
        m_saved.emplace_back(QByteArray(name),
                             qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }

    QTemporaryDir m_root;
    std::vector<std::pair<QByteArray, QByteArray>> m_saved; // a null value: was not set
};

// Clears both scopes, since a value in the system scope would show through when the user scope has
// none. sync() writes the emptied settings first, leaving the QSettings object nothing pending
// that could create the file again after it is removed.
void forgetStoredAssociations() {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings settings(QSettings::NativeFormat, scope, "Quendra", "Applications");
        settings.clear();
        settings.sync();
        QFile::remove(settings.fileName());
    }
}

// The captions of a menu's entries ("-" for a separator).
QStringList captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return captions;
}

// Compares the whole caption, including the "&" of the shortcut key. A miss is recorded as a
// failure without ending the test, and gives null.
QAction* entry(const QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu entry " << caption.toStdString();
    return nullptr;
}

// The entry at the end of a path of captions through the sub-menus.
QAction* entryAt(const QMenu* menu, const QStringList& path) {
    // The last caption returns its entry whether or not it has a sub-menu; each earlier one must
    // have one to go on with. An empty path skips the loop and gives null.
    for (int i = 0; i < path.size(); ++i) {
        QAction* action = entry(menu, path[i]);
        if (action == nullptr || i + 1 == path.size()) {
            return action;
        }
        menu = action->menu();
        if (menu == nullptr) {
            ADD_FAILURE() << path[i].toStdString() << " has no sub-menu";
            return nullptr;
        }
    }
    return nullptr;
}

// Each test gets a page with no stored associations, a private program folder and the focus in the
// grid. Table rows are counted from 1 in the helpers, with row 1 the standard row that cannot be
// deleted.
class ExecutionOptionsFormTest : public ::testing::Test {
protected:
    // Stored associations are removed before open() makes the page, which would load them. The old
    // program folder is saved before the first assertion, because TearDown() puts it back even
    // when SetUp() fails. The added slash is needed: the preview test appends the sample's file
    // name directly to ProgramDirectory.
    void SetUp() override {
        forgetStoredAssociations();
        m_savedProgramDirectory = ProgramDirectory;
        ASSERT_TRUE(m_dir.isValid());
        ProgramDirectory = m_dir.path().toStdString() + "/";
        open();
    }
    // The page goes first, while the program folder it was made with is still set; the settings
    // are removed last, so that nothing a test saved reaches the next one.
    void TearDown() override {
        m_form.reset();
        ProgramDirectory = m_savedProgramDirectory;
        forgetStoredAssociations();
    }

    // Also called in the middle of a test to load a page anew from the settings. The window must
    // be active before keys are sent, since pressF4() asks the application for its focus widget,
    // and that is null without an active window.
    void open() {
        m_form = std::make_unique<TExecutionOptionsForm>();
        m_form->resize(800, 600);
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        grid().setFocus();
    }

    DatabaseGridView& grid() { return m_form->applicationsGrid(); }
    TDatabaseGrid& databaseGrid() { return m_form->associations().ApplicationsTable(); }
    // Turns the table's row number, from 1, into the model's, from 0: row 2 is model row 1. The
    // column is looked up by its name.
    QModelIndex index(const char* column, int row) {
        return grid().model()->index(row - 1, databaseGrid().ColumnIndex(column));
    }
    QString shown(const char* column, int row) { return index(column, row).data().toString(); }
    // Makes the cell current as a side effect, which also moves the preview and the cell button to
    // that row.
    bool editable(const char* column, int row) {
        grid().setCurrentIndex(index(column, row));
        return grid().model()->flags(index(column, row)) & Qt::ItemIsEditable;
    }
    // F2 goes to the grid as a user would press it. Null means that the cell refused to open an
    // editor, which some tests expect.
    QWidget* openEditor(const char* column, int row) {
        grid().setCurrentIndex(index(column, row));
        QTest::keyClick(&grid(), Qt::Key_F2);
        return grid().indexWidget(index(column, row));
    }
    // Chooses a format in the File format cell's combobox by typing its start.
    void chooseFormat(int row, const QString& typed) {
        // A cell with any other editor, or with none, fails the cast and ends this helper. After
        // Return the pending events are processed, so that the editor is closed and the value
        // stored before the caller looks.
        auto* combo = qobject_cast<LookupComboBox*>(openEditor("File format", row));
        ASSERT_NE(combo, nullptr) << "no combobox in row " << row;
        QTest::keyClicks(combo, typed);
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The key goes to whatever has the focus, either the grid or an editor open in it, and the two
    // are handled differently. A menu is found by its object name and counts if it is visible, so
    // that one left hidden from an earlier key is not taken for an answer.
    QMenu* pressF4() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        auto* menu = m_form->findChild<QMenu*>("InsertVariableMenu");
        return menu != nullptr && menu->isVisible() ? menu : nullptr;
    }

    // Declared first, so the XDG folders are private before the page is made and stay so until it
    // is gone.
    PrivateXdgFolders m_xdg;
    QTemporaryDir m_dir;
    std::string m_savedProgramDirectory;
    std::unique_ptr<TExecutionOptionsForm> m_form;
};

TEST_F(ExecutionOptionsFormTest, ShowsBothTablesItsActionsAndItsHelpContext) {
    EXPECT_EQ(helpContext(m_form.get()), 60);
    // The testers check the models' consistency now and at each change signalled while they live;
    // in Fatal mode a broken model ends the program.
    QAbstractItemModelTester applications(grid().model(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester formats(m_form->formatsGrid().model(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid().objectName(), "ApplicationsTable");
    EXPECT_EQ(m_form->formatsGrid().objectName(), "SpectrumFormatsTable");
    EXPECT_EQ(m_form->PreviewLabel().objectName(), "PreviewLabel");

    const struct {
        const char* name;
        const char* text;
    } actions[] = {
        {"AddRecordAction", "adds a new line to the applications list"},
        {"CopyRecordAction",
         "copy application, parameters and start directory from current line into a new line"},
        {"DeleteAction", "deletes the current line"},
    };
    for (const auto& expected : actions) {
        auto* action = m_form->findChild<QAction*>(expected.name);
        ASSERT_NE(action, nullptr) << expected.name;
        EXPECT_EQ(action->text(), expected.text);
        EXPECT_EQ(action->toolTip(), expected.text);
    }

    // The formats: read-only, in a monospace font, looked up by the File format cells.
    QAbstractItemModel* formatsModel = m_form->formatsGrid().model();
    // Model row 4 counts from 0, so this is the fifth format. The same text is what the File
    // format cell shows once that format is chosen.
    EXPECT_EQ(formatsModel->index(4, 1).data().toString(), "Complex tape files  (*.TZX)");
    EXPECT_FALSE(formatsModel->flags(formatsModel->index(4, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(m_form->formatsGrid().font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_EQ(shown("File format", 1), "standard (all files)");
    EXPECT_EQ(grid().horizontalHeader()->sectionSize(0), 124);

    EXPECT_EQ(TExecutionOptionsForm::applicationNameFilters(),
              QStringList({"Executable files (*.exe)", "Command files (*.com)", "All files (*)"}));
}

// Follows one row through its states: user-defined with a free extension, a fixed format that
// brings its own extension, user-defined again, and at last a typed extension that selects the
// format belonging to it.
TEST_F(ExecutionOptionsFormTest, ExtensionCanBeEditedOnlyInAUserDefinedRow) {
    // Row 1 keeps its format and has no extension of its own.
    EXPECT_FALSE(editable("File format", 1));
    EXPECT_FALSE(editable("Extension", 1));
    EXPECT_EQ(openEditor("Extension", 1), nullptr);
    EXPECT_FALSE(m_form->DeleteAction->isEnabled());

    // The new line is table row 2, hence model row 1 in the check of the current index.
    m_form->AddRecordAction->trigger();
    ASSERT_EQ(databaseGrid().RecordCount(), 2);
    EXPECT_EQ(grid().currentIndex().row(), 1) << "the new line becomes the current one";
    EXPECT_TRUE(m_form->DeleteAction->isEnabled());
    EXPECT_EQ(shown("File format", 2), "user-defined");
    EXPECT_TRUE(editable("Extension", 2));

    // The typed start matches regardless of case: "COMPLEX" finds "Complex tape files  (*.TZX)".
    // The choice fills in the extension and locks it.
    chooseFormat(2, "COMPLEX");
    EXPECT_EQ(shown("File format", 2), "Complex tape files  (*.TZX)");
    EXPECT_EQ(shown("Extension", 2), "TZX");
    EXPECT_FALSE(editable("Extension", 2));
    EXPECT_EQ(openEditor("Extension", 2), nullptr) << "F2 opens nothing";

    chooseFormat(2, "USER");
    EXPECT_EQ(shown("File format", 2), "user-defined");
    EXPECT_TRUE(editable("Extension", 2));
    auto* editor = qobject_cast<QLineEdit*>(openEditor("Extension", 2));
    ASSERT_NE(editor, nullptr);
    // Selects what the cell still holds, so that the typed text replaces it instead of being added
    // to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "z80");
    EXPECT_EQ(editor->text(), "Z80") << "typed letters become capitals";
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown("Extension", 2), "Z80");
    // Z80 is the extension of a known format, so the row stops being user-defined and its
    // extension is locked again.
    EXPECT_EQ(shown("File format", 2), "Z80 snapshot files  (*.Z80)");
    EXPECT_FALSE(editable("Extension", 2));

    m_form->DeleteAction->trigger();
    EXPECT_EQ(databaseGrid().RecordCount(), 1);
    EXPECT_FALSE(m_form->DeleteAction->isEnabled());
    // The action is disabled with one row left; triggering it directly must not get round that.
    m_form->DeleteAction->trigger();
    EXPECT_EQ(databaseGrid().RecordCount(), 1) << "row 1 is never deleted";
}

TEST_F(ExecutionOptionsFormTest, PreviewShowsTheCommandOfTheCurrentRow) {
    QLabel& preview = m_form->PreviewLabel();
    // The preview follows the current row, so row 1 has to be current before its cells are changed
    // through the model.
    grid().setCurrentIndex(index("Application", 1));
    ASSERT_TRUE(grid().model()->setData(index("Application", 1), "/opt/emu/fuse"));
    ASSERT_TRUE(
        grid().model()->setData(index("Parameters", 1), "--tape [DestLongFile] [DestShortFile]"));
    // The sample does not exist, so it has no short form.
    EXPECT_EQ(preview.text(), "/opt/emu/fuse --tape testfile.tzx ");
    EXPECT_EQ(preview.toolTip(), preview.text());

    m_form->AddRecordAction->trigger();
    auto* editor = qobject_cast<QLineEdit*>(openEditor("Extension", 2));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "sna");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Row 2 gets parameters but no application here, and the preview still names the emulator
    // entered in row 1. The typed "sna" decides the sample's extension, in capitals.
    ASSERT_TRUE(grid().model()->setData(index("Parameters", 2), "-s \"[DestLongFilePath]\""));
    EXPECT_EQ(preview.text(),
              QString::fromStdString("/opt/emu/fuse -s \"" + ProgramDirectory + "testfile.SNA\""));

    // Going back to row 1 is enough to bring back its preview; no cell is changed.
    grid().setCurrentIndex(index("Parameters", 1));
    EXPECT_EQ(preview.text(), "/opt/emu/fuse --tape testfile.tzx ");

    // Nothing to show when the row gives nothing at all (and no fallback
    // emulator stands in).
    m_form->associations().setFallbackEmulators("");
    // All three cells of the standard row have to be emptied, since each of them can contribute to
    // the command.
    for (const char* column : {"Application", "Parameters", "Start directory"}) {
        ASSERT_TRUE(grid().model()->setData(index(column, 1), ""));
    }
    EXPECT_EQ(preview.text(), "");
}

TEST_F(ExecutionOptionsFormTest, InsertVariableMenuHasItsCaptionsAndReplacesTheCell) {
    grid().setCurrentIndex(index("Parameters", 1));
    QMenu* menu = pressF4();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu), QStringList({"&Standard value", "-", "&Associated application value",
                                           "&Destination file value"}));
    const QStringList owners = {"&Associated application value", "&Destination file value"};
    const QStringList forms = {"&Short (DOS) format", "&Long (Windows) format"};
    // Runs through kPlaceholders across all sub-menus: 2 owners with 2 forms of 4 entries make 16.
    // The destination's short form, for example, takes indexes 8 to 11, so a change in the array's
    // order shows up here.
    int placeholder = 0;
    for (const QString& owner : owners) {
        ASSERT_EQ(captions(entry(menu, owner)->menu()), forms);
        for (const QString& form : forms) {
            // Within a group of four the order is file, directory, path and full path, matching
            // the four captions below.
            const QString a = kPlaceholders[placeholder++];
            const QString b = kPlaceholders[placeholder++];
            const QString c = kPlaceholders[placeholder++];
            const QString d = kPlaceholders[placeholder++];
            EXPECT_EQ(captions(entryAt(menu, {owner, form})->menu()),
                      QStringList({"Pure &file name " + a, "&Directory " + b,
                                   "&Path (dir+'\\') " + c, "F&ull file path (path+file) " + d}));
        }
    }
    EXPECT_EQ(captions(entryAt(menu, {owners[0], forms[0]})->menu()).value(0),
              "Pure &file name [AppShortFile]");

    // No editor is open, so the chosen variable replaces the whole content of the cell.
    entryAt(menu, {"&Destination file value", "&Long (Windows) format",
                   "F&ull file path (path+file) [DestLongFilePath]"})
        ->trigger();
    // Triggering an action from code does not close its menu, as a click would. Left open, the
    // popup could take the keys that follow.
    menu->hide();
    // cell() takes the column first and then the row; column 3 is Parameters.
    EXPECT_EQ(databaseGrid().cell(3, 1), "[DestLongFilePath]");
    EXPECT_EQ(shown("Parameters", 1), "[DestLongFilePath]");
}

TEST_F(ExecutionOptionsFormTest, InsertVariableTypesIntoAnOpenEditor) {
    auto* editor = qobject_cast<QLineEdit*>(openEditor("Application", 1));
    ASSERT_NE(editor, nullptr);
    // The cell already holds the standard application value; selecting it lets the typed text take
    // its place.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "/opt/emu/fuse -t ");
    QMenu* menu = pressF4();
    ASSERT_NE(menu, nullptr);
    entryAt(menu,
            {"&Destination file value", "&Short (DOS) format", "Pure &file name [DestShortFile]"})
        ->trigger();
    menu->hide();
    // The same editor object must still be there: closing it and opening another would lose the
    // cursor and the text not yet stored.
    ASSERT_EQ(grid().indexWidget(index("Application", 1)), editor) << "the editor stays open";
    EXPECT_EQ(editor->text(), "/opt/emu/fuse -t [DestShortFile]");
    // Typing goes on behind the inserted variable, which shows that the cursor was left at its
    // end. The cell receives the text with Return.
    QTest::keyClicks(editor, " x");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(databaseGrid().cell(2, 1), "/opt/emu/fuse -t [DestShortFile] x");
}

TEST_F(ExecutionOptionsFormTest, StandardValueAndTheContextMenu) {
    m_form->AddRecordAction->trigger();
    // A value that differs from the standard one, so that taking over the standard value makes a
    // visible change.
    ASSERT_TRUE(grid().model()->setData(index("Start directory", 2), "/somewhere"));

    // A right click over a cell makes it current and shows the menu there.
    const QRect cell = grid().visualRect(index("Start directory", 2));
    // The event wants the position in the viewport's coordinates and also on the screen. The
    // current cell is another one until the click arrives.
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                            grid().viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(grid().viewport(), &click);
    EXPECT_EQ(grid().currentIndex(), index("Start directory", 2));
    auto* menu = m_form->findChild<QMenu*>("InsertVariableMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // "Standard value" copies the cell of the same column from row 1, whose start directory is
    // still "[AppLongDir]".
    entry(menu, "&Standard value")->trigger();
    menu->hide();
    EXPECT_EQ(databaseGrid().cell(4, 2), "[AppLongDir]") << "the standard row's start directory";

    // An empty standard cell gives the column's default.
    ASSERT_TRUE(grid().model()->setData(index("Parameters", 1), ""));
    // Row 1 has no parameters now, so there is nothing to copy from it and the column's built-in
    // default is used.
    grid().setCurrentIndex(index("Parameters", 2));
    menu = pressF4();
    ASSERT_NE(menu, nullptr);
    entry(menu, "&Standard value")->trigger();
    menu->hide();
    EXPECT_EQ(databaseGrid().cell(3, 2), "[DestShortFilePath]");

    // The other columns take no variables.
    grid().setCurrentIndex(index("Extension", 2));
    // Checked both directly and through the key: no menu is built, so F4 has nothing to show.
    EXPECT_EQ(m_form->BuildInsertVariableMenu(), nullptr);
    EXPECT_EQ(pressF4(), nullptr);
}

TEST_F(ExecutionOptionsFormTest, CellButtonChoosesAFileOrAFolder) {
    QStringList asked;
    // The page asks through these two replaceable functions. Replacing them keeps a real file
    // dialog from opening and waiting for a user, and records the cell text each one is given.
    m_form->ChooseApplicationFile = [&](const QString& current) {
        asked << "file:" + current;
        return QStringLiteral("/opt/my emu/fuse");
    };
    m_form->ChooseStartDirectory = [&](const QString& current) {
        asked << "folder:" + current;
        return QStringLiteral("/opt/my emu");
    };
    QToolButton& button = grid().cellButton();
    EXPECT_EQ(button.toolTip(), "choose a file/directory");

    grid().setCurrentIndex(index("Application", 1));
    ASSERT_TRUE(button.isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(databaseGrid().cell(2, 1), "/opt/my emu/fuse");

    // The button is the same one as before; the current column decides whether it asks for a file
    // or for a folder.
    grid().setCurrentIndex(index("Start directory", 1));
    ASSERT_TRUE(button.isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(databaseGrid().cell(4, 1), "/opt/my emu");

    grid().setCurrentIndex(index("Parameters", 1));
    EXPECT_FALSE(button.isVisible());
    // One question for each click, in order, each starting from the value the cell held before it
    // was replaced. The Parameters column has no button and asked nothing.
    EXPECT_EQ(asked, QStringList({"file:[AppLongPath][AppLongFile]", "folder:[AppLongDir]"}));
}

TEST_F(ExecutionOptionsFormTest, AssociationsSavedByTheHostComeBack) {
    m_form->AddRecordAction->trigger();
    auto* editor = qobject_cast<QLineEdit*>(openEditor("Extension", 2));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "scl");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid().model()->setData(index("Application", 2), "/opt/trdos/emu"));
    // The copy takes over the application but not the extension, so it stays user-defined. Row 3
    // thereby tests that a row without an extension survives saving as well.
    m_form->CopyRecordAction->trigger();
    ASSERT_EQ(databaseGrid().RecordCount(), 3);
    ASSERT_TRUE(m_form->save());
    // The old page is destroyed before a new one is opened, so what the new one shows can come
    // from the settings alone.
    m_form.reset();

    TSafeRegistry registry(TSafeRegistry::Root::CurrentUser);
    ASSERT_TRUE(registry.openKeyReadOnly(kApplicationsKey));
    // The typed "scl" is stored in capitals and followed by a semicolon. The extension is also the
    // start of the name under which the row's application is stored.
    EXPECT_EQ(registry.readString("Special extensions").value_or("-"), "SCL;");
    EXPECT_EQ(registry.readString("SCL application").value_or("-"), "/opt/trdos/emu");

    open();
    ASSERT_EQ(databaseGrid().RecordCount(), 3);
    EXPECT_EQ(shown("File format", 2), "TR-DOS image files  (*.SCL)");
    EXPECT_EQ(shown("Application", 2), "/opt/trdos/emu");
    EXPECT_EQ(shown("Application", 3), "/opt/trdos/emu");
    EXPECT_EQ(shown("File format", 3), "user-defined");
}

// "Options ..." then Cancel: neither the rows in memory nor the settings file
// change; OK writes them. Once with associations stored before, once without.
class OptionsDialogCancelTest : public ::testing::TestWithParam<bool> {};

TEST_P(OptionsDialogCancelTest, CancelLeavesRowsAndSettingsAsTheyWere) {
    const bool storedBefore = GetParam();
    forgetStoredAssociations();
    PrivateXdgFolders xdg;
    // The path is asked of QSettings instead of being put together here, so it is the file that
    // the page's settings really use.
    const QString settingsFile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Applications")
            .fileName();
    if (storedBefore) {
        ApplicationAssociations stored;
        // The cells of the row in column order, separated by "|". The text ends with one, so the
        // last cell, the start directory, is empty.
        stored.ApplicationsTable().AddRecord("1|TAP|/opt/emu/fuse|--tape [DestLongFilePath]|", 0);
        ASSERT_TRUE(stored.SaveAssociations());
    }
    // The marker keeps a missing file apart from an empty one, so that a Cancel which merely
    // created the file would be noticed.
    const auto fileBytes = [&] {
        QFile file(settingsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    };
    const QByteArray bytesBefore = fileBytes();

    QDialog dialog;
    // The dialog owns the page and deletes it. Nothing in this test calls save(): the answer has
    // to reach the page through the dialog.
    auto* page = new TExecutionOptionsForm(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    TDatabaseGrid& table = page->associations().ApplicationsTable();
    // Takes all cells of all rows, with the fallback emulators as the last element, so one
    // comparison covers everything the page can change.
    const auto rows = [&] {
        std::vector<std::string> all;
        for (int row = 1; row <= table.RecordCount(); ++row) {
            std::string text;
            for (int col = 0; col < table.ColCount(); ++col)
                text += std::string(table.cell(col, row)) + "|";
            all.push_back(text);
        }
        all.push_back(page->associations().fallbackEmulators());
        return all;
    };
    const std::vector<std::string> rowsBefore = rows();
    // One element per row plus the fallback emulators: the standard row and the stored TAP row
    // make 3, the standard row alone makes 2.
    ASSERT_EQ(rowsBefore.size(), storedBefore ? 3u : 2u);

    // Edits through the page's own controls, then the answer.
    const auto editThen = [&](bool accept) {
        // exec() does not return before the dialog is answered, so the edits are queued first and
        // run inside its event loop.
        QTimer::singleShot(0, &dialog, [&, accept] {
            page->AddRecordAction->trigger();
            page->applicationsGrid().model()->setData(
                page->applicationsGrid().model()->index(0, table.ColumnIndex("Application")),
                "/opt/other/emu");
            QLineEdit& fallback = page->fallbackEmulatorsEdit();
            fallback.selectAll();
            QTest::keyClicks(&fallback, "my-emulator");
            // The edit reaches the associations while the dialog is still open, so Cancel has
            // something to take back.
            EXPECT_EQ(page->associations().fallbackEmulators(), "my-emulator");
            if (accept)
                dialog.accept();
            else
                dialog.reject();
        });
        dialog.exec();
    };

    editThen(false);
    EXPECT_EQ(rows(), rowsBefore);
    // The visible field must go back too, or it would show a value that the associations no longer
    // hold.
    EXPECT_EQ(page->fallbackEmulatorsEdit().text().toStdString(), rowsBefore.back());
    EXPECT_EQ(fileBytes(), bytesBefore);

    // Cancel again after switching nothing: still the same.
    editThen(false);
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(fileBytes(), bytesBefore);

    // The same edits with OK. This also proves that they do change rows and file, without which
    // the Cancel checks would mean little.
    editThen(true);
    EXPECT_NE(rows(), rowsBefore);
    EXPECT_NE(fileBytes(), bytesBefore);
    TSafeRegistry registry(TSafeRegistry::Root::CurrentUser);
    ASSERT_TRUE(registry.openKeyReadOnly(kApplicationsKey));
    EXPECT_EQ(registry.readString("Standard application").value_or("-"), "/opt/other/emu");
    EXPECT_EQ(registry.readString("Fallback emulators").value_or("-"), "my-emulator");
    // This test has no fixture to remove the settings that OK has just written.
    forgetStoredAssociations();
}

INSTANTIATE_TEST_SUITE_P(Settings, OptionsDialogCancelTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in place of the default
                             // numbering.
                             return std::string(info.param ? "StoredBefore" : "NothingStored");
                         });

// F1 on the page, in a dialog with the help key (as the options dialog has
// it), shows the page's topic.
TEST(ExecutionOptionsFormHelp, F1ShowsTheApplicationsTopic) {
    PrivateXdgFolders xdg;
    QDialog dialog;
    auto* page = new TExecutionOptionsForm(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    // The dialog has a help context of its own, different from the page's 60. F1 in the grid must
    // find the nearer one, so a lookup that skipped the page would show the wrong topic.
    setHelpContext(&dialog, 160);
    installHelpKey(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The key is sent to the grid, a child without the page's context set here, so that the help
    // key has to look upwards from it.
    page->applicationsGrid().setFocus();
    QTest::keyClick(&page->applicationsGrid(), Qt::Key_F1);
    HelpWindow* help = HelpWindow::instance();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->browser()->source(), HelpWindow::topicUrl(TExecutionOptionsForm::kHelpContext));
    // The help window is shared through instance(), so it is removed here and does not stay open
    // for later tests.
    delete help;
}

} // namespace
