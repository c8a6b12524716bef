// The main window's line commands on the offscreen platform: marking with the
// mouse and the keyboard, deleting, searching, sorting by the header, the
// coded-column dialogs and their icons, the search rows' alignment, the
// progress window.

#include "app/mainform.h"
#include "catalogue/forms/codedcolumnsforms.h"
#include "engine/progress.h"
#include "engine/userinterface.h"
#include "fakes.h"
#include "importers/forms/progressbarform.h"
#include "ui/contexthelp.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"
#include "ui/searchrow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <deque>

namespace {

// Builds a fresh window with the same six games for each test. The helpers translate between two
// ways of counting: table rows run from 1, with the start line as row 1, while the model and the
// view count rows from 0. Columns count from 0 in both.
class MainFormLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUserInterface(&m_ui);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        TDatabaseGrid& games = m_window.catalogue().DetectionTable();
        const std::string columns = "ID|Flags|File name|Game name|Year|Joysticks";
        const char* const lines[] = {
            "1|V|jetpac.tap|Jetpac|1983|K",      "2||batman.tzx|Batman|1986|",
            "3|I|manic.tap|Manic Miner|1983|",   "4||atic.tap|Atic Atac|1983|KXR",
            "5||head.tap|Head over Heels|1987|", "6||zzap.tap|Zzap|1990|"};
        games.setCell(0, 1, "1");
        for (const char* line : lines)
            games.AddRecordByColumns(columns, line); // the first fills the empty start line
        // Filling the table counts as a change, so the mark is reset here; otherwise the later
        // check that deleting lines makes the window modified would hold before anything was
        // deleted.
        games.setHasChanged(false);
        // The mouse tests click at points taken from visualRect, which also gives rectangles
        // outside the viewport, so the window has to be large enough to show all six lines.
        m_window.resize(900, 500);
        m_window.show();
        // A fatal failure in SetUp makes gtest skip the test body, so no test clicks into a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        view().setFocus();
    }
    // Runs before the fixture's members are destroyed, so the window's destructor finds no user
    // interface set.
    void TearDown() override { setUserInterface(nullptr); }

    DatabaseGridView& view() { return m_window.DetectionTable(); }
    TDatabaseGrid& games() { return m_window.catalogue().DetectionTable(); }
    // Finds the action by its object name anywhere below the window. An unknown name gives null,
    // and most callers dereference the result at once, so renaming an action in the window breaks
    // its tests here.
    QAction* action(const char* name) {
        return m_window.findChild<QAction*>(QString::fromLatin1(name));
    }
    // Takes the 1-based row of the table and hands the model row - 1. The column is looked up by
    // name on each call, so the index stays right after columns have moved.
    QModelIndex index(const char* column, int row) {
        return view().model()->index(row - 1, games().ColumnIndex(column));
    }
    // The point is in viewport coordinates, so clicks that use it must be sent to
    // view().viewport() and not to the view itself.
    QPoint centre(int row) { return view().visualRect(index("Game name", row)).center(); }
    // Collects 1-based rows in ascending order, whatever order they were marked in, so results
    // compare directly with a sorted literal list.
    std::vector<int> marked() {
        std::vector<int> rows;
        for (int row = 1; row <= games().RecordCount(); ++row)
            if (games().IsMarked(row))
                rows.push_back(row);
        return rows;
    }
    // Reads through the model's display data instead of the table's cells, so a sort or a deletion
    // has to reach what the view shows.
    std::vector<QString> names() {
        std::vector<QString> names;
        for (int row = 1; row <= games().RecordCount(); ++row)
            names.push_back(index("Game name", row).data().toString());
        return names;
    }
    // A key event as the keyboard sends it: no extra modifier key presses.
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event lives on the stack, which suits sendEvent: it delivers at once and returns
        // after the handling. postEvent would take ownership and needs a heap object.
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(&view(), &event);
    }
    // The release carries the same modifiers as the press, so Shift still counts as held
    // afterwards. To hold a modifier over several clicks, send its own press first and its release
    // last with sendKey.
    void click(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        sendKey(QEvent::KeyPress, key, modifiers);
        sendKey(QEvent::KeyRelease, key, modifiers);
    }
    QString status() { return m_window.findChild<QLabel*>(QStringLiteral("statusText"))->text(); }

    // Declared before the window and therefore destroyed after it.
    ScriptedUserInterface m_ui;
    Tmainform m_window;
};

} // namespace

TEST_F(MainFormLinesTest, MouseMarkingWithCtrlShiftAndPlainClicks) {
    QWidget* viewport = view().viewport();
    view().setCurrentIndex(index("Game name", 2));
    QTest::keyPress(&view(), Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centre(4));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centre(5));
    EXPECT_EQ(marked(), (std::vector<int>{2, 4, 5}))
        << "the anchor line is marked with the clicked ones";
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centre(4));
    EXPECT_EQ(marked(), (std::vector<int>{2, 5})) << "Ctrl-click on a marked line unmarks it";
    QTest::keyRelease(&view(), Qt::Key_Control, Qt::NoModifier);
    // An anchor of -1 means that no marking is under way; releasing the modifier has to bring it
    // back to that.
    EXPECT_EQ(m_window.marking().anchor(), -1);
    EXPECT_EQ(status(), "6 total lines; 2 files marked");

    view().setCurrentIndex(index("Game name", 3));
    QTest::keyPress(&view(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, centre(6));
    QTest::keyRelease(&view(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(marked(), (std::vector<int>{3, 4, 5, 6}));

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre(1));
    EXPECT_TRUE(marked().empty()) << "a plain click unmarks everything";
    EXPECT_EQ(games().Row(), 1);
}

TEST_F(MainFormLinesTest, KeyboardMarkingWithShiftArrowsAndEnd) {
    view().setCurrentIndex(index("Game name", 2));
    sendKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i)
        click(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(games().Row(), 5);
    EXPECT_EQ(marked(), (std::vector<int>{2, 3, 4, 5}));
    click(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(marked(), (std::vector<int>{2, 3, 4, 5, 6}));
    sendKey(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(m_window.marking().anchor(), -1);

    action("SelectNextAction")->trigger();
    EXPECT_EQ(games().Row(), 2) << "the next marked line after the last wraps to the first";
    click(Qt::Key_Up);
    EXPECT_TRUE(marked().empty()) << "a plain cursor move unmarks everything";
    EXPECT_FALSE(action("SelectNextAction")->isEnabled());
}

TEST_F(MainFormLinesTest, AddInsertDeleteAndLock) {
    view().setCurrentIndex(index("Game name", 3));
    // The new line takes the place of the current one: row 3 becomes the empty line, the old row 3
    // moves to 4, and the count goes from 6 to 7. Its ID is 7, one above the highest in use.
    action("InsertLineAction")->trigger();
    EXPECT_EQ(games().RecordCount(), 7);
    EXPECT_EQ(games().Row(), 3);
    EXPECT_EQ(index("ID", 3).data().toString(), "7");
    // Adding reuses the empty inserted line (with the next ID) and goes there.
    action("AddLineAction")->trigger();
    EXPECT_EQ(games().RecordCount(), 7);
    EXPECT_EQ(games().Row(), 3);
    EXPECT_EQ(index("ID", 3).data().toString(), "8");
    // A name makes the inserted line non-empty, so the next add can no longer reuse it and has to
    // append row 8.
    games().setCell(games().ColumnIndex("Game name"), 3, "Cookie");
    action("AddLineAction")->trigger();
    EXPECT_EQ(games().RecordCount(), 8);
    EXPECT_EQ(games().Row(), 8);

    // These are IDs, not rows: Batman, Atic Atac and Cookie. After the insertion Atic Atac stands
    // in row 5, so deleting by row number would take the wrong games.
    games().setMarkedIds("2|4|8");
    // The first delete is answered with No and must leave all 8 lines; the second gets Yes and
    // removes three, leaving 5. The marks have to survive the refusal, as they are not set again.
    m_ui.answers = {Answer::No, Answer::Yes};
    action("DeleteLineAction")->trigger();
    EXPECT_EQ(games().RecordCount(), 8);
    action("DeleteLineAction")->trigger();
    EXPECT_EQ(m_ui.questions.back(), "Do you really want to delete all marked lines?");
    EXPECT_EQ(names(),
              (std::vector<QString>{"Jetpac", "Manic Miner", "Head over Heels", "Zzap", ""}));
    EXPECT_EQ(status(), "5 total lines; 0 files marked");
    EXPECT_TRUE(m_window.isWindowModified());

    view().setCurrentIndex(index("Game name", 2));
    EXPECT_FALSE(action("LockAction")->isChecked());
    action("LockAction")->trigger();
    // The column is painted as icons, so the letters are read through the role that returns the
    // cell's raw text.
    EXPECT_EQ(index("Flags", 2).data(DatabaseGridModel::RawTextRole).toString(), "IL");
    EXPECT_TRUE(action("LockAction")->isChecked());
    view().setCurrentIndex(index("Game name", 1));
    EXPECT_FALSE(action("LockAction")->isChecked()) << "the check follows the current line";
}

TEST_F(MainFormLinesTest, SearchRowSearchesWithAndWithoutWildcards) {
    SearchRow& search = m_window.DetectionSearchGrid();
    // The search row is addressed with the table's column numbers all through these tests, which
    // works as long as both have the same columns.
    ASSERT_EQ(search.columnCount(), games().ColCount());
    search.setValue(games().ColumnIndex("Year"), QStringLiteral("198?"));
    action("SearchAction")->trigger();
    EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(games().Row(), 1);

    action("WildcardSearchAction")->trigger(); // off: whole values
    // With wildcards off, 198? is compared as it stands and no year equals it. The empty result
    // also shows that a search without hits drops the marks of the one before.
    action("SearchAction")->trigger();
    EXPECT_TRUE(marked().empty());

    // Ctrl+F goes to the search row; Enter there searches.
    action("WildcardSearchAction")->trigger();
    search.clear();
    view().setCurrentIndex(index("Game name", 6));
    QTest::keyClick(&m_window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(search.hasFocus() || search.isAncestorOf(QApplication::focusWidget()));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Each of the six names contains a small a, so all lines are hit.
    QTest::keyClicks(editor, QStringLiteral("*a*"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor closes through the event queue
    EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(games().Row(), 1);
    EXPECT_TRUE(view().hasFocus());

    // The and method needs every value.
    search.setValue(games().ColumnIndex("Year"), QStringLiteral("1983"));
    action("AndOrAction")->trigger();
    action("SearchAction")->trigger();
    EXPECT_EQ(marked(), (std::vector<int>{1, 3, 4}));
}

TEST_F(MainFormLinesTest, SearchRowStaysAlignedWithTheTable) {
    SearchRow& search = m_window.DetectionSearchGrid();
    const int year = games().ColumnIndex("Year");
    view().horizontalHeader()->resizeSection(year, 230);
    EXPECT_EQ(search.columnWidth(year), 230);
    for (int col = 0; col < games().ColCount(); ++col)
        EXPECT_EQ(search.columnWidth(col), view().columnWidth(col)) << col;

    // A scroll bar clamps setValue to its range, so 4 can stick just when the columns together are
    // wider than the viewport; the widened Year column helps with that. Each bar is then moved
    // once to check that the other follows in both directions.
    view().horizontalScrollBar()->setValue(4);
    EXPECT_EQ(search.horizontalScrollBar()->value(), 4);
    search.horizontalScrollBar()->setValue(2);
    EXPECT_EQ(view().horizontalScrollBar()->value(), 2);
    QApplication::processEvents();
    // Equal scroll values do not prove that the cells line up, so the drawn x position of the
    // column under pixel 5 is compared in both views, and the viewport widths after that.
    const int shown = view().horizontalHeader()->logicalIndexAt(5);
    EXPECT_EQ(view().columnViewportPosition(shown), search.columnViewportPosition(shown));
    EXPECT_EQ(view().viewport()->width(), search.viewport()->width());

    // A moved column moves in the search row too.
    const QString value = QStringLiteral("Jet*");
    search.setValue(games().ColumnIndex("Game name"), value);
    // moveSection works on visual positions. The table's own column order follows the header, so
    // the name column's index becomes 0 and everything after this must look it up again.
    view().horizontalHeader()->moveSection(games().ColumnIndex("Game name"), 0);
    EXPECT_EQ(games().ColumnIndex("Game name"), 0);
    EXPECT_EQ(search.columnWidth(0), view().columnWidth(0));
}

TEST_F(MainFormLinesTest, HeaderClicksSortStablyBothWays) {
    QHeaderView* header = view().horizontalHeader();
    const int year = games().ColumnIndex("Year");
    // Five pixels into the section keeps the click away from the border, where a press would start
    // resizing the column instead of sorting.
    const QPoint at(header->sectionViewportPosition(year) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(names(), (std::vector<QString>{"Jetpac", "Manic Miner", "Atic Atac", "Batman",
                                             "Head over Heels", "Zzap"}));
    EXPECT_EQ(header->sortIndicatorSection(), year);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(year) + 5, header->height() / 2));
    // Jetpac, Manic Miner and Atic Atac share 1983 and keep that order in both directions. Turning
    // the ascending list round would give Atic Atac, Manic Miner, Jetpac instead.
    EXPECT_EQ(names(), (std::vector<QString>{"Zzap", "Head over Heels", "Batman", "Jetpac",
                                             "Manic Miner", "Atic Atac"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // "Sort database" still sorts ascending by the current column.
    view().setCurrentIndex(index("Year", 1));
    action("DatabaseSortAction")->trigger();
    EXPECT_EQ(names(), (std::vector<QString>{"Jetpac", "Manic Miner", "Atic Atac", "Batman",
                                             "Head over Heels", "Zzap"}));
}

TEST_F(MainFormLinesTest, CodedColumnDialogsWriteTheirCells) {
    const int flags = games().ColumnIndex("Flags");
    games().setCell(flags, 2, "ILN");
    // editCodedCell does not return until its dialog closes, so the steps inside the dialog are
    // queued beforehand. The zero timer fires in the dialog's own event loop; started after the
    // call, it would never get its turn.
    QTimer::singleShot(0, &m_window, [this] {
        Tflagsform& form = m_window.flagsForm();
        EXPECT_EQ(form.windowTitle(), "Flags selection...");
        // The ticks follow the list's order and not the cell's: I, L and N tick items 3, 1 and 0.
        EXPECT_EQ(form.ticks(), (std::vector<bool>{true, true, false, true, false}));
        form.items().item(2)->setCheckState(Qt::Checked); // "Validated file (found)"
        EXPECT_EQ(form.items().item(3)->checkState(), Qt::Unchecked);
        form.accept();
    });
    m_window.editCodedCell(flags, 2);
    EXPECT_EQ(games().cell(flags, 2), "NLV");

    const int joysticks = games().ColumnIndex("Joysticks");
    games().setCell(joysticks, 3, "2K");
    QTimer::singleShot(0, &m_window, [this] { m_window.joystickForm().accept(); });
    m_window.editCodedCell(joysticks, 3);
    EXPECT_EQ(games().cell(joysticks, 3), "K2");
    EXPECT_EQ(games().cell(flags, 3), "IL") << "a hand-made entry locks the line";

    games().AddColumn("Coded problems", "Number");
    const int problems = games().ColumnIndex("Coded problems");
    // Each item stands for one bit: 5 is binary 101, so items 0 and 2 are ticked. All 31 items
    // together give 2^31 - 1 = 2147483647, the largest signed 32-bit number.
    games().setCell(problems, 5, "5");
    QTimer::singleShot(0, &m_window, [this] {
        Tproblemform& form = m_window.problemForm();
        EXPECT_EQ(form.items().count(), 31);
        EXPECT_EQ(form.items().item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(form.items().item(2)->checkState(), Qt::Checked);
        for (int i = 0; i < form.items().count(); ++i)
            form.items().item(i)->setCheckState(Qt::Checked);
        form.accept();
    });
    m_window.editCodedCell(problems, 5);
    EXPECT_EQ(games().cell(problems, 5), "2147483647");

    QTimer::singleShot(0, &m_window, [this] { m_window.problemForm().reject(); });
    m_window.editCodedCell(problems, 1);
    EXPECT_EQ(games().cell(problems, 1), "") << "Cancel leaves the cell alone";
}

TEST_F(MainFormLinesTest, FlagsAndJoysticksArePaintedAsIcons) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(flagIcon(i).size(), QSize(16, 16)) << i;
        EXPECT_EQ(joystickIcon(i).size(), QSize(16, 16)) << i;
    }
    const int joysticks = games().ColumnIndex("Joysticks");
    view().setColumnWidth(joysticks, 120);
    // The picture is grabbed from the viewport, so the cell has to be scrolled into it and painted
    // before the pixels are read.
    view().scrollTo(index("Joysticks", 4));
    QApplication::processEvents();
    const QImage shot = view().viewport()->grab().toImage();
    const QRect cell = view().visualRect(index("Joysticks", 4));
    // "KXR": two framed icons, each frame 18 pixels wide, 20 apart; the X is skipped.
    auto black = [&](int dx) {
        return shot.pixelColor(cell.left() + dx, cell.top() + 2) == QColor(Qt::black);
    };
    // Offset 2 from the top and the left lies on the first frame, 2 + 20 = 22 on the second. At 42
    // a third frame would begin if the unknown letter took up a place of its own.
    EXPECT_TRUE(black(2));
    EXPECT_TRUE(black(22));
    EXPECT_FALSE(black(42));
    EXPECT_EQ(view().OwnerDrawnToolTip(games().ColumnIndex("Flags"), 1), "Validated file (found)");
    EXPECT_EQ(view().OwnerDrawnToolTip(joysticks, 4), "Kempston Joystick\nRedefine Joystick");
}

TEST_F(MainFormLinesTest, MarkUsedFoldersShowMarkedOnlyAndPages) {
    TDatabaseGrid& folders = m_window.catalogue().DirectoriesTable();
    folders.setCell(1, 1, "/zx/a/");
    folders.AddRecordByColumns("ID|Directory", "2|/zx/b/");
    folders.AddRecordByColumns("ID|Directory", "3|/zx/c/");
    // A game's Directory cell holds the ID of a folder and not its path, so this 3 points at
    // /zx/c/, and marking the used folders must pick that line alone.
    games().setCell(games().ColumnIndex("Directory"), 1, "3");
    EXPECT_FALSE(action("MarkUsageAction")->isEnabled());
    QTest::keyClick(&view(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(&m_window.ActiveTable(), &m_window.DirectoriesTable());
    EXPECT_TRUE(action("MarkUsageAction")->isEnabled());
    action("MarkUsageAction")->trigger();
    EXPECT_EQ(folders.MarkedIds(), "3");
    EXPECT_EQ(status(), "3 total lines; 1 directories marked");

    action("ShowMarkedOnlyAction")->trigger();
    // isRowHidden counts from 0: row 0 is folder 1, which is unmarked, and row 2 is folder 3, the
    // marked one.
    EXPECT_TRUE(m_window.DirectoriesTable().isRowHidden(0));
    EXPECT_FALSE(m_window.DirectoriesTable().isRowHidden(2));
    EXPECT_EQ(folders.RecordCount(), 3) << "hiding changes nothing in the table";
    view().setCurrentIndex(index("ID", 1));
    // Puts the cursor in the Directory column, which the sort uses. The paths are already in
    // order, so the rows keep their places and the same two can be checked again for the filter.
    m_window.DirectoriesTable().setCurrentIndex(m_window.DirectoriesTable().model()->index(0, 1));
    action("DatabaseSortAction")->trigger(); // a sort resets the view; the filter stays
    EXPECT_EQ(folders.cell(1, 1), "/zx/a/");
    EXPECT_TRUE(m_window.DirectoriesTable().isRowHidden(0));
    EXPECT_FALSE(m_window.DirectoriesTable().isRowHidden(2));
    action("ShowMarkedOnlyAction")->trigger();
    EXPECT_FALSE(m_window.DirectoriesTable().isRowHidden(0));
    QTest::keyClick(&m_window.DirectoriesTable(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(&m_window.ActiveTable(), &m_window.DetectionTable());

    ASSERT_NE(m_window.lineMenu(), nullptr);
    QStringList names;
    // Inside this loop the name action is the menu entry and hides the fixture's helper of the
    // same name.
    for (QAction* action : m_window.lineMenu()->actions())
        names << action->objectName();
    for (const char* name : {"AddLineAction", "InsertLineAction", "DeleteLineAction", "LockAction",
                             "ToggleMarkAction", "RunGameAction", "LoadGameAction"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
}

// ---- The progress window ----------------------------------------------------

TEST(ProgressbarForm, PercentageStopAndRestoredWindows) {
    QWidget main;
    main.setWindowTitle(QStringLiteral("Shelvio"));
    main.show();
    QWidget other;
    other.show();
    // Disabled before the operation starts, so a Finish that simply enabled every window would be
    // caught at the end.
    QWidget disabledBefore;
    disabledBefore.setEnabled(false);
    disabledBefore.show();
    QApplication::setApplicationDisplayName(QStringLiteral("Shelvio"));
    // The form is a child of main but lives on the stack. It is declared after its parent and so
    // destroyed first, which takes it off the parent's child list before the parent deletes its
    // children.
    TProgressbarForm form(&main);

    struct Case {
        int maximum, position, percent;
    };
    // 50 of 200 is 25 percent; 2 of 3 is 66.67 and is cut to 66, not rounded up. A maximum of 0
    // must not lead to a division and counts as finished, 100 percent.
    for (const Case c : {Case{200, 50, 25}, Case{0, 1, 100}, Case{3, 2, 66}}) {
        form.Start(c.maximum, "Importing ...", false);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowTitle(), "Importing ...");
        form.SetPosition(c.position);
        const QString title = QStringLiteral("Shelvio (%1 %)").arg(c.percent);
        EXPECT_EQ(QApplication::applicationDisplayName(), title);
        EXPECT_EQ(main.windowTitle(), title);
        EXPECT_TRUE(main.isEnabled()) << "a non-stoppable operation disables nothing";
        EXPECT_FALSE(form.stopButton().isEnabled());
        // Finish has to restore both the caption and the display name, as the next round compares
        // against the plain name again.
        form.Finish();
        EXPECT_EQ(main.windowTitle(), "Shelvio");
        EXPECT_EQ(QApplication::applicationDisplayName(), "Shelvio");
        EXPECT_FALSE(form.isVisible());
    }

    // A stoppable operation keeps the event loop running, so the other windows are disabled to
    // keep the user out of them, while the form itself must stay enabled for its button to work.
    form.Start(10, "Merging ...", true);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.stopButton().isEnabled());
    EXPECT_FALSE(form.Stopped());
    form.SetPosition(3);
    EXPECT_EQ(form.bar().value(), 3);
    QTest::mouseClick(&form.stopButton(), Qt::LeftButton);
    EXPECT_TRUE(form.Stopped());
    form.Finish();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(other.isEnabled());
    EXPECT_FALSE(disabledBefore.isEnabled()) << "each window gets its own former state back";
    EXPECT_TRUE(form.Stopped()) << "the flag stays until the next start";
    form.Start(1, "Again", true);
    EXPECT_FALSE(form.Stopped());
    form.close();
    EXPECT_TRUE(form.Stopped()) << "closing the window stops too";
    form.Finish();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(MainFormLinesTest, EveryLineCommandAndDialogHasItsHelpTopic) {
    struct Topic {
        const QObject* object;
        int context;
        const char* phrase;
    };
    const Topic topics[] = {
        {action("AddLineAction"), 11, "Add new line"},
        {action("SearchAction"), 11, "search row"},
        {action("MarkUsageAction"), 11, "Mark used entries"},
        {&m_window.flagsForm(), 4050, "Validated file"},
        {&m_window.joystickForm(), 4060, "Kempston Joystick"},
        {&m_window.problemForm(), 4070, "one bit"},
    };
    for (const Topic& topic : topics) {
        // Catches an action name that no longer exists, which the lookup returns as null, before
        // the pointer is used.
        ASSERT_NE(topic.object, nullptr);
        EXPECT_EQ(helpContext(topic.object), topic.context) << topic.phrase;
        QFile file(QStringLiteral(":/help/%1.html").arg(topic.context));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << topic.context;
        // The number alone could lead to the wrong page, so a phrase that belongs to the command
        // is looked for in the page's text as well.
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QString::fromLatin1(topic.phrase)))
            << topic.phrase;
    }
}

TEST_F(MainFormLinesTest, CellButtonOpensTheCodedDialogAndCutOffCellsShowTheirText) {
    const int flags = games().ColumnIndex("Flags");
    view().setCurrentIndex(index("Flags", 6));
    ASSERT_TRUE(view().cellButton().isVisible());
    // Queued before the click, since the click on the cell button opens the modal dialog and does
    // not return until it is closed.
    QTimer::singleShot(0, &m_window, [this] {
        m_window.flagsForm().items().item(1)->setCheckState(Qt::Checked); // "Locked line"
        m_window.flagsForm().accept();
    });
    QTest::mouseClick(&view().cellButton(), Qt::LeftButton);
    EXPECT_EQ(games().cell(flags, 6), "L");
    EXPECT_TRUE(action("LockAction")->isChecked());

    // A tooltip shows the whole text of a cell that is cut off, and none for one that fits.
    const int name = games().ColumnIndex("Game name");
    view().setColumnWidth(name, 30);
    const QRect cut = view().visualRect(index("Game name", 5));
    // The event is built by hand, with the position in viewport and in screen coordinates, so the
    // test need not hover and wait for the tooltip delay.
    QHelpEvent shortCell(QEvent::ToolTip, cut.center(),
                         view().viewport()->mapToGlobal(cut.center()));
    QApplication::sendEvent(view().viewport(), &shortCell);
    EXPECT_EQ(QToolTip::text(), "Head over Heels");
    view().setColumnWidth(name, 300);
    QToolTip::hideText();
    QApplication::processEvents();
    // The rectangle is taken again because the new column width has moved the cell's centre.
    const QRect fits = view().visualRect(index("Game name", 6));
    QHelpEvent longCell(QEvent::ToolTip, fits.center(),
                        view().viewport()->mapToGlobal(fits.center()));
    QApplication::sendEvent(view().viewport(), &longCell);
    // QToolTip hides with a short delay and may still report the earlier text, so the check is
    // that this cell's own text did not appear, not that the text is empty.
    EXPECT_NE(QToolTip::text(), "Zzap") << "a cell that fits shows no tooltip";
}
