/*
 * Merges tab-separated rows into catalogue lines and checks the resulting lines, flags and counts.
 * A table of cases gives the lines before, the rows and the lines after; single tests cover
 * stopping, the file check, clearing of flags and the search for a line. The search goes through
 * ImportLineIndex, which a random test compares with a plain scan while lines are added and
 * changed. Most tests replace the document's CheckLineFile so that the disk plays no part. The
 * last test covers the summary text and the adding up of results.
 */
#include "importers/importmerge.h"

#include "casename.h"
#include "catalogue/flags.h"
#include "engine/velmora.h"
#include "importtesttables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Column names in the order of a row's fields: the first tab-separated field goes to Directory,
// the second to File name and so on. The first four identify a line; Game name is only a value.
const std::string kKeys = "Directory|File name|Archive|#|Game name";

// One merge from start to end: before is put into an empty catalogue, rows are merged, and after
// must be the whole table in line order, flags included.
struct MergeCase {
    std::string name;
    std::vector<GameLine> before;
    std::vector<std::string> rows;
    // Counts from 0, so 1 skips a heading row.
    int firstRow;
    std::string destinations;
    std::vector<GameLine> after;
    // The four numbers that close each case, in this order.
    int added, updated, unchanged, locked;
};

// GoogleTest finds this function through the type's namespace and prints a failing case by its
// name instead of its raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

// In the flags, N is a line made by this merge, U one whose values changed and L a locked one; old
// N and U go before the rows are merged. In the first case the keys match although their letter
// case differs, and the row's spelling is then written, so the line counts as updated and gets U.
// In the last case the first row makes the line and the second finds it again as A.tap, which
// gives NU with 1 added and 1 updated.
const MergeCase kMergeCases[] = {
    {"LetterCaseOfTheKeysStillMatches",
     {{"/zx/games", "Jetpac.tap", "pack.zip\\", "a", "Jetpac", ""}},
     {"/zx/games\tJETPAC.TAP\tPACK.ZIP\\\tA\tJetpac"},
     0,
     kKeys,
     {{"/zx/games", "JETPAC.TAP", "PACK.ZIP\\", "A", "Jetpac", "U"}},
     0,
     1,
     0,
     0},
    // Two folders that differ in letter case are two folders here, as folder
    // linking has them.
    {"FoldersInTwoLetterCasesAreTwoLines",
     {{"/zx/games", "Jetpac.tap", "", "", "Jetpac", ""}},
     {"/ZX/GAMES\tJetpac.tap\t\t\tJetpac", "/zx/games\tJetpac.tap\t\t\tJetpac"},
     0,
     kKeys,
     {{"/zx/games", "Jetpac.tap", "", "", "Jetpac", ""},
      {"/ZX/GAMES", "Jetpac.tap", "", "", "Jetpac", "N"}},
     1,
     0,
     1,
     0},
    {"OnlyTheFirstOfTwoEqualLinesIsUpdated",
     {{"/zx", "a.tap", "pack.zip\\", "2", "First", ""},
      {"/zx", "A.TAP", "PACK.ZIP\\", "2", "Second", ""}},
     {"/zx\ta.tap\tpack.zip\\\t2\tThird"},
     0,
     kKeys,
     {{"/zx", "a.tap", "pack.zip\\", "2", "Third", "U"},
      {"/zx", "A.TAP", "PACK.ZIP\\", "2", "Second", ""}},
     0,
     1,
     0,
     0},
    {"AllEmptyKeysAlwaysMakeNewLines",
     {{"", "", "", "", "Loose", ""}},
     {"\t\t\t\tLoose", "\t\t\t\tLoose"},
     0,
     kKeys,
     {{"", "", "", "", "Loose", ""},
      {"", "", "", "", "Loose", "N"},
      {"", "", "", "", "Loose", "N"}},
     2,
     0,
     0,
     0},
    {"LockedLineKeepsItsValuesAndLosesItsOldImportFlag",
     {{"/zx", "manic.tap", "", "", "Manic Miner", "LN"}},
     {"/zx\tmanic.tap\t\t\tJet Set Willy"},
     0,
     kKeys,
     {{"/zx", "manic.tap", "", "", "Manic Miner", "L"}},
     0,
     0,
     0,
     1},
    {"EqualValuesGiveNoU",
     {{"/zx", "manic.tap", "", "", "Manic Miner", "U"}},
     {"/zx\tmanic.tap\t\t\tManic Miner"},
     0,
     kKeys,
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     0,
     0,
     1,
     0},
    {"ChangeOfLetterCaseInAValueGivesU",
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     {"/zx\tmanic.tap\t\t\tMANIC MINER"},
     0,
     kKeys,
     {{"/zx", "manic.tap", "", "", "MANIC MINER", "U"}},
     0,
     1,
     0,
     0},
    {"MissingFieldsWriteEmptyTexts",
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     {"/zx\tmanic.tap"},
     0,
     kKeys,
     {{"/zx", "manic.tap", "", "", "", "U"}},
     0,
     1,
     0,
     0},
    {"DirectoryIsLinkedNeverWritten",
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     {"/zx\tjetpac.tap\t\t\tJetpac", "/new/folder\tpssst.tap\t\t\tPssst"},
     0,
     kKeys,
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""},
      {"/zx", "jetpac.tap", "", "", "Jetpac", "N"},
      {"/new/folder", "pssst.tap", "", "", "Pssst", "N"}},
     2,
     0,
     0,
     0},
    {"EmptyRowsAreSkipped",
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     {"", "/zx\tmanic.tap\t\t\tMiner", ""},
     0,
     kKeys,
     {{"/zx", "manic.tap", "", "", "Miner", "U"}},
     0,
     1,
     0,
     0},
    {"FirstRowBeyondTheEndStillClearsTheFlags",
     {{"/zx", "manic.tap", "", "", "Manic Miner", "VNU"}},
     {"/zx\tmanic.tap\t\t\tMiner"},
     1,
     kKeys,
     {{"/zx", "manic.tap", "", "", "Manic Miner", "V"}},
     0,
     0,
     0,
     0},
    {"FirstRowOneSkipsTheHeading",
     {},
     {"Directory\tFile name\tArchive\t#\tGame name", "/zx\tmanic.tap\t\t\tManic Miner"},
     1,
     kKeys,
     {{"/zx", "manic.tap", "", "", "Manic Miner", "N"}},
     1,
     0,
     0,
     0},
    {"EmptyAndUnknownDestinationsAreDropped",
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     {"Rating 5\t/zx\tmanic.tap\tignored\tManic Miner"},
     0,
     "Rating|Directory|File name||Game name",
     {{"/zx", "manic.tap", "", "", "Manic Miner", ""}},
     0,
     0,
     1,
     0},
    {"KeysLeftOutOfTheDestinationsReadAsEmpty",
     {{"", "", "", "", "Old", ""}},
     {"New"},
     0,
     "Game name",
     {{"", "", "", "", "Old", ""}, {"", "", "", "", "New", "N"}},
     1,
     0,
     0,
     0},
    {"NewLineReusesALineEmptyApartFromItsId",
     {{"/zx", "a.tap", "", "", "A", ""},
      {"", "", "", "", "", ""},
      {"/zx", "b.tap", "", "", "B", ""}},
     {"/zx\tc.tap\t\t\tC", "/zx\td.tap\t\t\tD"},
     0,
     kKeys,
     {{"/zx", "a.tap", "", "", "A", ""},
      {"/zx", "c.tap", "", "", "C", "N"},
      {"/zx", "b.tap", "", "", "B", ""},
      {"/zx", "d.tap", "", "", "D", "N"}},
     2,
     0,
     0,
     0},
    {"AFolderWithATrailingSlashIsTheSameFolder",
     {{"/zx/games/", "jetpac.tap", "", "", "Jetpac", ""},
      {"/zx/tapes", "manic.tap", "", "", "Manic Miner", ""}},
     {"/zx/games\tjetpac.tap\t\t\tJetpac", "/zx/tapes/\tmanic.tap\t\t\tManic Miner"},
     0,
     kKeys,
     {{"/zx/games/", "jetpac.tap", "", "", "Jetpac", ""},
      {"/zx/tapes", "manic.tap", "", "", "Manic Miner", ""}},
     0,
     0,
     2,
     0},
    {"TwoRowsForOneNewLineGiveNThenU",
     {},
     {"/zx\ta.tap\t\t\tOne", "/zx\tA.tap\t\t\tTwo"},
     0,
     kKeys,
     {{"/zx", "A.tap", "", "", "Two", "NU"}},
     1,
     1,
     0,
     0},
};

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, GivesTheLinesFlagsAndCounts) {
    const MergeCase& c = GetParam();
    CatalogueDocument document;
    document.CheckLineFile = [](TDatabaseGrid&, int) { return kNoLocation; };
    fillLines(document, c.before);
    RecordingProgress progress;
    const MergeResult result =
        MergeImportRows(document, c.rows, c.firstRow, c.destinations, progress);
    // Compares the whole table, so a line too many, a changed order or a leftover flag fails as
    // well as a wrong value.
    EXPECT_EQ(readLines(document), c.after);
    EXPECT_EQ(result.added, c.added);
    EXPECT_EQ(result.updated, c.updated);
    EXPECT_EQ(result.unchanged, c.unchanged);
    EXPECT_EQ(result.locked, c.locked);
    EXPECT_FALSE(result.stopped);
    // The busy count must be back at 0 and the progress finished exactly once, also in cases that
    // merge no row at all.
    EXPECT_EQ(document.busy(), 0);
    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_EQ(progress.last().caption, "Calculating import data...");
    EXPECT_TRUE(progress.last().stoppable);
    // The maximum is the number of rows passed in, including a skipped heading and empty rows: the
    // heading case has 2 rows, 1 line added and a maximum of 2.
    EXPECT_EQ(progress.last().maximum, static_cast<int>(c.rows.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeTable, ::testing::ValuesIn(kMergeCases), CaseName());

TEST(MergeImportRows, StopEndsAfterTheCurrentRowAndKeepsWhatWasMerged) {
    CatalogueDocument document;
    document.CheckLineFile = [](TDatabaseGrid&, int) { return kNoLocation; };
    const std::vector<std::string> rows = {"/zx\ta.tap\t\t\tA", "", "/zx\tb.tap\t\t\tB",
                                           "/zx\tc.tap\t\t\tC"};
    // Asks for a stop at position 3, which is the row of b.tap because the empty row counts as
    // position 2. That row is still merged, so a and b are added and c is not.
    RecordingProgress progress(3);
    const MergeResult result = MergeImportRows(document, rows, 0, kKeys, progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(progress.allPositions, (std::vector<int>{1, 2, 3}))
        << "an empty row still moves the bar";
    EXPECT_EQ(readLines(document).size(), 2u);
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_EQ(document.busy(), 0);
}

TEST(MergeImportRows, ChecksEveryMergedFileOnDiskButNotLockedOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    QFile file(dir.filePath("present.tap"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(40, '\x13'));
    file.close();

    // CheckLineFile is left alone here, so the flags below come from looking at the disk.
    CatalogueDocument document; // the real file check
    fillLines(document, {{folder, "locked.tap", "", "", "Locked", "L"}});
    RecordingProgress progress;
    const MergeResult result =
        MergeImportRows(document,
                        {folder + "\tpresent.tap\t\t\tHere", folder + "\tmissing.tap\t\t\tGone",
                         folder + "\tlocked.tap\t\t\tX"},
                        0, kKeys, progress);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.locked, 1);
    const std::vector<GameLine> expected = {{folder, "locked.tap", "", "", "Locked", "L"},
                                            {folder, "present.tap", "", "", "Here", "VN"},
                                            {folder, "missing.tap", "", "", "Gone", "IN"}};
    EXPECT_EQ(readLines(document), expected);
}

TEST(MergeImportRows, CellEditsDuringTheMergeDoNotRecheckThroughTheDocument) {
    CatalogueDocument document;
    int checks = 0;
    // Counts the calls and answers kUnusable, so the number of checks is known without any file.
    document.CheckLineFile = [&checks](TDatabaseGrid&, int) {
        ++checks;
        return kUnusable;
    };
    document.DetectionTable().MarkRecord(1);
    RecordingProgress progress;
    MergeImportRows(document, {"/zx\ta.tap\t\t\tA", "/zx\tb.tap\t\t\tB"}, 0, kKeys, progress);
    EXPECT_EQ(checks, 2) << "one check per merged row, none from the edit reaction";
}

TEST(ClearImportFlags, RemovesOnlyNAndU) {
    CatalogueDocument document;
    fillLines(
        document,
        {{"", "a", "", "", "", "IVLNU"}, {"", "b", "", "", "", "N"}, {"", "c", "", "", "", "V"}});
    // The line with IVLNU must keep IVL: the results of the file check and the lock do not belong
    // to the import.
    ClearImportFlags(document.DetectionTable());
    const auto lines = readLines(document);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].flags, "IVL");
    EXPECT_EQ(lines[1].flags, "");
    EXPECT_EQ(lines[2].flags, "V");
}

TEST(FindImportLine, FindsOrMakesTheLine) {
    CatalogueDocument document;
    fillLines(document, {{"/zx", "a.tap", "", "", "A", ""}});
    int line = 0;
    // The return value tells whether the line was there already; its number comes back in line
    // either way. A.TAP finds a.tap, so nothing is made.
    EXPECT_TRUE(FindImportLine(document, "/zx", "A.TAP", "", "", line));
    EXPECT_EQ(line, 1);
    EXPECT_FALSE(FindImportLine(document, "/zx", "b.tap", "", "", line));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(document.DirectoriesTable().RecordCount(), 1) << "the existing folder line is reused";
    // Four empty keys match no line, so a new one is made. Nothing is written to it, which is why
    // the next call can take it over.
    EXPECT_FALSE(FindImportLine(document, "", "", "", "", line));
    EXPECT_EQ(line, 3);
    // Folder names tell letter case apart, as folder linking does.
    EXPECT_FALSE(FindImportLine(document, "/ZX", "a.tap", "", "", line));
    EXPECT_EQ(line, 3) << "the line empty apart from its ID is reused";
    EXPECT_EQ(document.DirectoriesTable().RecordCount(), 2);
}

// ---- The index against a plain scan -------------------------------------------

// The first line whose keys equal these, as a scan of every line finds it.
int scanForLine(CatalogueDocument& document, const std::string& directory,
                const std::string& fileName, const std::string& archive,
                const std::string& number) {
    // Rows count from 1, so 0 can stand for no match. Empty keys must stop here, or they would
    // match a line whose keys are all empty, which the merge never does.
    if (directory.empty() && fileName.empty() && archive.empty() && number.empty())
        return 0;
    TDatabaseGrid& games = document.DetectionTable();
    for (int row = 1; row <= games.RecordCount(); ++row) {
        // Declared inside the loop, so a folder reference that leads nowhere leaves the path empty
        // instead of keeping the one of the row before.
        std::string path;
        document.DirectoriesTable().LookupColumnValue(
            games.cell(games.ColumnIndex("Directory"), row), "Directory", path);
        // The Directory cell holds a reference to a folder line, hence the lookup above. Folders
        // are compared exactly apart from a trailing slash, the other keys without regard to ASCII
        // letter case: é.TAP equals é.tap, but É.tap does not.
        if (folderWithoutSlash(path) == folderWithoutSlash(directory) &&
            sameTextAscii(games.cell(games.ColumnIndex("File name"), row), fileName) &&
            sameTextAscii(games.cell(games.ColumnIndex("Archive"), row), archive) &&
            sameTextAscii(games.cell(games.ColumnIndex("#"), row), number))
            return row;
    }
    return 0;
}

TEST(ImportLineIndex, FindsTheSameLineAsAPlainScanWhileTheMergeChangesLines) {
    // The seed is fixed, so the round and probe named in a failure come up again in the next run.
    std::mt19937 random(20261215);
    auto pick = [&random](std::initializer_list<const char*> values) {
        const auto* begin = values.begin();
        // Both ends of the distribution are included, hence size() - 1. An empty list would make
        // that wrap around, so pick needs at least one value.
        return std::string(
            begin[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)]);
    };
    for (int round = 0; round < 20; ++round) {
        CatalogueDocument document;
        document.CheckLineFile = [](TDatabaseGrid&, int) { return kNoLocation; };
        std::vector<GameLine> lines;
        // Sixty lines from so few values give many lines with equal keys, where only the first may
        // be found. The names n0, n1 and so on keep every line from being empty, so none can be
        // reused as a free line at the start.
        for (int i = 0; i < 60; ++i)
            lines.push_back({pick({"", "/zx", "/ZX", "/zx/tapes", "/other"}),
                             pick({"", "a.tap", "A.TAP", "b.z80", "é.tap"}),
                             pick({"", "p.zip\\", "P.ZIP\\"}), pick({"", "1", "2"}),
                             "n" + std::to_string(i), ""});
        fillLines(document, lines);
        // A reference to a folder line that does not exist yet: linking a new
        // folder may give it one.
        TDatabaseGrid& games = document.DetectionTable();
        const int nextFolder = document.DirectoriesTable().RecordCount() + 1;
        games.setCell(games.ColumnIndex("Directory"), 5, std::to_string(nextFolder));

        ImportLineIndex index(games, document.DirectoriesTable());
        for (int probe = 0; probe < 200; ++probe) {
            const std::string directory =
                pick({"", "/zx", "/Zx", "/zx/tapes", "/other", "/fresh", "/fresh2"});
            const std::string fileName = pick({"", "a.tap", "b.Z80", "É.tap", "é.TAP", "c.tap"});
            const std::string archive = pick({"", "p.zip\\", "q.zip\\"});
            const std::string number = pick({"", "1", "2", "3"});
            // The scan reads the table as it is now, so it also sees the lines that earlier probes
            // added or renamed.
            const int expected = scanForLine(document, directory, fileName, archive, number);
            ASSERT_EQ(index.find(directory, fileName, archive, number), expected)
                << "round " << round << " probe " << probe << ": " << directory << "|" << fileName
                << "|" << archive << "|" << number;
            // Only some of the misses add a line, so that later probes still meet both misses and
            // hits.
            if (expected == 0 && probe % 3 == 0) {
                // A new line, as the merge makes one, then its keys written.
                const int row = index.AddLine(directory);
                games.setCell(games.ColumnIndex("File name"), row, fileName);
                games.setCell(games.ColumnIndex("Archive"), row, archive);
                games.setCell(games.ColumnIndex("#"), row, number);
                index.update(row);
            } else if (expected > 0 && probe % 4 == 0) {
                // A key changed on a found line.
                games.setCell(games.ColumnIndex("File name"), expected,
                              pick({"a.tap", "z.tap", ""}));
                index.update(expected);
            }
        }
    }
}

} // namespace

TEST(MergeSummary, NamesTwentySkippedRowsWithTheirReasonsThenCountsTheRest) {
    MergeResult result;
    result.added = 1;
    // Without skipped rows the summary ends after the four counts.
    EXPECT_EQ(mergeSummary(result), "1 new, 0 updated, 0 unchanged, 0 locked");
    result.skipped.push_back({"/zx/a.tap", "game file not found"});
    // An empty reason adds no brackets after the name.
    result.skipped.push_back({"/zx/b.zip: damaged archive", ""});
    EXPECT_EQ(mergeSummary(result), "1 new, 0 updated, 0 unchanged, 0 locked; 2 skipped: /zx/a.tap "
                                    "(game file not found), /zx/b.zip: damaged archive");
    result.skipped.clear();
    std::string named;
    for (int i = 1; i <= 23; ++i) {
        result.skipped.push_back({"g" + std::to_string(i), "why"});
        // Builds the expected list: g1 stands without a comma, the others follow one. 23 rows are
        // skipped and 20 named, which leaves the 3 of "and 3 more".
        if (i <= 20)
            named += (i > 1 ? ", g" : "g") + std::to_string(i) + " (why)";
    }
    EXPECT_EQ(mergeSummary(result),
              "1 new, 0 updated, 0 unchanged, 0 locked; 23 skipped: " + named + " ... and 3 more");

    MergeResult more;
    more.updated = 2;
    more.skipped.push_back({"x", "y"});
    // Adds the counts and appends the skipped rows behind those already there: 23 and 1 give 24,
    // with x last.
    addMergeResult(result, more);
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.skipped.size(), 24u);
    EXPECT_EQ(result.skipped.back().name, "x");
}
