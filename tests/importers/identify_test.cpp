/*
 * Runs identifyLines over small catalogues and compares cells, flags, notes and summary with what
 * the DAT entries should give. The first tests put sizes and CRCs straight into the cells of lines
 * whose files do not exist, so the matching is seen without disk access. The fixture tests build
 * real tapes, zips and .gz files in a temporary folder, let the checksums be computed from them,
 * and drive the same work through the command line. There the catalogue has to be saved before a
 * command runs and opened again afterwards, because the file on disk is what the test and the
 * command share.
 */
#include "importers/identify.h"

#include "archivetools.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/databasefile.h"
#include "catalogue/lineoperations.h"
#include "clirun.h"
#include "engine/crc32.h"
#include "importers/datfile.h"
#include "importers/folderscan.h"
#include "importtesttables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace {

// A Logiqx DAT of four games: Second and Twin list the same file, Last's file
// is 300 bytes with CRC 33333333.
const char* const kDat = R"DAT(<?xml version="1.0"?>
<datafile>
	<header><name>Test set</name></header>
	<game name="First Game (1984)(Ocean)(128K)[a]">
		<rom name="first.tap" size="100" crc="11111111"/>
	</game>
	<game name="Second Game (1985)(Imagine)">
		<rom name="second.tap" size="200" crc="22222222"/>
	</game>
	<game name="Twin Game (1986)(Ocean)">
		<rom name="twin.tap" size="200" crc="22222222"/>
	</game>
	<game name="Last Game (Firebird)">
		<year>1987</year>
		<rom name="last.tap" size="300" crc="33333333"/>
	</game>
</datafile>
)DAT";

// One catalogue line as cell texts. Size and CRC are strings because they go into the grid as they
// stand; an empty flags text means an unflagged line.
struct Line {
    std::string fileName, size, crc, name, flags;
};

// Lines with size and CRC cells (their files are not there).
void fillChecksumLines(CatalogueDocument& document, const std::vector<Line>& lines) {
    TDatabaseGrid& games = document.DetectionTable();
    std::vector<GameLine> plain;
    // The folder does not exist, so a match in these tests can come only from the size and CRC
    // cells.
    for (const Line& line : lines)
        plain.push_back({"/nowhere", line.fileName, "", "", line.name, line.flags});
    fillLines(document, plain);
    // ColumnIndex is negative for a column the table lacks. The columns have to exist before the
    // setCell calls below use their index. Model is not added here, so that a test can see
    // identifyLines make it.
    for (const char* column : {"File size", "CRC", "Year", "Publisher"})
        if (games.ColumnIndex(column) < 0)
            games.AddColumn(column, "Text");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Grid rows count from 1 and the vector from 0: lines[0] goes to row 1, which is the row
        // the tests later pass to cell().
        const int row = static_cast<int>(i) + 1;
        games.setCell(games.ColumnIndex("File size"), row, lines[i].size);
        games.setCell(games.ColumnIndex("CRC"), row, lines[i].crc);
    }
}

// The column is looked up by name on every call, so a column that identifyLines added in the
// meantime is found too. The text is copied into a string of its own and does not depend on later
// edits of the grid.
std::string cell(CatalogueDocument& document, const char* column, int row) {
    TDatabaseGrid& games = document.DetectionTable();
    return std::string(games.cell(games.ColumnIndex(column), row));
}

// ASSERT_TRUE cannot be used in a function that returns a value. A failed read is therefore
// recorded with EXPECT_TRUE and an empty DAT returned, so the failed result is never dereferenced
// and the caller's expectations fail instead.
DatFile testDat() {
    Result<DatFile> dat = readDat(kDat);
    EXPECT_TRUE(dat) << dat.errorString();
    return dat ? *dat : DatFile();
}

// Keeps the last values reported and can ask for a stop. Start does not reset Position, so an
// object used for a second run still holds the old position until the first SetPosition.
class Recording final : public Progress {
public:
    void Start(int maximum, const std::string& caption, bool) override {
        Maximum = maximum;
        Caption = caption;
    }
    void SetPosition(int position) override { Position = position; }
    // StopAt 0 means never stop. With StopAt 1 the answer turns true as soon as position 1 is
    // reported.
    bool Stopped() override { return StopAt > 0 && Position >= StopAt; }
    void Finish() override {}
    int Maximum = 0, Position = 0, StopAt = 0;
    std::string Caption;
};

// Six lines, one for each outcome: a, b, d and last.tap match by size and CRC, which makes 4
// identified; c has size 301 where the DAT says 300, which makes 1 unknown; e would match but
// carries L, which makes 1 locked.
TEST(Identify, FillsEmptyCellsLeavesLockedLinesAndTakesTheFirstOfSeveralEntries) {
    CatalogueDocument document;
    fillChecksumLines(document, {
                                    {"a.tap", "100", "11111111", "", "N"},
                                    {"b.tap", "200", "22222222", "", ""},
                                    // The right CRC with a wrong size.
                                    {"c.tap", "301", "33333333", "", ""},
                                    {"d.tap", "100", "11111111", "My own name", ""},
                                    {"e.tap", "300", "33333333", "", "L"},
                                    // The name a scan took from the file name.
                                    {"last.tap", "300", "33333333", "last", ""},
                                });
    const std::vector<DatFile> dats{testDat()};
    Recording progress;
    const IdentifyResult result = identifyLines(document, dats, false, progress);
    EXPECT_EQ(identifySummary(result), "4 identified, 1 unknown, 1 locked");
    EXPECT_EQ(progress.Caption, "Identifying files...");
    // The bar's maximum counts the locked and the unknown line as well, not only those that are
    // filled.
    EXPECT_EQ(progress.Maximum, 6);

    // One DAT name feeds several cells: the title is the text before the first bracket, then come
    // year, publisher and machine, while the DAT name column keeps the whole text with its [a].
    EXPECT_EQ(cell(document, "Game name", 1), "First Game");
    EXPECT_EQ(cell(document, "Year", 1), "1984");
    EXPECT_EQ(cell(document, "Publisher", 1), "Ocean");
    EXPECT_EQ(cell(document, "Model", 1), "128K") << "the machine tag makes the Model column";
    EXPECT_EQ(cell(document, "DAT name", 1), "First Game (1984)(Ocean)(128K)[a]");
    // The line came in with N. Identifying clears that flag first and then sets U because cells
    // were filled.
    EXPECT_EQ(cell(document, "Flags", 1), "U") << "the flag of an earlier merge is gone";

    EXPECT_EQ(cell(document, "Game name", 2), "Second Game") << "the first entry in DAT order";
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0],
              "ID 2: 2 DAT entries hold this file; the first, \"Second Game (1985)(Imagine)\", is "
              "taken");

    // c.tap has the CRC of Last Game, so an empty name here shows that the CRC alone is not
    // enough: the size must agree too.
    EXPECT_EQ(cell(document, "Game name", 3), "");
    EXPECT_EQ(cell(document, "Flags", 3), "");

    EXPECT_EQ(cell(document, "Game name", 4), "My own name") << "a filled cell is kept";
    EXPECT_EQ(cell(document, "Year", 4), "1984") << "an empty one is filled";

    EXPECT_EQ(cell(document, "Game name", 5), "");
    EXPECT_EQ(cell(document, "DAT name", 5), "");
    EXPECT_EQ(cell(document, "Flags", 5), "L");

    EXPECT_EQ(cell(document, "Game name", 6), "Last Game");
    // The name "Last Game (Firebird)" holds no year, so 1987 can come only from the separate year
    // element.
    EXPECT_EQ(cell(document, "Year", 6), "1987") << "the DAT's year field";
    EXPECT_EQ(cell(document, "Publisher", 6), "Firebird");
    EXPECT_TRUE(document.DetectionTable().HasChanged());

    // Overwriting replaces filled cells of unlocked lines only.
    const IdentifyResult again = identifyLines(document, dats, true, progress);
    EXPECT_EQ(identifySummary(again), "4 identified, 1 unknown, 1 locked");
    EXPECT_EQ(cell(document, "Game name", 4), "First Game");
    EXPECT_EQ(cell(document, "Flags", 4), "U");
    EXPECT_EQ(cell(document, "Flags", 1), "") << "nothing changed the second time";
    EXPECT_EQ(cell(document, "Game name", 5), "");
}

TEST(Identify, StopsAfterTheLineInProgress) {
    CatalogueDocument document;
    fillChecksumLines(document,
                      {{"a.tap", "100", "11111111", "", ""}, {"b.tap", "100", "11111111", "", ""}});
    Recording progress;
    progress.StopAt = 1;
    const IdentifyResult result = identifyLines(document, {testDat()}, false, progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(cell(document, "Game name", 1), "First Game");
    EXPECT_EQ(cell(document, "Game name", 2), "");
}

// Files made by the test: CRC and size are computed where the cells are empty.
class IdentifyFiles : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // GoogleTest makes a new fixture object for each test, so each has its own folder, removed
    // with the object.
    QTemporaryDir m_dir;
};

// A TAP file of one headerless block holding data.
QByteArray tapFile(const QByteArray& data) {
    // The block is the flag byte FF, the data and a checksum, and the file puts the block's length
    // before it. For 500 data bytes the block has 502 bytes, 01F6 in hex, so the file starts F6 01
    // and is 504 bytes long. The length has two bytes, which limits data to 65533 bytes.
    QByteArray block;
    block.append('\xFF');
    block.append(data);
    // The sum starts with the flag byte because the checksum covers it too. 500 equal bytes cancel
    // out in pairs, so their block ends in FF again.
    char sum = '\xFF';
    for (const char c : data)
        sum = static_cast<char>(sum ^ c);
    block.append(sum);
    QByteArray tap;
    // The length is stored low byte first.
    tap.append(static_cast<char>(block.size() & 0xFF));
    tap.append(static_cast<char>(block.size() >> 8));
    return tap + block;
}

TEST_F(IdentifyFiles, ComputesMissingChecksumsFromFilesMembersAndPackedFiles) {
    const QByteArray tape = tapFile(QByteArray(500, '\x42'));
    writeFile(path("games/odd name.tap"), tape);
    writeFile(path("zip/inside.tap"), tape);
    // zip runs inside the zip folder, so the member is called inside.tap without a folder part, as
    // the catalogue line below names it.
    ASSERT_EQ(
        runTool(path("zip"), "zip", {"-q", native(path("games/pack.zip")).c_str(), "inside.tap"}),
        0);
    writeFile(path("games/packed.tap"), tape);
    // gzip replaces packed.tap by packed.tap.gz, which is why the line below uses the longer name.
    ASSERT_EQ(runTool(path("games"), "gzip", {"packed.tap"}), 0);
    const std::string crc = crc32Hex(Crc32(tape.constData(), tape.size()));
    // Size and CRC are those of the unpacked tape, and x.tap is the name of none of the files. A
    // match therefore shows that the content was read out of the zip and the .gz, and that file
    // names play no part.
    const std::string dat = "game ( name \"Made Up (Nobody)\" year 1999 rom ( name x.tap size " +
                            std::to_string(tape.size()) + " crc " + crc + " ) )";
    Result<DatFile> read = readDat(dat);
    ASSERT_TRUE(read) << read.errorString();

    CatalogueDocument document;
    const std::string folder = native(path("games"));
    fillLines(document, {{folder, "odd name.tap", "", "", "", ""},
                         {folder, "inside.tap", "pack.zip\\", "1", "", ""},
                         {folder, "packed.tap.gz", "", "", "", ""},
                         {folder, "missing.tap", "", "", "", ""}});
    Recording progress;
    const IdentifyResult result = identifyLines(document, {*read}, false, progress);
    EXPECT_EQ(identifySummary(result), "3 identified, 1 unknown, 0 locked");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(cell(document, "Game name", row), "Made Up") << row;
        EXPECT_EQ(cell(document, "Publisher", row), "Nobody") << row;
        EXPECT_EQ(cell(document, "Year", row), "1999") << row;
    }
    EXPECT_EQ(cell(document, "CRC", 1), crc) << "the computed CRC is kept";
    EXPECT_EQ(cell(document, "File size", 2), std::to_string(tape.size()));
    EXPECT_EQ(cell(document, "CRC", 3), "") << "the cells describe the .gz file, not its content";
    // The missing file is counted as unknown and explained in a note, and the run goes on without
    // failing.
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0], "ID 4: file not found");
    // All three hold the same tape.
    const std::vector<std::vector<int>> groups = duplicateGroups(document.DetectionTable());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<int>{1, 2, 3}));
}

// The same tape as .tap, converted to .tzx by tapeconv, as .tap.gz and as a
// zip member forms one group; a different tape is in none.
TEST_F(IdentifyFiles, FourWrappersOfOneTapeAreOneDuplicateGroup) {
    if (!haveTool("tapeconv"))
        GTEST_SKIP() << "tapeconv (fuse-emulator-utils) is not installed";
    const QByteArray tape = tapFile(QByteArray(300, '\x17')) + tapFile(QByteArray(40, '\x01'));
    writeFile(path("g/plain.tap"), tape);
    ASSERT_EQ(runTool(path("g"), "tapeconv", {"plain.tap", "converted.tzx"}), 0);
    writeFile(path("g/packed.tap"), tape);
    ASSERT_EQ(runTool(path("g"), "gzip", {"packed.tap"}), 0);
    writeFile(path("z/member.tap"), tape);
    // The member's source lies in z, outside the scanned folder g, so member.tap enters the
    // catalogue once, through the zip.
    ASSERT_EQ(runTool(path("z"), "zip", {"-q", native(path("g/pack.zip")).c_str(), "member.tap"}),
              0);
    writeFile(path("g/other.tap"), tapFile(QByteArray(300, '\x18')));
    // Guards the test itself: if the .tzx had the same bytes as the .tap, a plain comparison of
    // files would pass as well.
    ASSERT_NE(readFile(path("g/converted.tzx")), tape);

    const QString catalogue = path("c.ldb");
    ASSERT_EQ(runCli({"new", catalogue}).status, 0);
    CliRun run = runCli({"scan", catalogue, path("g")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = runCli({"duplicates", catalogue, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    CatalogueDocument document;
    std::string error;
    ASSERT_TRUE(document.open(native(catalogue), error)) << error;
    TDatabaseGrid& games = document.DetectionTable();
    // The IDs are looked up by file name, so the test does not depend on the order of the scan.
    // They are joined in alphabetical order of the names, the order expected in the output. After
    // a scan the .gz file is listed as packed.tap.
    std::string ids;
    for (const char* name : {"converted.tzx", "member.tap", "packed.tap", "plain.tap"})
        for (int row = 1; row <= games.RecordCount(); ++row)
            if (games.cell(games.ColumnIndex("File name"), row) == name)
                ids += (ids.empty() ? "" : ",") + std::string(games.cell(0, row));
    EXPECT_EQ(run.out, "[[" + ids + "]]\n");
    run = runCli({"duplicates", catalogue});
    EXPECT_EQ(run.out.find(','), std::string::npos);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
}

TEST_F(IdentifyFiles, CommandLineIdentifyOverwriteAndHaveMiss) {
    writeFile(path("set.dat"), kDat);
    const QString catalogue = path("c.ldb");
    {
        // The block ends this document's life before the first command opens the saved catalogue.
        CatalogueDocument document;
        fillChecksumLines(document, {{"a.tap", "100", "11111111", "Mine", ""},
                                     {"e.tap", "300", "33333333", "", "L"}});
        std::string error;
        ASSERT_TRUE(document.saveAs(native(catalogue), error)) << error;
    }
    CliRun run = runCli({"identify", catalogue, path("set.dat")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 identified, 0 unknown, 1 locked\n");
    // Opens the catalogue afresh on every call, so each value is what the last command saved to
    // disk.
    auto saved = [&](const char* column, int row) {
        CatalogueDocument document;
        std::string error;
        EXPECT_TRUE(document.open(native(catalogue), error)) << error;
        return cell(document, column, row);
    };
    EXPECT_EQ(saved("Game name", 1), "Mine");
    EXPECT_EQ(saved("Publisher", 1), "Ocean");
    EXPECT_EQ(saved("Flags", 1), "U");
    run = runCli({"identify", catalogue, path("set.dat"), "--overwrite"});
    EXPECT_EQ(run.out, "1 identified, 0 unknown, 1 locked\n");
    EXPECT_EQ(saved("Game name", 1), "First Game");
    EXPECT_EQ(saved("Game name", 2), "") << "locked";

    // A locked line still holds its file: have-miss only reads.
    run = runCli({"have-miss", catalogue, path("set.dat")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each game present is followed by a tab and the ID of the line that holds it. Second and Twin
    // share one file but count as two games, hence 2 of 4 present and 2 missing.
    EXPECT_EQ(run.out, "First Game (1984)(Ocean)(128K)[a]\t1\nLast Game (Firebird)\t2\n");
    EXPECT_EQ(run.err, "2 of 4 games present, 2 missing\n");
    run = runCli({"have-miss", catalogue, path("set.dat"), "--missing"});
    EXPECT_EQ(run.out, "Second Game (1985)(Imagine)\nTwin Game (1986)(Ocean)\n");

    writeFile(path("broken.dat"), "game (\n name \"x\"\n rom ( size 1 crc zz )\n)\n");
    run = runCli({"identify", catalogue, path("broken.dat")});
    // A DAT that cannot be read gives status 1 with file and line; a command short of an argument
    // gives status 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("broken.dat: line 3: the crc \"zz\""), std::string::npos) << run.err;
    EXPECT_EQ(runCli({"identify", catalogue}).status, 2);
    EXPECT_EQ(runCli({"have-miss", catalogue}).status, 2);
    EXPECT_EQ(runCli({"duplicates"}).status, 2);
}

// The real World of Spectrum DAT names a real tape with a meaningless file
// name, loose and in a zip.
TEST_F(IdentifyFiles, RealTapeGetsItsTitleFromTheRealDat) {
    const QString real = QString(SHELVIO_REALDATA);
    const QString dat = real + "/catalogues/Sinclair - ZX Spectrum.dat";
    const QString tape = real + "/files/tzx/editionnamegame.tzx";
    if (!QFile::exists(dat) || !QFile::exists(tape))
        GTEST_SKIP() << "no real data";
    writeFile(path("g/editionnamegame.tzx"), readFile(tape));
    writeFile(path("z/fist.tzx"), readFile(tape));
    ASSERT_EQ(runTool(path("z"), "zip", {"-q", native(path("g/tapes.zip")).c_str(), "fist.tzx"}),
              0);
    const QString catalogue = path("c.ldb");
    ASSERT_EQ(runCli({"new", catalogue}).status, 0);
    ASSERT_EQ(runCli({"scan", catalogue, path("g")}).status, 0);
    CliRun run = runCli({"identify", catalogue, dat});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 identified, 0 unknown, 0 locked\n");
    CatalogueDocument document;
    std::string error;
    ASSERT_TRUE(document.open(native(catalogue), error)) << error;
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(cell(document, "Game name", row), "Way of the Exploding Fist, The");
        EXPECT_EQ(cell(document, "Publisher", row), "Melbourne House");
        // The DAT name of this tape holds no year, so 1985 has to come from elsewhere in the
        // entry.
        EXPECT_EQ(cell(document, "Year", row), "1985");
        EXPECT_EQ(cell(document, "DAT name", row),
                  "Way of the Exploding Fist, The (Melbourne House)");
    }
    run = runCli({"have-miss", catalogue, dat});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Way of the Exploding Fist, The (Melbourne House)\t" +
                           cell(document, "ID", 1) + "," + cell(document, "ID", 2) + "\n");
    // The DAT's entries of one name are one game.
    Result<DatFile> read = readDatFile(native(dat));
    ASSERT_TRUE(read);
    // The set drops repeated names, so the expected total is the number of different names and not
    // the number of entries. One game is present, which leaves names.size() - 1 missing.
    std::set<std::string> names;
    for (const DatGame& game : read->games)
        names.insert(game.name);
    const std::string titles = std::to_string(names.size());
    const std::string missing = std::to_string(names.size() - 1);
    EXPECT_EQ(run.err, "1 of " + titles + " games present, " + missing + " missing\n");
    run = runCli({"have-miss", catalogue, dat, "--missing"});
    EXPECT_EQ(std::to_string(std::count(run.out.begin(), run.out.end(), '\n')), missing);
    EXPECT_EQ(run.out.find("Way of the Exploding Fist, The (Melbourne House)\n"),
              std::string::npos);
}

} // namespace
