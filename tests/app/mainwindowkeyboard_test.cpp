// The main window driven as a user drives it: every key goes to the widget that
// has the focus, every click to the viewport under the mouse. The keyboard
// stays in the games table after clicks and column changes; the cursor-moving
// action runs on key releases only; long imports keep the caption calm and
// stay stoppable; a first start offers its ways to fill the catalogue.

#include "app/mainform.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/databasefile.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "fakes.h"
#include "importers/forms/progressbarform.h"
#include "importers/textimport.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"
#include "ui/helpwindow.h"
#include "ui/messageboxes.h"
#include "ui/searchrow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// QSettings can be neither copied nor moved; returning it by value works because C++17 builds the
// object directly at the caller. Each call opens the same store anew, and changes are written at
// the latest when that object is destroyed.
QSettings storedSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio");
}

// Unlike a window held as a plain member, the one here is built in open(), so a test can store
// settings or write files before the window reads them. Keys are sent to whichever widget has the
// focus at that moment, which makes a focus that strays show up as a failed check.
class KeyboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUserInterface(&m_ui);
        // Gives the program an empty argument list, independent of how the test runner was called.
        setProgramArguments({});
        storedSettings().clear();
    }
    void TearDown() override {
        // The order matters: the window goes first, while its user interface is still set, and the
        // settings are cleared afterwards, so that nothing stored on closing reaches the next
        // test.
        m_window.reset();
        storedSettings().clear();
        setUserInterface(nullptr);
    }
    // Shows the window with these games lines ("File name|Game name|Year|Flags").
    void open(const std::vector<std::string>& lines) {
        m_window = std::make_unique<Tmainform>();
        TDatabaseGrid& games = m_window->catalogue().DetectionTable();
        // IDs are given in order from 1, so in a freshly opened table the ID equals the row. With
        // no lines the loop adds nothing and the table keeps its empty start line.
        int id = 0;
        for (const std::string& line : lines)
            games.AddRecordByColumns("ID|File name|Game name|Year|Flags",
                                     std::to_string(++id) + "|" + line);
        games.setHasChanged(false);
        m_window->show();
        m_window->activateWindow();
        // Keyboard focus exists just in the active window, so waiting until the window is shown
        // would not be enough; focused() could still be null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    DatabaseGridView& view() { return m_window->DetectionTable(); }
    TDatabaseGrid& games() { return m_window->catalogue().DetectionTable(); }
    // Gives viewport coordinates for a 1-based row; the model counts rows from 0.
    QPoint cellCentre(const char* column, int row) {
        return view()
            .visualRect(view().model()->index(row - 1, games().ColumnIndex(column)))
            .center();
    }
    std::string cell(const char* column, int row) {
        return std::string(games().cell(games().ColumnIndex(column), row));
    }
    // Asked anew for each key, as one key may open an editor or move the focus and the next must
    // go there. The result is null while no window of the program is active.
    static QWidget* focused() { return QApplication::focusWidget(); }
    // A key pressed and released on whatever has the focus, as the keyboard does.
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), static_cast<Qt::Key>(k), modifiers);
        QApplication::processEvents(); // an editor closes through the event queue
    }
    static void type(const QString& text) {
        // The first character goes to the table, which opens its editor; the following ones find
        // the editor focused and land in it. Characters pass through Latin-1, so text outside that
        // range cannot be typed this way.
        for (const QChar c : text)
            QTest::keyClick(focused(), c.toLatin1());
    }
    std::vector<int> marked() {
        std::vector<int> rows;
        for (int row = 1; row <= games().RecordCount(); ++row)
            if (games().IsMarked(row))
                rows.push_back(row);
        return rows;
    }
    // This is the status bar's temporary message, which is empty when none is showing.
    QString message() { return m_window->statusBar()->currentMessage(); }
    QAction* action(const char* name) {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Scripted with No, and declared before the window so that it outlives it.
    ScriptedUserInterface m_ui{Answer::No};
    QTemporaryDir m_dir;
    std::unique_ptr<Tmainform> m_window;
};

// Each entry ends in a separator with nothing after it, which leaves the Flags field empty. A test
// can append a letter to fill it.
const std::vector<std::string> kSixGames = {
    "jetpac.tap|Jetpac|1983|",  "batman.tzx|Batman|1986|",        "manic.tap|Manic Miner|1983|",
    "atic.tap|Atic Atac|1983|", "head.tap|Head over Heels|1987|", "zzap.tap|Zzap|1990|"};

} // namespace

TEST_F(KeyboardWindowTest, KeysAfterAClickInAnotherColumnReachTheTable) {
    open(kSixGames);
    EXPECT_EQ(focused(), &view()) << "the games table has the keyboard from the start";
    // Makes sure the click below really changes the column; without a change there would be
    // nothing for the search row to follow, and the focus check would prove nothing.
    ASSERT_NE(games().Col(), games().ColumnIndex("Game name"));

    // A click on a cell of another column, two lines down, then typing and Enter.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellCentre("Game name", 1));
    EXPECT_EQ(focused(), &view()) << "the search row follows the column without the keyboard";
    EXPECT_EQ(m_window->DetectionSearchGrid().currentColumn(), games().ColumnIndex("Game name"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(games().Row(), 3);
    EXPECT_EQ(focused(), &view());
    type(QStringLiteral("Zed"));
    // The cell editor is a child of the view, so this tells it apart from an editor in the search
    // row, which would have taken the text without any other sign.
    ASSERT_TRUE(view().isAncestorOf(focused()))
        << "typing opens the table's own editor, not " << focused()->metaObject()->className()
        << " " << focused()->objectName().toStdString() << " "
        << (focused()->parentWidget() ? focused()->parentWidget()->objectName().toStdString() : "");
    key(Qt::Key_Return);
    EXPECT_EQ(cell("Game name", 3), "Zed");
    EXPECT_EQ(cell("Game name", 1), "Jetpac");
    EXPECT_EQ(focused(), &view());
    // The typed name must not have left a trace in the search row's cell of the same column.
    EXPECT_TRUE(m_window->DetectionSearchGrid().values()[games().ColumnIndex("Game name")].empty());

    // Enter on a line runs it (the default); this one names no folder, and says so.
    key(Qt::Key_Return);
    EXPECT_EQ(message(), QStringLiteral("This line names no file"));
    EXPECT_EQ(focused(), &view());

    // Shift+click marks from the current line to the clicked one.
    QTest::keyPress(focused(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre("Year", 5));
    QTest::keyRelease(focused(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(marked(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(games().Row(), 5);

    // Delete empties the current cell; the primary key is never typed over.
    key(Qt::Key_Delete);
    EXPECT_EQ(cell("Year", 5), "");
    type(QStringLiteral("abc"));
    key(Qt::Key_Return);
    EXPECT_EQ(cell("Year", 5), "") << "a Number column takes no letters";
    type(QStringLiteral("1988"));
    key(Qt::Key_Return);
    EXPECT_EQ(cell("Year", 5), "1988");
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre("ID", 2));
    // Typing, Enter and Delete are all tried on the key column; the ID has to come through as 2.
    type(QStringLiteral("77"));
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    EXPECT_EQ(cell("ID", 2), "2");
    EXPECT_EQ(focused(), &view());

    // Ctrl+F goes to the search row cell under the current column; Enter there
    // searches and gives the keyboard back.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellCentre("Game name", 1));
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(m_window->DetectionSearchGrid().isAncestorOf(focused()));
    type(QStringLiteral("Z*"));
    key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused(), &view()) << "the search hands the keyboard back";
    EXPECT_EQ(marked(), (std::vector<int>{3, 6}));
}

// A capital letter typed into a cell presses Shift in the table and releases it
// in the cell's editor; the next Shift+click still marks from the clicked line.
TEST_F(KeyboardWindowTest, ShiftClickAfterTypingACapitalMarksFromTheClickedLine) {
    open(kSixGames);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellCentre("Game name", 1));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // The key goes down in the table. focused() is read again for the release below, by which time
    // the editor has opened, so press and release go to different widgets.
    QTest::keyPress(focused(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(focused(), 'Z', Qt::ShiftModifier);
    ASSERT_TRUE(view().isAncestorOf(focused())) << "the capital opened the cell's editor";
    QTest::keyRelease(focused(), Qt::Key_Shift, Qt::NoModifier);
    type(QStringLiteral("ed"));
    key(Qt::Key_Return);
    EXPECT_EQ(cell("Game name", 3), "Zed");
    ASSERT_EQ(focused(), &view());

    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre("Year", 1));
    QTest::keyPress(focused(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre("Year", 5));
    QTest::keyRelease(focused(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, 4, 5}));

    // Ctrl held for Ctrl+F is released in the search row: marking starts afresh there too.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre("Year", 6));
    EXPECT_TRUE(marked().empty());
    QTest::keyPress(focused(), Qt::Key_Control, Qt::ControlModifier);
    // Ctrl went down in the table, and this shortcut moves the focus to the search row, so the
    // release that follows goes there, as it did with the cell editor before.
    QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(m_window->DetectionSearchGrid().isAncestorOf(focused()));
    QTest::keyRelease(focused(), Qt::Key_Control, Qt::NoModifier);
    key(Qt::Key_Escape);
    view().setFocus(Qt::MouseFocusReason); // a click on the table brings the keyboard back
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre("Year", 2));
    QTest::keyPress(focused(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre("Year", 3));
    QTest::keyRelease(focused(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(marked(), (std::vector<int>{2, 3}));
}

TEST_F(KeyboardWindowTest, PageDownWalksALargeTable) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 3000; ++i)
        lines.push_back("g" + std::to_string(i) + ".tap|Game " + std::to_string(i) + "|1984|");
    open(lines);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellCentre("Game name", 2));
    key(Qt::Key_PageDown);
    const int afterOne = games().Row();
    EXPECT_GT(afterOne, 2);
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_PageDown);
    // Twenty more pages must move by more than twenty lines, which rules out a Page Down that
    // steps a single line at a time.
    EXPECT_GT(games().Row(), afterOne + 20);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(games().Row(), 3000);
    EXPECT_EQ(focused(), &view());
}

TEST_F(KeyboardWindowTest, MovingCursorActionRunsOnPlainCursorKeysOnly) {
    {
        // The block ends the life of the settings object, so the value is stored before open()
        // builds the window that reads it.
        QSettings settings = storedSettings();
        settings.setValue("Settings/MovingCursor", 1); // opens the file with Tessarok
    }
    // Every line's flags say "file missing": any action on a line would change them.
    std::vector<std::string> lines;
    for (const std::string& line : kSixGames)
        lines.push_back(line + "I");
    open(lines);
    // Checks that the stored value arrived. With the action switched off, the checks that nothing
    // runs would pass for the wrong reason.
    ASSERT_EQ(m_window->settings().MovingCursor, 1);
    // Joins the flags of all lines into one text, here I| six times, so a single comparison
    // notices a change in any line.
    const auto flags = [this] {
        std::string all;
        for (int row = 1; row <= games().RecordCount(); ++row)
            all += cell("Flags", row) + "|";
        return all;
    };
    const std::string before = flags();

    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre("Year", 2));
    key(Qt::Key_Down, Qt::ControlModifier);
    key(Qt::Key_Home, Qt::ControlModifier);
    m_window->DetectionSearchGrid().setValue(games().ColumnIndex("Game name"), "Manic*");
    action("SearchAction")->trigger();
    EXPECT_EQ(games().Row(), 3);
    EXPECT_EQ(flags(), before) << "clicks, Ctrl moves and searches run no cursor action";
    EXPECT_FALSE(games().HasChanged()) << "moving about changes nothing";
    EXPECT_FALSE(m_window->isWindowModified());
    EXPECT_FALSE(action("FileSaveAction")->isEnabled());

    key(Qt::Key_Down);
    EXPECT_EQ(games().Row(), 4);
    EXPECT_EQ(cell("Flags", 4), "") << "the plain Down loaded line 4: it names no file";
    EXPECT_EQ(cell("Flags", 3), "I");
    EXPECT_EQ(message(), QStringLiteral("This line names no file"));
    EXPECT_TRUE(m_window->isWindowModified());
    EXPECT_TRUE(action("FileSaveAction")->isEnabled());
}

// F1 in the file dialogs the window opens shows the topic of their command.
TEST_F(KeyboardWindowTest, F1InTheFileDialogsShowsTheTopicOfTheirCommand) {
    open({});
    struct Case {
        const char* action;
        int topic;
    };
    for (const Case& c : {Case{"ImportFolderAction", 4080}, Case{"FileOpenAction", 2},
                          Case{"ImportTabFileAction", 4010}}) {
        SCOPED_TRACE(c.action);
        // Each round starts without a help window, so a page left over from the round before
        // cannot pass for the new one. Deleting null does nothing if there is none yet.
        delete HelpWindow::instance();
        bool dialogSeen = false;
        QUrl shown;
        QTimer poll;
        poll.setInterval(10);
        // The action below blocks in the dialog's event loop, so the steps in the dialog run from
        // a timer that looks every 10 ms whether it has opened.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialogSeen)
                return;
            // Set before the key is sent, as handling F1 may let further timer ticks through, and
            // those must not act a second time.
            dialogSeen = true;
            // F1 goes to the focused widget inside the dialog if there is one, as a real key
            // would, and otherwise to the dialog itself.
            QWidget* target = focused() && dialog->isAncestorOf(focused()) ? focused() : dialog;
            QTest::keyClick(target, Qt::Key_F1);
            if (HelpWindow::instance())
                shown = HelpWindow::instance()->browser()->source();
            // Closing the dialog lets trigger() return; without it the test would wait here for
            // good.
            dialog->reject();
        });
        poll.start();
        action(c.action)->trigger();
        poll.stop();
        EXPECT_TRUE(dialogSeen);
        EXPECT_EQ(shown.toString().toStdString(),
                  HelpWindow::topicUrl(c.topic).toString().toStdString());
    }
}

// The offer to reload a file another program changed comes unasked; with
// changes of the window's own, an Enter meant for the table keeps them.
TEST_F(KeyboardWindowTest, EnterOnTheUnaskedReloadOfferKeepsTheWindowsChanges) {
    const std::string file = QDir(m_dir.path()).filePath("games.ldb").toStdString();
    // Plays the other program: it writes the file from a catalogue of its own, behind the window's
    // back.
    const auto saveWith = [&file](const std::string& name) {
        Catalogue catalogue;
        catalogue.DetectionTable().AddRecordByColumns("ID|File name|Game name", "1|a.tap|" + name);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(file, catalogue, error)) << error;
    };
    saveWith("Jetpac");
    open({});
    ASSERT_TRUE(m_window->OpenDatabase(file));
    // Real message boxes take the place of the scripted answers, as the point is which button
    // Enter presses. The object is local, so m_ui is set again after each use, before boxes is
    // destroyed.
    MessageBoxes boxes(m_window.get());
    setUserInterface(&boxes);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellCentre("Game name", 1));
    type(QStringLiteral("Zed"));
    key(Qt::Key_Return);
    ASSERT_EQ(cell("Game name", 1), "Zed");
    // Written after the window has loaded the file and been edited, so both sides now have
    // changes: Zed in the window, another name on disk.
    saveWith("Another program's name");

    QString asked;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The text doubles as the mark that the box has been answered. Clearing it further down
        // makes the same timer ready for the second question.
        if (!box || !asked.isEmpty())
            return;
        asked = box->text();
        // Enter goes to the button that has the focus, so the outcome shows which one is the
        // default.
        QTest::keyClick(focused() && box->isAncestorOf(focused()) ? focused() : box,
                        Qt::Key_Return);
    });
    poll.start();
    m_window->checkDatabaseFileChanged();
    poll.stop();
    setUserInterface(&m_ui);
    EXPECT_EQ(asked.toStdString(), kReloadLosingQuestion);
    EXPECT_EQ(cell("Game name", 1), "Zed") << "Enter kept the window's changes";
    EXPECT_TRUE(m_window->isWindowModified());

    // Saving over that file asks (reload, save as, overwrite); Enter there
    // neither reloads nor overwrites.
    asked.clear();
    m_window->activateWindow(); // the window manager gives the keyboard back after the box
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    setUserInterface(&boxes);
    poll.start();
    key(Qt::Key_S, Qt::ControlModifier);
    poll.stop();
    setUserInterface(&m_ui);
    EXPECT_EQ(asked.toStdString(), kChangedOnDiskQuestion);
    EXPECT_EQ(cell("Game name", 1), "Zed");
    EXPECT_TRUE(m_window->isWindowModified());
    // Loads the file into a separate catalogue, because the window's own lines cannot tell whether
    // the file was overwritten.
    Catalogue onDisk;
    const Result<void> loaded = loadDatabaseFile(file, onDisk);
    ASSERT_TRUE(loaded) << loaded.errorString();
    EXPECT_EQ(std::string(onDisk.DetectionTable().cell(
                  onDisk.DetectionTable().ColumnIndex("Game name"), 1)),
              "Another program's name");
}

// ---- Long imports -----------------------------------------------------------

// Counts what the window system is told about the main window's caption.
class CaptionRecorder final : public QObject {
public:
    // Listens in two places: title and modified events of the window come through the event
    // filter, changes of the program's display name through the signal. Qt removes both links when
    // the recorder is destroyed.
    explicit CaptionRecorder(QWidget& window) : m_window(window) {
        window.installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationDisplayNameChanged, this, [this] { ++changes; });
    }
    int changes = 0;
    // Holds the titles seen by the event filter. Display name changes are counted but add no
    // entry, so the list can be shorter than the count.
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && (event->type() == QEvent::WindowTitleChange ||
                                     event->type() == QEvent::ModifiedChange)) {
            ++changes;
            seen << m_window.windowTitle();
        }
        // False passes the event on, so watching does not alter how the window handles its
        // caption.
        return false;
    }

private:
    // A reference, so the window has to outlive the recorder.
    QWidget& m_window;
};

class LongImportTest : public KeyboardWindowTest {
protected:
    // A sibling's list of count games, all new to the catalogue.
    QString writeList(int count) {
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("list.txt"));
        QFile out(file);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // Columns are separated by tabs and the first line names them. The file is closed when out
        // goes out of scope, so all rows are on disk before the import reads them.
        out.write("File name\tProgram\tYear\r\n");
        for (int i = 1; i <= count; ++i)
            out.write(QStringLiteral("game%1.tap\tGame %1\t1984\r\n").arg(i).toLatin1());
        return file;
    }
};

TEST_F(LongImportTest, AHundredThousandRowsChangeTheCaptionAFewHundredTimesAtMost) {
    open({});
    const QString file = writeList(100000);
    // Taken before the import, so that the name can be checked to come back exactly as it was.
    const QString displayName = QGuiApplication::applicationDisplayName();
    CaptionRecorder recorder(*m_window);
    m_window->ImportTextFile(pathBytes(file), kSiblingIgnoreList);
    QApplication::processEvents();
    // The caption and status may lag behind the import by up to 250 ms; waiting 300 ms lets the
    // last update arrive before it is checked and counted.
    QTest::qWait(300); // the status follows within a quarter second
    // The count is exact: the first imported game has to fill the empty start line, otherwise
    // there would be 100001.
    EXPECT_EQ(games().RecordCount(), 100000);
    // One title and one display name change for each percent would make about 200, so 300 leaves
    // some room, while an update for each row would run to 100000 or more.
    EXPECT_LE(recorder.changes, 300) << "caption changes";
    EXPECT_FALSE(m_window->windowTitle().contains(QLatin1Char('%')))
        << m_window->windowTitle().toStdString();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName);
    EXPECT_TRUE(m_window->isWindowModified());
    EXPECT_TRUE(m_window->windowTitle().startsWith(QStringLiteral("Shelvio    ")));
}

TEST_F(LongImportTest, TheStopButtonEndsALongImport) {
    open({});
    const QString file = writeList(100000);
    TProgressbarForm& progress = m_window->progressbarForm();
    // A click on the stop button as soon as the import lets events through.
    QTimer::singleShot(0, &progress,
                       [&progress] { QTest::mouseClick(&progress.stopButton(), Qt::LeftButton); });
    m_window->ImportTextFile(pathBytes(file), kSiblingIgnoreList);
    // No exact number is expected, as it depends on how many rows were read before the click came
    // through.
    EXPECT_LT(games().RecordCount(), 100000) << "the import stopped early";
    EXPECT_TRUE(message().startsWith(QStringLiteral("Import stopped: ")))
        << message().toStdString();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_FALSE(m_window->windowTitle().contains(QLatin1Char('%')));
}

// The empty-table hint goes as soon as an import's first lines show, not at its end.
TEST_F(LongImportTest, TheEmptyTableHintGoesWithAnImportsFirstLines) {
    open({});
    const QString file = writeList(100000);
    const auto* hint = m_window->findChild<QLabel*>(QStringLiteral("EmptyTableHint"));
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    TProgressbarForm& progress = m_window->progressbarForm();
    bool sawLines = false;
    bool hintOverLines = false;
    QTimer watch;
    // With an interval of 0 the timer fires each time the import lets events through, so the first
    // lines are noticed as early as possible.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &progress, [&] {
        // An empty table already counts its start line as one record, so 2 is the first number
        // that proves imported lines.
        if (sawLines || !progress.running() || games().RecordCount() < 2)
            return;
        sawLines = true;
        hintOverLines = hint->isVisible();
        // Nothing more is to be learnt after the first look, so the import is stopped instead of
        // reading all 100000 rows.
        QTest::mouseClick(&progress.stopButton(), Qt::LeftButton);
    });
    watch.start();
    m_window->ImportTextFile(pathBytes(file), kSiblingIgnoreList);
    watch.stop();
    // Without this the next check would also pass if the timer had never seen a line, as the flag
    // starts out false.
    ASSERT_TRUE(sawLines) << "the import let the window draw its lines";
    EXPECT_FALSE(hintOverLines) << "the hint stood over the imported lines";
    EXPECT_FALSE(hint->isVisible());
}

// ---- First start -------------------------------------------------------------

TEST_F(KeyboardWindowTest, FirstStartFillsThreeQuartersOfTheScreenAndShowsTheWaysIn) {
    open({});
    // The available area leaves out panels and docks. The settings are empty, so no stored size
    // comes in between; the 2 pixels allow for rounding, as 1366 * 3 / 4 gives 1024 instead of
    // 1024.5.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(m_window->width(), area.width() * 3 / 4, 2);
    EXPECT_NEAR(m_window->height(), area.height() * 3 / 4, 2);
    EXPECT_FALSE(action("FileSaveAction")->isEnabled()) << "nothing to save yet";
}

TEST_F(KeyboardWindowTest, EmptyTableHintOffersImportAndOpenAndGoesWithTheFirstLines) {
    open({});
    auto* hint = m_window->findChild<QLabel*>(QStringLiteral("EmptyTableHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    // The hint lies inside the table's viewport, so it covers the empty lines and not the header.
    EXPECT_TRUE(view().viewport()->isAncestorOf(hint));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("href=\"import\"")));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("href=\"open\"")));
    bool folderAsked = false;
    bool catalogueAsked = false;
    // Takes the place of the folder dialog. An empty name stands for a cancelled choice, so the
    // test sees that the question was asked without a dialog opening or anything being imported.
    m_window->ChooseImportFolderName = [&folderAsked] {
        folderAsked = true;
        return QString();
    };
    m_window->ChooseOpenFileName = [&catalogueAsked] {
        catalogueAsked = true;
        return QString();
    };
    // Sends the signal a click on the link would send; the text must be the same as the href in
    // the label.
    Q_EMIT hint->linkActivated(QStringLiteral("import"));
    EXPECT_TRUE(folderAsked);
    Q_EMIT hint->linkActivated(QStringLiteral("open"));
    EXPECT_TRUE(catalogueAsked);

    bool onToolbar = false;
    // Any toolbar will do, so moving the button from one bar to another does not break the test.
    for (QToolBar* bar : m_window->findChildren<QToolBar*>())
        onToolbar = onToolbar || bar->actions().contains(action("ImportFolderAction"));
    EXPECT_TRUE(onToolbar) << "Import folder is on a toolbar";
    bool none = false;
    for (QLabel* label : m_window->statusBar()->findChildren<QLabel*>())
        none = none || label->text() == QStringLiteral("<none>");
    EXPECT_TRUE(none) << "the path label says <none> without a file";

    // A catalogue with lines, opened by a relative name, takes the hint away and
    // is remembered with its full path.
    Catalogue catalogue;
    catalogue.DetectionTable().AddRecordByColumns("ID|Game name", "1|Jetpac");
    std::string error;
    const std::string full = QDir(m_dir.path()).filePath("cat.ldb").toStdString();
    ASSERT_TRUE(saveDatabaseFile(full, catalogue, error)) << error;
    // The current folder belongs to the whole process, so it is put back right after the relative
    // name has been opened.
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    EXPECT_TRUE(m_window->OpenDatabase("cat.ldb"));
    QDir::setCurrent(before);
    EXPECT_FALSE(hint->isVisible());
    ASSERT_FALSE(m_window->recentFiles().items().empty());
    // The stored path has to be the full one, since a relative name would point elsewhere once the
    // program is started from another folder.
    EXPECT_EQ(m_window->recentFiles().items().front(), full);
    EXPECT_EQ(focused(), &view()) << "an opened catalogue has the keyboard in its games";
}

// Ctrl+Tab and Ctrl+Shift+Tab (and Ctrl+Page Down/Up) switch between the pages
// from inside either table.
TEST_F(KeyboardWindowTest, CtrlTabAndCtrlShiftTabSwitchThePages) {
    open(kSixGames);
    // Found by type alone, so this expects the pages to be the first tab widget below the window.
    auto* pages = m_window->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->currentIndex(), 0);
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);
    // Ctrl+Shift+Tab reaches the window as Tab with Shift (X11) or as Backtab.
    for (const int tab : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
        SCOPED_TRACE(tab);
        // Page 1 is set anew for each variant, as the one before has left page 0 in front and a
        // key that does nothing would go unnoticed.
        pages->setCurrentIndex(1);
        key(tab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(pages->currentIndex(), 0);
    }
    // The key goes to the focused widget, so switching the page by key must leave the focus
    // somewhere that still hands these shortcuts on.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 0);
}
