#include "archivetools.h"
#include "catalogue/catalogue.h"
#include "catalogue/lineoperations.h"
#include "engine/fieldlist.h"
#include "linetesttables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LineOperations, LinkDirectoryFindsOrAddsTheFolder) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    folders.setCell(1, 1, "/zx/ultimate/"); // the start line, ID 1

    // The same folder with or without its trailing "/" is the same line.
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/zx/ultimate", "Directory", folders), "1");
    EXPECT_EQ(folders.RecordCount(), 1);
    // The link cell holds the folder's ID, not its path; the path is seen through displayText.
    EXPECT_EQ(games.cell(games.ColumnIndex("Directory"), 1), "1");

    // Another letter case is another folder here.
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/zx/Ultimate/", "Directory", folders), "2");
    EXPECT_EQ(folders.RecordCount(), 2);
    EXPECT_EQ(folders.cell(1, 2), "/zx/Ultimate") << "a new folders line has no trailing /";
    EXPECT_EQ(games.displayText(games.ColumnIndex("Directory"), 1), "/zx/Ultimate");

    // A line empty apart from its ID is reused, with the next free ID.
    folders.AddRecordByColumns("ID", "7", 0);
    // Two folders and the bare line make three lines, so the count stays at 3. The highest ID is
    // 7, which makes the new one 8.
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/zx/ocean/", "Directory", folders), "8");
    EXPECT_EQ(folders.RecordCount(), 3);

    // A folders table without an ID column has nothing to link to: the result is empty, and the
    // link "8" left in the games cell by the step before is cleared too.
    TDatabaseGrid noIds;
    noIds.setDatabaseColumns("Directory");
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/x/", "Directory", noIds), "");
    EXPECT_EQ(games.cell(games.ColumnIndex("Directory"), 1), "");
}

// The reused line is neither the first nor the last, so code that took the last line for the new
// one would overwrite "/c/" here.
TEST(LineOperations, LinkDirectoryWritesIntoAReusedLineInTheMiddle) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    folders.setCell(1, 1, "/a/");
    folders.AddRecordByColumns("ID|Directory", "2|/b/");
    folders.AddRecordByColumns("ID|Directory", "3|/c/");
    folders.setCell(1, 2, ""); // line 2 is empty apart from its ID now

    const std::string id = LinkDirectory(games, "Directory", 1, "/new/", "Directory", folders);
    EXPECT_EQ(folders.RecordCount(), 3);
    EXPECT_EQ(folders.cell(1, 2), "/new");
    EXPECT_EQ(folders.cell(1, 3), "/c/") << "the last folder must keep its path";
    EXPECT_EQ(games.displayText(games.ColumnIndex("Directory"), 1), "/new");
    // The returned ID must be the one on the reused line, since the games cell finds its path
    // through it.
    EXPECT_EQ(id, folders.cell(0, 2));
}

TEST(LineOperations, LockAndAddLine) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    const int flags = games.ColumnIndex("Flags");
    games.setCell(flags, 1, "VN");
    SetLock(games, 1, true);
    // The lock is the letter L, put between the V and the N already there, and taking it out gives
    // back "VN". Other flags have to survive both steps.
    EXPECT_EQ(games.cell(flags, 1), "VLN");
    EXPECT_TRUE(IsLocked(games, 1));
    SetLock(games, 1, false);
    EXPECT_EQ(games.cell(flags, 1), "VN");
    EXPECT_FALSE(IsLocked(games, 1));

    EXPECT_EQ(AddLine(games), 2); // the last line is not empty
    EXPECT_EQ(games.cell(0, 2), "2");
    EXPECT_EQ(AddLine(games), 2); // now it is: it is selected, nothing added
    EXPECT_EQ(games.RecordCount(), 2);
}

TEST(LineOperations, LockWithoutFlagsColumnDoesNothing) {
    TDatabaseGrid table;
    table.setDatabaseColumns("ID|Game name");
    table.setPrimaryKeyColumn("ID");
    table.setCell(1, 1, "Jetpac");
    // Cleared after the setup, so that a change seen at the end could come only from SetLock.
    table.setHasChanged(false);
    SetLock(table, 1, true);
    EXPECT_FALSE(IsLocked(table, 1));
    EXPECT_FALSE(table.HasChanged());
}

TEST(LineOperations, InsertGoesBeforeTheCurrentRowWithTheNextId) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}});
    // The highest ID is now on neither the last row nor the current one. The next ID must be 9 + 1
    // = 10; counting from the last row or from the number of lines would give 6.
    games.setCell(0, 4, "9"); // IDs 1 2 3 9 5
    games.SelectCell(0, 3);
    EXPECT_EQ(InsertLine(games), 3);
    EXPECT_EQ(games.RecordCount(), 6);
    EXPECT_EQ(games.cell(0, 3), "10");
    // The new line takes row 3 and pushes C to row 4; its name is empty and its ID is the only
    // cell checked as filled.
    EXPECT_EQ(names(games), (std::vector<std::string>{"A", "B", "", "C", "D", "E"}));
    EXPECT_EQ(games.Row(), 3);
}

// One run of DeleteLines: the rows marked and the current row before it, the answer given, the
// exact question expected, and the names left in table order.
struct DeleteCase {
    const char* name;
    std::vector<int> marked;
    int current;
    Answer answer;
    const char* question;
    std::vector<std::string> left;
};

class DeleteLinesTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteLinesTest, DeletesWhatItAsksAbout) {
    const DeleteCase& c = GetParam();
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}});
    // With marks present, the current row plays no part in what is deleted: ThreeMarked has the
    // cursor on row 2, and B on that row stays.
    for (const int row : c.marked)
        games.MarkRecord(row);
    games.SelectCell(0, c.current);
    ScriptedUserInterface ui(c.answer);

    EXPECT_EQ(DeleteLines(games, ui), c.answer == Answer::Yes);
    // An ASSERT, because the next line reads the first question and must not run on an empty list.
    // It also demands one question for the whole set, not one for each line.
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], c.question);
    EXPECT_EQ(names(games), c.left);
    if (c.answer == Answer::Yes) {
        EXPECT_EQ(games.markedCount(), 0);
        EXPECT_TRUE(marked(games).empty());
    } else {
        // No and Cancel both have to leave the marks as they were, so that the user can go on with
        // the same selection.
        EXPECT_EQ(marked(games), c.marked);
    }
}

// AdjacentMarked catches row numbers that shift during the deletion: removing rows 2, 3, 4 in that
// order without adjusting them would take B, then D, and leave A, C, E instead of A, E. When all
// five lines go, one line with an empty name remains, so the table still has a row 1.
INSTANTIATE_TEST_SUITE_P(
    LineOperations, DeleteLinesTest,
    ::testing::Values(DeleteCase{"CurrentRow",
                                 {},
                                 2,
                                 Answer::Yes,
                                 "Do you really want to delete the current row?",
                                 {"A", "C", "D", "E"}},
                      DeleteCase{"ThreeMarked",
                                 {1, 3, 5},
                                 2,
                                 Answer::Yes,
                                 "Do you really want to delete all marked lines?",
                                 {"B", "D"}},
                      DeleteCase{"AdjacentMarked",
                                 {2, 3, 4},
                                 1,
                                 Answer::Yes,
                                 "Do you really want to delete all marked lines?",
                                 {"A", "E"}},
                      DeleteCase{"AllMarkedLeavesOneEmptyLine",
                                 {1, 2, 3, 4, 5},
                                 1,
                                 Answer::Yes,
                                 "Do you really want to delete all marked lines?",
                                 {""}},
                      DeleteCase{"NoKeepsEverything",
                                 {2},
                                 1,
                                 Answer::No,
                                 "Do you really want to delete all marked lines?",
                                 {"A", "B", "C", "D", "E"}},
                      DeleteCase{"CancelKeepsEverything",
                                 {},
                                 1,
                                 Answer::Cancel,
                                 "Do you really want to delete the current row?",
                                 {"A", "B", "C", "D", "E"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST(LineOperations, DeletedLinesTakeTheirMarksAndKeysWithThem) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}});
    // Marks are held by ID, joined with "|", and may name an ID that no line has. Deleting row 2
    // takes away mark "2" only; "77" stays.
    games.setMarkedIds("2|77"); // 77 is no line of the table
    games.deleteRecords({2});
    EXPECT_EQ(games.MarkedIds(), "77");
    // The key index follows the shift: ID 3 is now on row 2.
    EXPECT_EQ(games.findRecordByKey("3"), 2);
    // 0 means that no line has the key, which cannot be mistaken for a row because rows start at
    // 1.
    EXPECT_EQ(games.findRecordByKey("2"), 0);
    EXPECT_TRUE(games.HasChanged());
}

// The two ends of a range, in either order and possibly outside the table, with the rows that must
// be marked afterwards.
struct RangeCase {
    const char* name;
    int from, to;
    std::vector<int> marked;
};

class MarkRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(MarkRangeTest, MarksExactlyTheRange) {
    const RangeCase& c = GetParam();
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}});
    games.MarkRecord(6); // outside every range below but the last: unmarked by it
    MarkRange(games, c.from, c.to);
    EXPECT_EQ(marked(games), c.marked);
    // The table's own count must agree with the rows found by asking each line, or a mark was left
    // behind or counted twice.
    EXPECT_EQ(games.markedCount(), static_cast<int>(c.marked.size()));
}

// The ends may come in either order, so 5 to 2 marks the same lines as 2 to 5. Ends outside the
// table are pulled in: -4 to 99 becomes 1 to 6.
INSTANTIATE_TEST_SUITE_P(
    LineOperations, MarkRangeTest,
    ::testing::Values(RangeCase{"Forward", 2, 5, {2, 3, 4, 5}},
                      RangeCase{"Backward", 5, 2, {2, 3, 4, 5}}, RangeCase{"OneLine", 3, 3, {3}},
                      RangeCase{"ClampedIntoTheTable", -4, 99, {1, 2, 3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(LineOperations, ToggleAndSetAllMarks) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}});
    games.SelectCell(0, 2);
    // ToggleMark works on the current row, which is why the cursor is put on row 2 first.
    ToggleMark(games);
    EXPECT_EQ(marked(games), (std::vector<int>{2}));
    ToggleMark(games);
    EXPECT_TRUE(marked(games).empty());
    SetAllMarks(games, true);
    EXPECT_EQ(marked(games), (std::vector<int>{1, 2, 3}));
    // The noun for the marked lines comes from the caller; the total counts every line, marked or
    // not.
    EXPECT_EQ(StatusText(games, "files"), "3 total lines; 3 files marked");
    SetAllMarks(games, false);
    EXPECT_EQ(StatusText(games, "files"), "3 total lines; 0 files marked");
}

TEST(LineOperations, MarkReferencedMarksTheFoldersGamesUse) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    for (int id = 1; id <= 5; ++id) {
        if (id > 1)
            folders.AddRecordByColumns("ID", std::to_string(id));
        folders.setCell(1, id, "/zx/" + std::to_string(id) + "/");
    }
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}});
    const int dir = games.ColumnIndex("Directory");
    // Games 1 and 3 share folder 4, so three links lead to two folders. The returned number counts
    // marked folders, not links.
    games.setCell(dir, 1, "4");
    games.setCell(dir, 2, "2");
    games.setCell(dir, 3, "4");
    folders.MarkRecord(1); // an old mark goes

    RecordingProgress progress;
    EXPECT_EQ(MarkReferenced(folders, games, "Directory", progress), 2);
    EXPECT_EQ(marked(folders), (std::vector<int>{2, 4}));
    EXPECT_EQ(progress.last().caption, "Checking referencies ...");
    // The progress runs over the five folders, not the three games.
    EXPECT_EQ(progress.last().maximum, 5);
    EXPECT_EQ(progress.lastPosition(), 5);
    EXPECT_FALSE(progress.last().stoppable);
    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.finishes, 1);

    // Comparison is exact: " 4" is not 4. A missing column marks nothing and
    // shows no progress.
    games.setCell(dir, 1, " 4");
    games.setCell(dir, 3, "");
    // Only game 2 still links to a folder, so folder 2 alone is marked and the mark on folder 4
    // from the first call is gone.
    EXPECT_EQ(MarkReferenced(folders, games, "Directory", progress), 1);
    EXPECT_EQ(MarkReferenced(folders, games, "No such column", progress), 0);
    // The old marks are cleared even when the column is missing: folder 2 was still marked before
    // that call.
    EXPECT_TRUE(marked(folders).empty());
    // Two starts for three calls: the call with the missing column returned before any progress
    // began.
    EXPECT_EQ(progress.starts, 2);
}

TEST(LineOperations, SortingIsStableAndGoesBothWays) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"Zeta", "1984"},
                      {"Alpha", "1983"},
                      {"Beta", "1984"},
                      {"Gamma", "1982"},
                      {"Delta", "1984"}});
    // The column of the current cell is the sort key, so each sort is preceded by a SelectCell on
    // the wanted column.
    games.SelectCell(games.ColumnIndex("Game name"), 1);
    SortByCurrentColumn(games);
    EXPECT_EQ(names(games), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma", "Zeta"}));

    // Equal years keep the name order, however often the year sort runs.
    games.SelectCell(games.ColumnIndex("Year"), 1);
    for (int i = 0; i < 3; ++i) {
        SortByCurrentColumn(games);
        EXPECT_EQ(names(games),
                  (std::vector<std::string>{"Gamma", "Alpha", "Beta", "Delta", "Zeta"}));
    }
    // Descending order is not the ascending list reversed: the years go down, but Beta, Delta,
    // Zeta keep their order among themselves. A plain reversal would give Zeta, Delta, Beta.
    SortByCurrentColumn(games, true);
    EXPECT_EQ(names(games), (std::vector<std::string>{"Beta", "Delta", "Zeta", "Alpha", "Gamma"}));
    // Only the last column sorted by is reported, although the earlier name sort still shows in
    // the order of equal years.
    EXPECT_EQ(games.SortColumns(), "Year");
}

// One search by name and year: an empty value sets no condition, allMustMatch chooses between both
// and either, and wildcard turns on the patterns. The expected rows are in table order.
struct SearchCase {
    const char* name;
    std::string nameValue, yearValue;
    bool allMustMatch, wildcard;
    std::vector<int> marked;
};

class SearchLinesTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchLinesTest, MarksTheMatchingLinesAndSelectsTheFirst) {
    const SearchCase& c = GetParam();
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    fillGames(games, {{"Jetpac", "1983"},
                      {"Manic Jet", "1990"},
                      {"JET SET WILLY", "1984"},
                      {"Pacman", "198?"},
                      {"Atic Atac", "1983"}});
    // The old mark and the cursor on row 5 are there to be replaced: the search starts from no
    // marks and moves the cursor itself.
    games.MarkRecord(2);
    games.SelectCell(0, 5);
    // The search takes one value per table column, found by the column's index, so the list must
    // be as long as the table is wide and its other entries stay empty.
    std::vector<std::string> cells(static_cast<std::size_t>(games.ColCount()));
    cells[static_cast<std::size_t>(games.ColumnIndex("Game name"))] = c.nameValue;
    cells[static_cast<std::size_t>(games.ColumnIndex("Year"))] = c.yearValue;
    searchLines(games, cells, c.allMustMatch, c.wildcard);
    EXPECT_EQ(marked(games), c.marked);
    EXPECT_EQ(games.Row(), c.marked.empty() ? 1 : c.marked.front());
}

INSTANTIATE_TEST_SUITE_P(
    LineOperations, SearchLinesTest,
    ::testing::Values(SearchCase{"WildcardPrefix", "jet*", "", false, true, {1, 3}},
                      SearchCase{
                          "YearPatternMarksTheEighties", "", "198?", false, true, {1, 3, 4, 5}},
                      SearchCase{"WithoutWildcardsTheWholeValue", "", "198?", false, false, {4}},
                      SearchCase{"AndMethodNeedsBoth", "jet*", "1983", true, true, {1}},
                      SearchCase{"OrMethodTakesEither", "jet*", "1983", false, true, {1, 3, 5}},
                      SearchCase{"EmptyRowClearsMarksAndGoesToLineOne", "", "", false, true, {}},
                      SearchCase{"BarsInAValueAreDropped", "Jet|pac", "", false, false, {1}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(LineOperations, SearchValuesJoinCellsWithoutTheirBars) {
    // The bar separates the values, so one inside a value would move all later values to the wrong
    // column. The empty second value keeps its place, hence the two bars in a row.
    EXPECT_EQ(searchValues({"a|b", "", "c"}), "ab||c");
    EXPECT_EQ(searchValues({}), "");
}

namespace {

// A games line linked to folder, with file name and archive cells.
void setGamesLine(Catalogue& catalogue, int row, const std::string& folder,
                  const std::string& fileName, const std::string& archive) {
    TDatabaseGrid& games = catalogue.DetectionTable();
    // This may add a line to the folders table, so tests that compare its size take the count
    // after calling this helper.
    LinkDirectory(games, "Directory", row, folder, "Directory", catalogue.DirectoriesTable());
    games.setCell(games.ColumnIndex("File name"), row, fileName);
    games.setCell(games.ColumnIndex("Archive"), row, archive);
}

std::string gamesCell(Catalogue& catalogue, const char* column, int row) {
    TDatabaseGrid& games = catalogue.DetectionTable();
    // Reads the shown text, so for "Directory" the result is the folder's path and not the ID
    // stored in the cell.
    return std::string(games.displayText(games.ColumnIndex(column), row));
}

} // namespace

TEST(LineOperations, GameFileDialogStartsAtTheArchiveOnlyWhenItExists) {
    QTemporaryDir temp;
    const std::string folder = native(temp.path()) + "/";
    writeFile(temp.filePath(QStringLiteral("games.zip")), "not read here");
    Catalogue catalogue;
    // The archive cell holds the archive's name, a backslash and then a path inside it. Only
    // "games.zip", the part before the backslash, goes into the dialog's file name.
    setGamesLine(catalogue, 1, folder, "jetpac.tap", "games.zip\\tapes");

    OpenDialogSetup setup = gameFileDialogSetup(catalogue.DetectionTable(), 1);
    EXPECT_EQ(setup.fileName, folder + "games.zip");
    EXPECT_FALSE(setup.nameFilters.empty());
    EXPECT_EQ(setup.filterIndex, 1) << "all supported files come first";

    catalogue.DetectionTable().setCell(catalogue.DetectionTable().ColumnIndex("Archive"), 1,
                                       "missing.zip\\");
    setup = gameFileDialogSetup(catalogue.DetectionTable(), 1);
    // The fallback is the line's own file name, given even though no jetpac.tap was created in the
    // folder: only the archive has to exist.
    EXPECT_EQ(setup.fileName, folder + "jetpac.tap");
}

TEST(LineOperations, DetailFileDialogsOfferTheirFormatsInTheLinesFolder) {
    const std::string folder = "/zx/games/";
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    setGamesLine(catalogue, 1, folder, "jetpac.tap", "");
    for (const char* column : {"Inlay card", "Extra screen", "Extra info", "Pokes"})
        games.AddColumn(column, "File");
    const int inlay = games.ColumnIndex("Inlay card");
    // Joins all filters into one text, so that a mask can be looked for without knowing which
    // filter holds it.
    const auto filters = [](const OpenDialogSetup& setup) {
        std::string all;
        for (const std::string& filter : setup.nameFilters)
            all += filter + ";";
        return all;
    };
    struct Case {
        const char* column;
        const char* cell;
        std::string fileName;
        const char* offered; // a mask the filters hold
        const char* chosen;  // a mask of the chosen filter
        const char* notOffered;
    };
    // An empty cell opens the folder itself, a bare name is put behind the folder, and an absolute
    // path is taken as it stands. The cell's extension picks the filter: "inlay.gif" chooses the
    // one with "*.gif", while an empty inlay cell falls to the one with "*.jpg". The last mask
    // belongs to another column's files and must not appear.
    const Case cases[] = {
        {"Inlay card", "", folder, "*.png", "*.jpg", "*.tap"},
        {"Inlay card", "inlay.gif", folder + "inlay.gif", "*.bmp", "*.gif", "*.scr"},
        {"Inlay card", "/pics/jetpac.png", "/pics/jetpac.png", "*.jpg", "*.png", "*.tap"},
        {"Extra screen", "jetpac.scr", folder + "jetpac.scr", "*.scr", "*.scr", "*.png"},
        {"Extra info", "", folder, "*.txt", "*.txt", "*.scr"},
        {"Pokes", "", folder, "*.pok", "*.pok", "*.txt"},
    };
    for (const Case& c : cases) {
        const int col = games.ColumnIndex(c.column);
        games.setCell(col, 1, c.cell);
        OpenDialogSetup setup;
        // An ASSERT, because after a refusal the setup would hold nothing worth checking.
        ASSERT_TRUE(detailFileDialogSetup(games, col, 1, setup)) << c.column;
        const std::string what = std::string(c.column) + " " + c.cell;
        EXPECT_EQ(setup.fileName, c.fileName) << what;
        EXPECT_NE(filters(setup).find(c.offered), std::string::npos) << what << filters(setup);
        EXPECT_EQ(filters(setup).find(c.notOffered), std::string::npos) << what << filters(setup);
        EXPECT_NE(setup.selectedNameFilter.find(c.chosen), std::string::npos)
            << what << ": " << setup.selectedNameFilter;
        EXPECT_NE(filters(setup).find("All files"), std::string::npos) << what;
    }
    OpenDialogSetup setup;
    // "Game name" holds no file, so there is no dialog for it and the call says so by returning
    // false.
    EXPECT_FALSE(detailFileDialogSetup(games, games.ColumnIndex("Game name"), 1, setup));
    EXPECT_GE(inlay, 0);
}

TEST(LineOperations, SetGameFileLinksTheFolderLocksAndFlagsTheLine) {
    QTemporaryDir temp;
    writeFile(temp.filePath(QStringLiteral("tapes/jetpac.tap")), "tape data");
    Catalogue catalogue;
    setGamesLine(catalogue, 1, "/old/", "old.tap", "old.zip\\");
    // Counted after "/old/" was linked, so the one line more at the end is the tapes folder. The
    // old folder's line is not taken over, although this game no longer uses it.
    const int folders = catalogue.DirectoriesTable().RecordCount();

    bool asked = false;
    // Stands in for the user's choice of an archive member and records whether it was called at
    // all.
    const MemberChooser chooser = [&](const std::string&, const StringList&) {
        asked = true;
        return 0;
    };
    ASSERT_TRUE(setGameFile(catalogue.DetectionTable(), catalogue.DirectoriesTable(), 1,
                            native(temp.filePath(QStringLiteral("tapes/jetpac.tap"))), chooser));
    EXPECT_FALSE(asked) << "a tape is no archive";
    EXPECT_EQ(gamesCell(catalogue, "File name", 1), "jetpac.tap");
    // The old archive name has to go with the old file; left in place, the line would still point
    // into old.zip.
    EXPECT_EQ(gamesCell(catalogue, "Archive", 1), "");
    EXPECT_EQ(gamesCell(catalogue, "Directory", 1), native(temp.path()) + "/tapes");
    // The flags cell was empty, so both letters come from this call; L is the lock that SetLock
    // writes.
    EXPECT_EQ(gamesCell(catalogue, "Flags", 1), "VL");
    EXPECT_EQ(catalogue.DirectoriesTable().RecordCount(), folders + 1);
    EXPECT_TRUE(catalogue.DetectionTable().HasChanged());
}

TEST(LineOperations, SetGameFileTakesTheChosenMemberOfARealZip) {
    if (!haveTool(QStringLiteral("zip")))
        GTEST_SKIP() << "the zip tool is not installed";
    QTemporaryDir temp;
    writeFile(temp.filePath(QStringLiteral("tapes/jetpac.tap")), "tape data");
    writeFile(temp.filePath(QStringLiteral("tapes/atic.z80")), "snapshot data");
    ASSERT_EQ(
        runTool(temp.path(), QStringLiteral("zip"),
                {QStringLiteral("-qr"), QStringLiteral("games.zip"), QStringLiteral("tapes")}),
        0);
    const std::string zip = native(temp.filePath(QStringLiteral("games.zip")));

    Catalogue catalogue;
    setGamesLine(catalogue, 1, "/old/", "old.tap", "");
    std::vector<std::string> offered;
    // Each offered line is tab-separated, with the member's name in field 1. The answer is an
    // index counted from 0, so 1 picks the second member, tapes/jetpac.tap.
    const MemberChooser chooseSecond = [&](const std::string& archive, const StringList& lines) {
        EXPECT_EQ(archive, zip);
        for (const std::string& line : lines)
            offered.push_back(GetField(line, 1, '\t'));
        return 1;
    };
    ASSERT_TRUE(setGameFile(catalogue.DetectionTable(), catalogue.DirectoriesTable(), 1, zip,
                            chooseSecond));
    // With -r, zip also stores an entry for the tapes folder itself, which must not be offered.
    // The names come sorted, though jetpac.tap was written first.
    EXPECT_EQ(offered, (std::vector<std::string>{"tapes/atic.z80", "tapes/jetpac.tap"}));
    EXPECT_EQ(gamesCell(catalogue, "File name", 1), "tapes/jetpac.tap");
    // For a file in an archive, the file name keeps its path inside the zip, the archive cell gets
    // the zip's name with a closing backslash, and the directory is the one that holds the zip.
    EXPECT_EQ(gamesCell(catalogue, "Archive", 1), "games.zip\\");
    EXPECT_EQ(gamesCell(catalogue, "Directory", 1), native(temp.path()));
    EXPECT_EQ(gamesCell(catalogue, "Flags", 1), "VL");

    // Cancelling the member choice changes nothing.
    const int second = AddLine(catalogue.DetectionTable());
    setGamesLine(catalogue, second, "/old/", "old.tap", "");
    // -1 is the answer for a cancelled choice; it must be told apart from 0, which is the first
    // member.
    const MemberChooser cancel = [](const std::string&, const StringList&) { return -1; };
    EXPECT_FALSE(
        setGameFile(catalogue.DetectionTable(), catalogue.DirectoriesTable(), second, zip, cancel));
    EXPECT_EQ(gamesCell(catalogue, "File name", second), "old.tap");
    EXPECT_EQ(gamesCell(catalogue, "Directory", second), "/old");
    // Flags are checked too, because a line locked by a cancelled choice would count as changed by
    // hand.
    EXPECT_EQ(gamesCell(catalogue, "Flags", second), "");
}

TEST(LineOperations, SetGameFileOfAVanishedFileChangesNothing) {
    QTemporaryDir temp;
    Catalogue catalogue;
    setGamesLine(catalogue, 1, "/old/", "old.tap", "");
    const int folders = catalogue.DirectoriesTable().RecordCount();
    // The chooser would accept the first member, so the refusal can come only from the missing
    // file. The folder must not be linked before the file is found, or the count below would grow.
    EXPECT_FALSE(setGameFile(catalogue.DetectionTable(), catalogue.DirectoriesTable(), 1,
                             native(temp.filePath(QStringLiteral("gone.tap"))),
                             [](const std::string&, const StringList&) { return 0; }));
    EXPECT_EQ(gamesCell(catalogue, "File name", 1), "old.tap");
    EXPECT_EQ(gamesCell(catalogue, "Flags", 1), "");
    EXPECT_EQ(catalogue.DirectoriesTable().RecordCount(), folders);
}

// Every writer puts a folder into the folders table in one form, without a
// trailing "/", so that a chosen folder and the same folder from a scan or an
// import are one folders line.
TEST(LineOperations, SetDirectoryPathWritesTheFolderWithoutASlashAndTheGamesShowIt) {
    Catalogue catalogue;
    setGamesLine(catalogue, 1, "/zx/old/", "jetpac.tap", "");
    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    // The helper has just linked the only folder, which puts it on the last line; the next check
    // confirms that before the row is used.
    const int row = folders.RecordCount();
    EXPECT_EQ(folders.cell(folders.ColumnIndex("Directory"), row), "/zx/old");
    setDirectoryPath(folders, row, "/zx/new");
    EXPECT_EQ(folders.cell(folders.ColumnIndex("Directory"), row), "/zx/new");
    setDirectoryPath(folders, row, "/zx/newer/");
    EXPECT_EQ(folders.cell(folders.ColumnIndex("Directory"), row), "/zx/newer");
    // The games line was not touched: it holds the folder's ID, so a new path shows in every game
    // linked to that line.
    EXPECT_EQ(gamesCell(catalogue, "Directory", 1), "/zx/newer");
    // The root is the exception to dropping the closing slash, since without it the path would be
    // empty.
    setDirectoryPath(folders, row, "/");
    EXPECT_EQ(folders.cell(folders.ColumnIndex("Directory"), row), "/");
}
