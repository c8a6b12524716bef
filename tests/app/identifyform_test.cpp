// Identifying from the main window on the offscreen platform: the "Identify
// with DAT files ..." dialog driven by keys, "Mark duplicates" and the "Have
// and miss" tool window with its export.

#include "app/mainform.h"
#include "archivetools.h"
#include "engine/databasegrid.h"
#include "engine/userinterface.h"
#include "importers/forms/havemisswindow.h"
#include "importers/forms/identifyform.h"
#include "ui/contexthelp.h"
#include "ui/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Collects the messages in the order shown, for the tests to compare, and answers No to a
// question, so no box waits for a user.
class RecordedMessages final : public UserInterface {
public:
    std::vector<std::string> messages;
    Answer ask(const std::string&, bool) override { return Answer::No; }
    void showMessage(const std::string& text) override { messages.push_back(text); }
};

// Runs handle on the identify dialog once it is shown modally.
void whenIdentifyDialogShows(std::function<void(IdentifyForm&)> handle) {
    // Call this before triggering the action: the modal dialog blocks the caller in its own event
    // loop, where the timer set here still fires. The counter and the function are shared because
    // the polling goes on after this call has returned.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [handle, tries, poll] {
        auto* dialog = qobject_cast<IdentifyForm*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            handle(*dialog);
            return;
        }
        // Gives up without a word after 200 polls, about two seconds at 10 ms each. The handler
        // has then not run, so a test that relies on it needs a sign of its own, such as a flag
        // set inside.
        if (++*tries < 200)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// The widget of the dialog that has the focus, as a user's keys reach it.
QWidget* focused(QWidget& dialog) {
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // activation is awaited before asking for it.
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget* widget = QApplication::focusWidget();
    EXPECT_NE(widget, nullptr);
    EXPECT_TRUE(dialog.isAncestorOf(widget));
    // The dialog itself is the fallback, so a failed expectation above does not hand
    // QTest::keyClick a null pointer.
    return widget ? widget : &dialog;
}

// Three games of one file each. Sizes and CRCs all differ, so a catalogue line with size 200 and
// CRC 22222222 can only be the second game. The bracketed parts of the names are there to be split
// off when a game is identified.
const char* const kDat = R"DAT(<?xml version="1.0"?>
<datafile>
	<header><name>Test set</name></header>
	<game name="First Game (1984)(Ocean)">
		<rom name="first.tap" size="100" crc="11111111"/>
	</game>
	<game name="Second Game (1985)(Imagine)">
		<rom name="second.tap" size="200" crc="22222222"/>
	</game>
	<game name="Third Game (1986)(Firebird)">
		<rom name="third.tap" size="300" crc="33333333"/>
	</game>
</datafile>
)DAT";

// Gives each test empty settings, a temporary folder with set.dat in it and m_ui as the user
// interface. Googletest builds a new fixture object for each test, so neither the folder nor the
// recorded messages carry over.
class IdentifyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUserInterface(&m_ui);
        // User-scope settings outlive the process, so what one test or an earlier run stored would
        // otherwise reach the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_dir.isValid());
        m_datFile = native(m_dir.filePath("set.dat"));
        writeFile(m_dir.filePath("set.dat"), kDat);
    }
    void TearDown() override {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        // m_ui is destroyed with the fixture, so the pointer handed out in SetUp is withdrawn
        // first.
        setUserInterface(nullptr);
    }

    // Lines 1..n with file size, CRC, game name and content fingerprint.
    static void fill(TDatabaseGrid& games, const std::vector<std::array<const char*, 4>>& lines) {
        // Only missing columns are added, so fill can run again on the same table, as two of the
        // tests do.
        for (const char* column : {"File size", "CRC", "Game name", "Content CRC"})
            if (games.ColumnIndex(column) < 0)
                games.AddColumn(column, "Text");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            // Rows that exist are overwritten and only the lacking ones are appended. Rows beyond
            // the end of lines keep their old contents, so a second fill needs as many lines as
            // the first to replace everything.
            if (row > games.RecordCount())
                games.AddRecordByColumns("ID", std::to_string(row), games.RecordCount() + 1);
            games.setCell(games.ColumnIndex("ID"), row, std::to_string(row));
            games.setCell(games.ColumnIndex("File name"), row, "f" + std::to_string(row) + ".tap");
            games.setCell(games.ColumnIndex("File size"), row, lines[i][0]);
            games.setCell(games.ColumnIndex("CRC"), row, lines[i][1]);
            games.setCell(games.ColumnIndex("Game name"), row, lines[i][2]);
            games.setCell(games.ColumnIndex("Content CRC"), row, lines[i][3]);
        }
    }
    // Rows count from 1, as in fill. The text is returned as a copy, so it does not depend on
    // later changes to the table.
    static std::string cell(Tmainform& window, const char* column, int row) {
        const TDatabaseGrid& games = window.document().DetectionTable();
        return std::string(games.cell(games.ColumnIndex(column), row));
    }
    // Gives null when the window has no action with this object name.
    static QAction* action(Tmainform& window, const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }

    RecordedMessages m_ui;
    QTemporaryDir m_dir;
    std::string m_datFile;
};

TEST_F(IdentifyWindowTest, DialogRemembersItsDatFilesAndOverwritesWhenTicked) {
    Tmainform window;
    window.show();
    fill(window.document().DetectionTable(),
         {{"100", "11111111", "Mine", ""}, {"200", "22222222", "", ""}, {"5", "0", "", ""}});
    rememberDatFiles({m_datFile});
    QAction* identify = action(window, "IdentifyAction");
    ASSERT_NE(identify, nullptr);
    EXPECT_EQ(identify->text(), "Identify with DAT files ...");
    EXPECT_EQ(helpContext(identify), 4090);
    EXPECT_TRUE(HelpWindow::hasTopic(4090));
    EXPECT_TRUE(HelpWindow::hasTopic(4100));

    // Escape cancels: nothing changes.
    bool shown = false;
    // The dialog runs inside trigger(), so the handler is queued beforehand, and the locals it
    // captures by reference are still alive when it is called.
    whenIdentifyDialogShows([&](IdentifyForm& dialog) {
        shown = true;
        EXPECT_EQ(dialog.datFiles(), std::vector<std::string>{m_datFile}) << "remembered";
        EXPECT_EQ(helpContext(&dialog), 4090);
        QTest::keyClick(focused(dialog), Qt::Key_Escape);
    });
    identify->trigger();
    // Proves that the handler ran; without it the checks below would also pass if no dialog had
    // appeared.
    ASSERT_TRUE(shown);
    EXPECT_EQ(cell(window, "Game name", 2), "");
    EXPECT_TRUE(m_ui.messages.empty());

    // Tab leads to "Overwrite filled cells", Space ticks it, Return identifies.
    whenIdentifyDialogShows([&](IdentifyForm& dialog) {
        // The focus is looked up anew after each Tab. At most five are sent, so a check box that
        // cannot be reached ends in a failed assertion and not in an endless loop.
        for (int tabs = 0; tabs < 5 && focused(dialog)->objectName() != "OverwriteCheckBox"; ++tabs)
            QTest::keyClick(focused(dialog), Qt::Key_Tab);
        ASSERT_EQ(focused(dialog)->objectName(), "OverwriteCheckBox");
        QTest::keyClick(focused(dialog), Qt::Key_Space);
        EXPECT_TRUE(dialog.overwrite());
        QTest::keyClick(focused(dialog), Qt::Key_Return);
    });
    identify->trigger();
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{"2 identified, 1 unknown, 0 locked"});
    EXPECT_EQ(cell(window, "Game name", 1), "First Game") << "overwritten";
    // The game name loses its bracketed parts, while the DAT name keeps the full title.
    EXPECT_EQ(cell(window, "Game name", 2), "Second Game");
    EXPECT_EQ(cell(window, "DAT name", 2), "Second Game (1985)(Imagine)");
    EXPECT_EQ(cell(window, "Flags", 2), "U");
    EXPECT_TRUE(window.document().HasChanged());

    // The tick is remembered too.
    whenIdentifyDialogShows([&](IdentifyForm& dialog) {
        // The dialog is a new showing of the form, so the tick can only come from what the
        // accepted run stored.
        EXPECT_TRUE(dialog.overwrite());
        QTest::keyClick(focused(dialog), Qt::Key_Escape);
    });
    identify->trigger();
}

TEST_F(IdentifyWindowTest, UnreadableDatIsReportedAndChangesNothing) {
    Tmainform window;
    window.show();
    fill(window.document().DetectionTable(), {{"100", "11111111", "", ""}});
    writeFile(m_dir.filePath("bad.dat"), "game (\n name \"x\"\n");
    rememberDatFiles({native(m_dir.filePath("bad.dat"))});
    whenIdentifyDialogShows(
        [](IdentifyForm& dialog) { QTest::keyClick(focused(dialog), Qt::Key_Return); });
    action(window, "IdentifyAction")->trigger();
    // Fatal, because messages[0] is read next.
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_NE(m_ui.messages[0].find("line 1: the block begun here is not closed"),
              std::string::npos)
        << m_ui.messages[0];
    EXPECT_EQ(cell(window, "Game name", 1), "");
}

TEST_F(IdentifyWindowTest, MarkDuplicatesMarksEveryLineOfAGroup) {
    Tmainform window;
    window.show();
    TDatabaseGrid& games = window.document().DetectionTable();
    fill(games, {{"1", "A", "", "CAFE0001"},
                 {"2", "B", "", "CAFE0002"},
                 {"3", "C", "", "cafe0001"},
                 {"4", "D", "", ""},
                 {"5", "E", "", "CAFE0002"},
                 {"6", "F", "", "BEEF0000"}});
    QAction* mark = action(window, "MarkDuplicatesAction");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text(), "Mark duplicates");
    mark->trigger();
    std::vector<int> marked;
    for (int row = 1; row <= games.RecordCount(); ++row)
        if (games.IsMarked(row))
            marked.push_back(row);
    EXPECT_EQ(marked, (std::vector<int>{1, 2, 3, 5}));
    EXPECT_TRUE(m_ui.messages.empty());

    // The same six rows now get fingerprints that all differ. The second run therefore has to take
    // back the four earlier marks besides reporting that it found nothing.
    fill(games, {{"1", "A", "", "1"},
                 {"2", "B", "", "2"},
                 {"3", "C", "", "3"},
                 {"4", "D", "", "4"},
                 {"5", "E", "", "5"},
                 {"6", "F", "", "6"}});
    mark->trigger();
    EXPECT_EQ(games.markedCount(), 0);
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{"No duplicates found!"});
}

TEST_F(IdentifyWindowTest, HaveMissWindowCountsListsAndExports) {
    Tmainform window;
    window.show();
    fill(window.document().DetectionTable(),
         {{"100", "11111111", "", ""}, {"300", "33333333", "", ""}, {"301", "33333333", "", ""}});
    rememberDatFiles({m_datFile});
    QAction* open = action(window, "HaveMissAction");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(helpContext(open), 4100);
    open->trigger();
    auto* tool = window.findChild<HaveMissWindow*>();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(helpContext(tool), 4100);
    QTreeWidget& counts = tool->counts();
    ASSERT_EQ(counts.topLevelItemCount(), 1);
    QTreeWidgetItem* row = counts.topLevelItem(0);
    EXPECT_EQ(row->text(0), "Test set");
    // Column 1 holds the games in the DAT, column 2 those found and column 3 those missing: 3 = 2
    // + 1.
    EXPECT_EQ(row->text(1), "3");
    EXPECT_EQ(row->text(2), "2");
    EXPECT_EQ(row->text(3), "1");
    ASSERT_EQ(tool->missing().count(), 1);
    EXPECT_EQ(tool->missing().item(0)->text(), "Second Game (1985)(Imagine)");

    const QString exported = m_dir.filePath("missing.txt");
    std::string error;
    ASSERT_TRUE(tool->exportMissing(native(exported), error)) << error;
    // One summary line comes first, then the missing games by their full DAT names, one to a line.
    EXPECT_EQ(readFile(exported), "Test set: 1 of 3 games missing\nSecond Game (1985)(Imagine)\n");

    // The catalogue gains the missing game: the window counts again when shown again.
    fill(window.document().DetectionTable(),
         {{"100", "11111111", "", ""}, {"300", "33333333", "", ""}, {"200", "22222222", "", ""}});
    open->trigger();
    EXPECT_EQ(window.findChildren<HaveMissWindow*>().size(), 1) << "one tool window";
    // The item is fetched anew, because a recount may have replaced the one that row points to.
    EXPECT_EQ(counts.topLevelItem(0)->text(3), "0");
    EXPECT_EQ(tool->missing().count(), 0);
    // A file that cannot be created has to be reported through the return value.
    EXPECT_FALSE(tool->exportMissing("/nonexistent/folder/x.txt", error));
}

} // namespace

// F1 in the identify dialog and in the "Have and miss" tool window shows their
// own topics, as a user's key reaches the focused widget.
TEST_F(IdentifyWindowTest, F1ShowsTheTopicsOfTheDialogAndTheToolWindow) {
    Tmainform window;
    window.show();
    rememberDatFiles({m_datFile});
    QString shown;
    whenIdentifyDialogShows([&](IdentifyForm& dialog) {
        QTest::keyClick(focused(dialog), Qt::Key_F1);
        // Copied while the dialog is open; the comparison waits until trigger() has returned.
        if (HelpWindow::instance())
            shown = HelpWindow::instance()->browser()->source().toString();
        QTest::keyClick(focused(dialog), Qt::Key_Escape);
    });
    action(window, "IdentifyAction")->trigger();
    EXPECT_EQ(shown.toStdString(), HelpWindow::topicUrl(4090).toString().toStdString());
    // Without this, the help window from the dialog could satisfy the check for one after F1 in
    // the tool window.
    delete HelpWindow::instance();

    // The tool window does not block, so trigger() returns and the keys are sent directly, with no
    // polling.
    action(window, "HaveMissAction")->trigger();
    auto* tool = window.findChild<HaveMissWindow*>();
    ASSERT_NE(tool, nullptr);
    QTest::keyClick(focused(*tool), Qt::Key_F1);
    ASSERT_NE(HelpWindow::instance(), nullptr);
    EXPECT_EQ(HelpWindow::instance()->browser()->source().toString().toStdString(),
              HelpWindow::topicUrl(4100).toString().toStdString());
    // No fixture member owns the help window, so it is removed here before the next test.
    delete HelpWindow::instance();
}
