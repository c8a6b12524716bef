/*
 * Checks how a scan turns Spectrum files and archive members into tab-separated rows, and how
 * those rows reach a catalogue. A fixture builds a folder on disk for each test; scanFiles lists
 * it and then reads it, and mergeScan applies the result to a CatalogueDocument, whose lines,
 * flags and summary counts are compared. A RecordingProgress goes through both steps: it records
 * the operations and, through its onStart and stopWhen hooks, lets a test change the disk or stop
 * the scan at a chosen moment. Expected counts depend on whether 7z is installed, because that
 * archive is made only then.
 */
#include "importers/folderscan.h"

#include "archivetools.h"
#include "casename.h"
#include "catalogue/flags.h"
#include "catalogue/lineoperations.h"
#include "clirun.h"
#include "engine/crc32.h"
#include "engine/velmora.h"
#include "fifo.h"
#include "importtesttables.h"
#include "spectrum/contentfingerprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// One file name and the three parts expected from it; name is only the label of the case.
struct NameCase {
    std::string name, fileName, gameName, year, publisher;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

// A year is split off only when a publisher in parentheses follows it: "Elite (1985).tap" keeps
// "(1985)" in the game name, while "Manic Miner (1983)(Bug-Byte).z80" gives three parts. The year
// stays text because "198x" counts as one too.
const NameCase kNameCases[] = {
    {"PlainName", "Jetpac.tap", "Jetpac", "", ""},
    {"TitleYearPublisher", "Manic Miner (1983)(Bug-Byte).z80", "Manic Miner", "1983", "Bug-Byte"},
    {"TagsAfterThePublisher", "Skool Daze (1984)(Microsphere)[a].tzx", "Skool Daze", "1984",
     "Microsphere"},
    {"UnknownDecade", "Lost Game (198x)(Unknown).tap", "Lost Game", "198x", "Unknown"},
    {"ParenthesesThatAreNoYear", "Match Day (Side A).tzx", "Match Day (Side A)", "", ""},
    {"YearWithoutPublisher", "Elite (1985).tap", "Elite (1985)", "", ""},
    {"NoExtension", "README", "README", "", ""},
};

class NamePartsTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamePartsTable, SplitsTheFileName) {
    const NameCase& c = GetParam();
    std::string name, year, publisher;
    nameParts(c.fileName, name, year, publisher);
    EXPECT_EQ(name, c.gameName);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(publisher, c.publisher);
}

INSTANTIATE_TEST_SUITE_P(Names, NamePartsTable, ::testing::ValuesIn(kNameCases), CaseName());

// A folder of Spectrum files made by the test: nested folders, a zip with
// several members, a 7z, a damaged archive, a file that is no program.
class FolderScan : public ::testing::Test {
protected:
    // The files to be packed lie in zip/ beside games/, not below it, so the scan of games/ meets
    // them only as archive members. A fatal failure here keeps GoogleTest from running the test
    // body.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath("games");
        writeFile(m_root + "/jetpac.tap", QByteArray(300, '\x01'));
        writeFile(m_root + "/deep/er/Manic Miner (1983)(Bug-Byte).z80", QByteArray(49179, '\x02'));
        writeFile(m_root + "/notes.txt", "not a program");
        // Has the extension and the leading signature of a zip but no archive behind them, so the
        // scan has to report a problem instead of passing the file over.
        writeFile(m_root + "/broken.zip", "PK\x03\x04 this is no zip at all");
        writeFile(m_dir.filePath("zip/one.tzx"), QByteArray(1000, '\x03'));
        writeFile(m_dir.filePath("zip/two.sna"), QByteArray(49179, '\x04'));
        writeFile(m_dir.filePath("zip/info.txt"), "readme");
        writeFile(m_dir.filePath("zip/three.tap"), QByteArray(77, '\x05'));
        // The order of these arguments decides the member numbers in the expected rows: info.txt
        // takes place 2 and gives no row, so two.sna is member 3 and three.tap member 4.
        ASSERT_EQ(runTool(m_dir.filePath("zip"), "zip",
                          {"-q", native(m_root + "/pack.zip").c_str(), "one.tzx", "info.txt",
                           "two.sna", "three.tap"}),
                  0);
        // Unlike zip, 7z is optional; the tests ask haveTool again and expect one row fewer
        // without it.
        if (haveTool("7z")) {
            ASSERT_EQ(runTool(m_dir.filePath("zip"), "7z",
                              {"a", "-bd", native(m_root + "/deep/more.7z").c_str(), "three.tap"}),
                      0);
        }
    }

    std::string rootPath() const { return native(m_root); }

    // Deleted from the disk with the fixture. GoogleTest makes a new fixture for each test, so a
    // test may overwrite or remove these files freely.
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(FolderScan, FindsEveryProgramFileAndArchiveMember) {
    RecordingProgress progress;
    const FolderScanResult scan = scanFiles({rootPath()}, true, progress);
    const std::string root = rootPath();
    // The zip's CRCs come from its directory, as the zip tool wrote them.
    // The last field is the content fingerprint of the file's bytes.
    auto row = [](const std::string& start, const char* name, const QByteArray& bytes,
                  const std::string& end) {
        const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // start ends with a tab and end begins with one, which puts size and CRC between them. For
        // jetpac.tap the ten fields are the folder, the file name, two empty archive fields, 300,
        // the CRC, "jetpac", an empty year, an empty publisher and the fingerprint.
        return start + std::to_string(bytes.size()) + "\t" +
               crc32Hex(Crc32(data.data(), bytes.size())) + end + "\t" +
               crc32Hex(contentFingerprint(name, data));
    };
    // The comparison is ordered: deeper folders come before the files of the folder above them,
    // and archive members stand at the place of their archive, so those of pack.zip follow
    // jetpac.tap.
    std::vector<std::string> expected = {
        row(root + "/deep/er\tManic Miner (1983)(Bug-Byte).z80\t\t\t",
            "Manic Miner (1983)(Bug-Byte).z80", QByteArray(49179, '\x02'),
            "\tManic Miner\t1983\tBug-Byte"),
        row(root + "\tjetpac.tap\t\t\t", "jetpac.tap", QByteArray(300, '\x01'), "\tjetpac\t\t"),
        row(root + "\tone.tzx\tpack.zip\\\t1\t", "one.tzx", QByteArray(1000, '\x03'), "\tone\t\t"),
        row(root + "\ttwo.sna\tpack.zip\\\t3\t", "two.sna", QByteArray(49179, '\x04'), "\ttwo\t\t"),
        row(root + "\tthree.tap\tpack.zip\\\t4\t", "three.tap", QByteArray(77, '\x05'),
            "\tthree\t\t"),
    };
    // Inserted at index 1 because "/deep" comes after "/deep/er" and before the files of the root.
    if (haveTool("7z"))
        expected.insert(expected.begin() + 1,
                        row(root + "/deep\tthree.tap\tmore.7z\\\t1\t", "three.tap",
                            QByteArray(77, '\x05'), "\tthree\t\t"));
    EXPECT_EQ(scan.rows, expected);
    // Only the damaged archive is a problem; notes.txt and the info.txt inside the zip are left
    // out without a message.
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_NE(scan.problems[0].find("broken.zip"), std::string::npos);
    EXPECT_FALSE(scan.stopped);
    EXPECT_EQ(progress.last().caption, "Scanning files...");

    // With archives switched off broken.zip is not a problem either. The two rows left are
    // jetpac.tap and the Manic Miner snapshot.
    const FolderScanResult plain = scanFiles({rootPath()}, false, progress);
    EXPECT_EQ(plain.rows.size(), 2u) << "without archives only the loose files";
    EXPECT_TRUE(plain.problems.empty());
}

// Merges the same folder three times into one document: everything new, then nothing changed, then
// one changed file and one changed file behind a locked line. The steps build on each other, so
// their order matters.
TEST_F(FolderScan, RescanUpdatesChangedFilesAndLeavesLockedLinesAlone) {
    CatalogueDocument document;
    RecordingProgress progress;
    MergeResult first = mergeScan(document, scanFiles({rootPath()}, true, progress), progress);
    // Two loose files and three zip members make 5; the member of the 7z makes 6.
    const int files = haveTool("7z") ? 6 : 5;
    EXPECT_EQ(first.added, files);
    TDatabaseGrid& games = document.DetectionTable();
    ASSERT_GE(games.ColumnIndex("CRC"), 0) << "the columns the rows need are switched on";
    ASSERT_GE(games.ColumnIndex("File size"), 0);
    for (const GameLine& line : readLines(document))
        EXPECT_EQ(line.flags, "VN") << line;

    // A merge without changes still touches the flags: the "N" of the first merge is gone
    // afterwards and "VN" becomes "V".
    MergeResult again = mergeScan(document, scanFiles({rootPath()}, true, progress), progress);
    EXPECT_EQ(countsOf(mergeSummary(again)),
              "0 new, 0 updated, " + std::to_string(files) + " unchanged, 0 locked");
    for (const GameLine& line : readLines(document))
        EXPECT_EQ(line.flags, "V") << line;

    // jetpac.tap grows; the Manic Miner line is locked and its file changes too.
    writeFile(m_root + "/jetpac.tap", QByteArray(301, '\x01'));
    // Shrinks the file from 49179 to 10 bytes, so that a merge ignoring the lock would show in the
    // size column.
    writeFile(m_root + "/deep/er/Manic Miner (1983)(Bug-Byte).z80", QByteArray(10, '\x09'));
    int manic = 0, jetpac = 0;
    // Grid rows count from 1, so 0 can stand for "not found" in manic and jetpac. The lines are
    // looked up by file name, which keeps the test free of the order the merge gives them.
    for (int row = 1; row <= games.RecordCount(); ++row) {
        const std::string name(games.cell(games.ColumnIndex("File name"), row));
        if (name == "jetpac.tap")
            jetpac = row;
        if (name.rfind("Manic", 0) == 0)
            manic = row;
    }
    ASSERT_GT(manic, 0);
    ASSERT_GT(jetpac, 0);
    // Has to come before the third merge, which is the one expected to respect the lock.
    SetLock(games, manic, true);
    MergeResult third = mergeScan(document, scanFiles({rootPath()}, true, progress), progress);
    // Both changed files leave the unchanged count: with 5 files that gives 1 updated, 1 locked
    // and 3 unchanged.
    EXPECT_EQ(countsOf(mergeSummary(third)),
              "0 new, 1 updated, " + std::to_string(files - 2) + " unchanged, 1 locked");
    EXPECT_EQ(games.cell(games.ColumnIndex("File size"), jetpac), "301");
    EXPECT_EQ(games.cell(games.ColumnIndex("Flags"), jetpac), "VU");
    // The locked line keeps the size of the first scan although the file now has 10 bytes, and its
    // flags get no "U".
    EXPECT_EQ(games.cell(games.ColumnIndex("File size"), manic), "49179");
    EXPECT_EQ(games.cell(games.ColumnIndex("Flags"), manic), "VL");
}

// Each runCli call gets the catalogue only as a path, so "unchanged" in the second run shows that
// the first one saved its lines. A damaged archive is reported but leaves the exit status at 0.
TEST_F(FolderScan, CommandLineScanSavesAndCounts) {
    const QString catalogue = m_dir.filePath("scan.ldb");
    ASSERT_EQ(runCli({"new", catalogue}).status, 0);
    const int files = haveTool("7z") ? 6 : 5;
    CliRun run = runCli({"scan", catalogue, m_root});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countsOf(run.out),
              std::to_string(files) + " new, 0 updated, 0 unchanged, 0 locked\n");
    EXPECT_NE(run.err.find("broken.zip"), std::string::npos)
        << "the damaged archive is named on stderr";
    run = runCli({"scan", catalogue, m_root});
    EXPECT_EQ(countsOf(run.out),
              "0 new, 0 updated, " + std::to_string(files) + " unchanged, 0 locked\n");
    // Counts cover only what was scanned: the other catalogue lines do not appear as unchanged.
    run = runCli({"scan", catalogue, m_root + "/jetpac.tap", "--no-archives"});
    EXPECT_EQ(run.out, "0 new, 0 updated, 1 unchanged, 0 locked\n")
        << "a single file is scanned too";
    // Status 2 answers a command without a folder to scan, status 1 a catalogue file that does not
    // exist.
    run = runCli({"scan", catalogue});
    EXPECT_EQ(run.status, 2);
    run = runCli({"scan", m_dir.filePath("missing.ldb"), m_root});
    EXPECT_EQ(run.status, 1);
}

TEST_F(FolderScan, StopWhileListingLeavesTheCatalogueUnchanged) {
    // Enough entries for the listing to report progress.
    for (int i = 0; i < 300; ++i)
        writeFile(m_root + QString("/many/game%1.tap").arg(i), QByteArray(20, '\x07'));
    CatalogueDocument document;
    RecordingProgress quiet;
    // Gives the catalogue some lines with fresh flags first. A stopped merge that still ran its
    // flag step would turn their "VN" into "V" and fail the comparison with before.
    mergeScan(document, scanFiles({rootPath() + "/deep"}, true, quiet), quiet);
    const std::vector<GameLine> before = readLines(document);
    const std::string columns = document.DetectionTable().DatabaseColumns();
    // Clears both change marks left by the setup merge, so that HasChanged() at the end speaks
    // only of the stopped one.
    document.DetectionTable().setHasChanged(false);
    document.DirectoriesTable().setHasChanged(false);

    // Stops as soon as the listing of files reports progress.
    RecordingProgress progress;
    // Waits for a reported position and not just for the start of the listing, so the stop falls
    // in the middle of the work.
    progress.stopWhen = [](const RecordingProgress& p) {
        return p.last().caption == kListingCaption && !p.allPositions.empty();
    };
    const FolderScanResult scan = scanFiles({rootPath()}, true, progress);
    EXPECT_TRUE(scan.stopped);
    EXPECT_TRUE(scan.rows.empty());
    // The reading would be a second operation, as the unstopped scan below shows with its two
    // starts. The stopped listing is still finished once.
    ASSERT_EQ(progress.operations.size(), 1u) << "nothing is read after the stop";
    EXPECT_EQ(progress.last().caption, "Listing files...");
    EXPECT_TRUE(progress.last().stoppable);
    EXPECT_EQ(progress.last().maximum, 0);
    EXPECT_EQ(progress.finishes, 1);
    // The stop travels inside the scan result: mergeScan has to see it there and leave lines,
    // columns, flags and change marks as they are.
    const MergeResult result = mergeScan(document, scan, progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(mergeSummary(result), "0 new, 0 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(readLines(document), before) << "flags of the last merge are kept too";
    EXPECT_EQ(document.DetectionTable().DatabaseColumns(), columns);
    EXPECT_FALSE(document.HasChanged());

    // Unstopped, the listing reports as it goes and the reading follows.
    RecordingProgress counted;
    const FolderScanResult whole = scanFiles({rootPath()}, true, counted);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(counted.starts, 2);
    EXPECT_EQ(whole.rows.size(), 300u + (haveTool("7z") ? 6u : 5u));
}

// A progress that runs an action when the reading of files begins, between
// the listing and the reading; it stops the scan once it is asked after
// stopAfterPositions positions of the reading.
RecordingProgress betweenListingAndReading(std::function<void()> action,
                                           int stopAfterPositions = -1) {
    RecordingProgress progress;
    // The hook takes its own copy of action, since progress is returned and outlives this call.
    // Whatever action itself refers to must live until the scan is over.
    progress.onStart = [action](const RecordingProgress::Operation& operation) {
        if (operation.caption == kScanningCaption && action)
            action();
    };
    // The default of -1 sets no stop at all. With 0 the first recorded position is enough, because
    // 1 > 0; with 2 it would take three.
    if (stopAfterPositions >= 0)
        progress.stopWhen = [stopAfterPositions](const RecordingProgress& p) {
            return p.last().caption == kScanningCaption &&
                   int(p.last().positions.size()) > stopAfterPositions;
        };
    return progress;
}

// The positions of the reading of files.
std::vector<int> readingPositions(const RecordingProgress& progress) {
    // Stays empty when the scan never came to the reading.
    std::vector<int> positions;
    for (const RecordingProgress::Operation& operation : progress.operations)
        if (operation.caption == kScanningCaption)
            positions.insert(positions.end(), operation.positions.begin(),
                             operation.positions.end());
    return positions;
}

// A file swapped for a named pipe after it was listed is named as a problem;
// the scan neither waits on the pipe nor stops.
TEST_F(FolderScan, AFileSwappedForAPipeIsNamedNotWaitedOn) {
    const std::string swapped = rootPath() + "/jetpac.tap";
    // The swap runs when the reading starts, so the scan already has jetpac.tap in its list as an
    // ordinary file. Opening a pipe for reading normally blocks until a writer appears, which is
    // why the scan runs inside finishesBesideFifo.
    RecordingProgress progress = betweenListingAndReading([&] {
        QFile::remove(QString::fromStdString(swapped));
        ASSERT_TRUE(makeFifo(swapped));
    });
    FolderScanResult scan;
    EXPECT_TRUE(
        finishesBesideFifo(swapped, [&] { scan = scanFiles({rootPath()}, true, progress); }));
    EXPECT_FALSE(scan.stopped);
    EXPECT_EQ(std::count_if(scan.rows.begin(), scan.rows.end(),
                            [](const std::string& row) {
                                return row.find("jetpac.tap") != std::string::npos;
                            }),
              0);
    EXPECT_NE(
        std::find(scan.problems.begin(), scan.problems.end(), swapped + ": not a regular file"),
        scan.problems.end());
    // One row fewer than the 6 or 5 of the untouched folder.
    EXPECT_EQ(scan.rows.size(), haveTool("7z") ? 5u : 4u) << "the other files are read";
}

// bzip2 streams of zeros, one after the other, as bzip2 itself unpacks them.
QByteArray zeroStreams(const QString& folder, int megabytes, int copies) {
    // The size is computed in int, so megabytes must stay below 2048. An empty result means that
    // bzip2 failed or its output could not be opened.
    writeFile(folder + "/zeros", QByteArray(megabytes * 1024 * 1024, '\0'));
    // -k keeps the input and -f overwrites the zeros.bz2 of an earlier call, which matters because
    // the test below calls this twice for one folder.
    if (runTool(folder, "bzip2", {"-k", "-f", "zeros"}) != 0)
        return {};
    QFile packed(folder + "/zeros.bz2");
    if (!packed.open(QIODevice::ReadOnly))
        return {};
    const QByteArray one = packed.readAll();
    QByteArray all;
    for (int i = 0; i < copies; ++i)
        all += one;
    return all;
}

// A few kilobytes that unpack to gigabytes: the member is read no further than
// 64 MiB and named among the problems; a member below that is read inside the
// reach of Stop.
TEST_F(FolderScan, AMemberThatUnpacksWithoutEndIsCutAndStopReachesIntoALongOne) {
    if (!haveTool("bzip2"))
        GTEST_SKIP() << "bzip2 is not installed";
    const QString work = m_dir.filePath("bombs");
    QDir().mkpath(work);
    // 16 MiB of zeros per stream, 4096 streams: 64 GiB.
    const QByteArray bomb = zeroStreams(work, 16, 4096);
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_LT(bomb.size(), 1024 * 1024);
    // Goes into a folder of its own, so the scan does not meet the zeros and zeros.bz2 left in
    // work.
    writeFile(work + "/in/bomb.tap.bz2", bomb);
    RecordingProgress quiet;
    const FolderScanResult scan = scanFiles({native(work + "/in")}, true, quiet);
    // Reaching the limit is a problem of that one file, not a stop: the cut member gives no row
    // and the scan ends normally.
    EXPECT_FALSE(scan.stopped);
    EXPECT_TRUE(scan.rows.empty());
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_EQ(scan.problems[0], native(work + "/in/bomb.tap.bz2") +
                                    ": bomb.tap: unpacks to more than 64 MiB, no Spectrum file is "
                                    "that large; the rest of the archive is not read");

    // 48 MiB: under the limit, and Stop is looked at while it is read.
    writeFile(work + "/long/long.tap.bz2", zeroStreams(work, 16, 3));
    // No action, and a stop at the first position reported by the reading.
    RecordingProgress stopping = betweenListingAndReading(nullptr, 0);
    const FolderScanResult stopped = scanFiles({native(work + "/long")}, true, stopping);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.rows.empty()) << "stopped before the member was read to its end";
    ASSERT_FALSE(readingPositions(stopping).empty());
    EXPECT_EQ(readingPositions(stopping).front(), 0) << "asked inside the first file";

    RecordingProgress unstopped = betweenListingAndReading(nullptr);
    const FolderScanResult whole = scanFiles({native(work + "/long")}, true, unstopped);
    ASSERT_EQ(whole.rows.size(), 1u);
    // 48 MiB is 50331648 bytes; the tabs on both sides make sure that a whole field matches.
    EXPECT_NE(whole.rows[0].find("\t" + std::to_string(48 * 1024 * 1024) + "\t"),
              std::string::npos);
}

} // namespace
