/*
 * Feeds a LineMarking object key and mouse events by hand and checks which lines of a games table
 * end up marked. The tests play the table's part themselves: SelectCell puts the cursor where the
 * table would have moved it, then the event goes in. KeyDown with Shift or Ctrl takes the current
 * row as the anchor, later clicks and key releases work from that anchor, and the release of the
 * modifier drops it. Order therefore matters in each test.
 */
#include "catalogue/linemarking.h"
#include "linetesttables.h"

#include <gtest/gtest.h>

namespace {

class LineMarkingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillGames(m_games, {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}});
    }
    Catalogue m_catalogue;
    // A reference into m_catalogue, so it must stay declared after it: members are initialised in
    // declaration order.
    TDatabaseGrid& m_games = m_catalogue.DetectionTable();
    LineMarking m_marking;
};

} // namespace

TEST_F(LineMarkingTest, CtrlClickTogglesAndKeepsTheAnchorMarked) {
    m_games.SelectCell(0, 2);
    m_marking.KeyDown(m_games, MarkKey::Control, false, true);
    EXPECT_EQ(m_marking.anchor(), 2);
    m_marking.mousePress(m_games, 4, false, true);
    EXPECT_EQ(marked(m_games), (std::vector<int>{2, 4}));
    m_marking.mousePress(m_games, 4, false, true); // a marked line: unmarked; the anchor stays
    EXPECT_EQ(marked(m_games), (std::vector<int>{2}));
    m_marking.mousePress(m_games, 2, false, true); // the anchor's own line is marked again
    EXPECT_EQ(marked(m_games), (std::vector<int>{2}));
    m_marking.mouseRelease(m_games); // no plain click: the marks stay
    EXPECT_EQ(marked(m_games), (std::vector<int>{2}));
    m_marking.keyUp(m_games, MarkKey::Control, false, false);
    EXPECT_EQ(m_marking.anchor(), -1);
}

TEST_F(LineMarkingTest, ShiftClickMarksFromTheAnchorAndAPlainClickUnmarks) {
    // This mark lies outside the range 2 to 5, so its absence after the Shift click shows that the
    // range replaces older marks.
    m_games.MarkRecord(6);
    m_games.SelectCell(0, 5);
    m_marking.KeyDown(m_games, MarkKey::Shift, true, false);
    m_marking.mousePress(m_games, 2, true, false);
    EXPECT_EQ(marked(m_games), (std::vector<int>{2, 3, 4, 5}));
    m_marking.mousePress(m_games, 0, true, false); // not a record: nothing happens
    EXPECT_EQ(marked(m_games), (std::vector<int>{2, 3, 4, 5}));
    m_marking.keyUp(m_games, MarkKey::Shift, false, false);

    m_marking.mousePress(m_games, 3, true, false); // Shift without an anchor: nothing
    EXPECT_EQ(marked(m_games), (std::vector<int>{2, 3, 4, 5}));
    // The press alone leaves the four marks in place; they go only with mouseRelease, so a plain
    // click needs both calls.
    m_marking.mousePress(m_games, 3, false, false);
    EXPECT_EQ(marked(m_games).size(), 4u) << "a plain click unmarks on release";
    m_marking.mouseRelease(m_games);
    EXPECT_TRUE(marked(m_games).empty());
}

struct KeyCase {
    const char* name;
    MarkKey key;
    bool shift, control;
    int anchorRow; // 0: no anchor set
    int currentRow;
    std::vector<int> marked; // after the key went up (line 6 marked before)
    bool movingCursorAction;
};

class LineMarkingKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LineMarkingKeyTest, KeyUpMarksOrUnmarks) {
    const KeyCase& c = GetParam();
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}});
    games.MarkRecord(6);
    LineMarking marking;
    // The anchor must be set before the cursor moves, because KeyDown reads the current row. For
    // the first case that is row 2, after which the cursor goes to row 5 and the release marks 2
    // to 5.
    if (c.anchorRow > 0) {
        games.SelectCell(0, c.anchorRow);
        marking.KeyDown(games, c.shift ? MarkKey::Shift : MarkKey::Control, c.shift, c.control);
    }
    games.SelectCell(0, c.currentRow); // the table moved its cursor
    EXPECT_EQ(marking.keyUp(games, c.key, c.shift, c.control), c.movingCursorAction);
    EXPECT_EQ(marked(games), c.marked);
}

INSTANTIATE_TEST_SUITE_P(
    LineMarking, LineMarkingKeyTest,
    ::testing::Values(
        KeyCase{
            "ShiftDownFromLineTwoToFive", MarkKey::Down, true, false, 2, 5, {2, 3, 4, 5}, false},
        KeyCase{
            "ShiftUpWithoutAnchorFromLineOne", MarkKey::Up, true, false, 0, 3, {1, 2, 3}, false},
        KeyCase{"ShiftEndMarksToTheLast", MarkKey::End, true, false, 3, 6, {3, 4, 5, 6}, false},
        KeyCase{"ShiftHomeMarksToTheFirst", MarkKey::Home, true, false, 3, 1, {1, 2, 3}, false},
        KeyCase{"ShiftPageDown", MarkKey::PageDown, true, false, 1, 4, {1, 2, 3, 4}, false},
        KeyCase{"PlainDownUnmarksAndMovesTheCursor", MarkKey::Down, false, false, 0, 3, {}, true},
        KeyCase{"CtrlDownUnmarksWithoutTheAction", MarkKey::Down, false, true, 2, 3, {}, false},
        KeyCase{"CtrlEndUnmarks", MarkKey::End, false, true, 2, 6, {}, false},
        KeyCase{"PlainHomeKeepsTheMarks", MarkKey::Home, false, false, 0, 1, {6}, true},
        KeyCase{"OtherKeysDoNothing", MarkKey::Other, false, false, 0, 2, {6}, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(LineMarkingTest, LineKeysRunOnlyWithoutShiftOrCtrl) {
    EXPECT_TRUE(m_marking.KeyDown(m_games, MarkKey::Other, false, false));
    EXPECT_FALSE(m_marking.KeyDown(m_games, MarkKey::Other, true, false));
    EXPECT_FALSE(m_marking.KeyDown(m_games, MarkKey::Other, false, true));
    // The anchor is set once and kept until Shift or Ctrl go up.
    m_games.SelectCell(0, 3);
    m_marking.KeyDown(m_games, MarkKey::Shift, true, false);
    m_games.SelectCell(0, 5);
    // Ctrl joins a held Shift while the cursor is on row 5; the anchor stays on 3, where Shift
    // went down.
    m_marking.KeyDown(m_games, MarkKey::Control, true, true);
    EXPECT_EQ(m_marking.anchor(), 3);
}
