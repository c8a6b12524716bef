// The demo collection that makedemo writes: every file of the demo catalogue
// is there and genuine. Tapes are read back by tzxlist (fuse-emulator-utils)
// (and the BASIC loader by listbasic) and the snapshot by snapdump where they
// are installed; the archives are read
// by the program's own archive reader; shelvio-cli check finds every line.
#include "archivetools.h"
#include "clirun.h"
#include "xdgtesttree.h"

#include "archives/zipfiles.h"
#include "engine/stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new QTemporaryDir;
        ASSERT_TRUE(s_folder->isValid());
        ASSERT_EQ(runTool(s_folder->path(), SHELVIO_MAKEDEMO, {s_folder->path() + "/demo"}), 0);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    static QString testPath(const QString& relative) {
        return s_folder->path() + "/demo/" + relative;
    }

    static QTemporaryDir* s_folder;
};

QTemporaryDir* DemoTest::s_folder = nullptr;

// A tape of the demo: a file, or a member of one of its archives.
struct TapeCase {
    const char* name;
    const char* file;   // below the demo folder
    const char* member; // empty for a loose file
    const char* title;  // the program's name on tape (ten characters at most)
};

void PrintTo(const TapeCase& c, std::ostream* os) {
    *os << c.name;
}

class DemoTapeTest : public DemoTest, public ::testing::WithParamInterface<TapeCase> {};

TEST_P(DemoTapeTest, HoldsLoaderScreenAndProgramWithGoodChecksums) {
    const TapeCase& c = GetParam();
    QString tape = testPath(c.file);
    ASSERT_TRUE(QFileInfo(tape).isFile()) << c.file;
    if (*c.member) {
        // The archive reader lists the member and extracts it.
        Tcompressedfile archive;
        ASSERT_EQ(archive.ListMembers(native(tape), true, false, true, false, "*.*"), kListOk);
        ASSERT_EQ(archive.MemberCount(), 1);
        EXPECT_EQ(archive.members()[0].substr(0, archive.members()[0].find('\t')), c.member);
        MemoryStream memory;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        ASSERT_EQ(archive.ExtractToStream(native(tape), c.member, true, memory, crc, size),
                  kExtractOk);
        EXPECT_GT(size, 7000);
        tape = s_folder->path() + "/" + QFileInfo(QString::fromStdString(c.member)).fileName();
        writeFile(tape, QByteArray::fromStdString(archive.buffer()));
    }
    if (!haveTool("tzxlist"))
        GTEST_SKIP() << "tzxlist (fuse-emulator-utils) is not installed";
    QByteArray listing;
    ASSERT_EQ(runTool(s_folder->path(), "tzxlist", {tape}, &listing), 0) << listing.toStdString();
    const std::string text = listing.toStdString();
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Standard Speed Data"), 6u) << text;
    EXPECT_EQ(count("(PASS)"), 6u) << text;
    EXPECT_EQ(count("(FAIL)"), 0u) << text;
    EXPECT_NE(text.find(std::string("Program: \"") + c.title), std::string::npos) << text;
    EXPECT_NE(text.find("LINE 10"), std::string::npos) << text;
    EXPECT_NE(text.find("SCREEN$  16384, 6912"), std::string::npos) << text;
    EXPECT_NE(text.find("CODE  32768"), std::string::npos) << text;

    // The loader as Fuse's own BASIC lister reads it.
    if (haveTool("listbasic")) {
        QByteArray basic;
        ASSERT_EQ(runTool(s_folder->path(), "listbasic", {tape}, &basic), 0) << basic.toStdString();
        EXPECT_EQ(
            basic.trimmed().toStdString(),
            "10 CLEAR 32767: LOAD \"\"SCREEN$ : LOAD \"\"CODE : RANDOMIZE USR 32768: PAUSE 0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tapes, DemoTapeTest,
    ::testing::Values(TapeCase{"Tap", "games/Tapes/Star Courier.tap", "", "Star Couri"},
                      TapeCase{"Tzx", "games/Tapes/Moon Harvest.tzx", "", "Moon Harve"},
                      TapeCase{"TapInZip", "games/Archives/Demo Tapes.zip", "tapes/Pixel Rally.tap",
                               "Pixel Rall"},
                      TapeCase{"TzxIn7z", "games/Archives/Demo Tapes.7z", "Orbit Run.tzx",
                               "Orbit Run"}),
    [](const ::testing::TestParamInfo<TapeCase>& info) { return std::string(info.param.name); });

TEST_F(DemoTest, SnapshotIsA48KMachineRunningTheTitleProgram) {
    const QString snapshot = testPath("games/Snapshots/Cave Warden.z80");
    ASSERT_TRUE(QFileInfo(snapshot).isFile());
    EXPECT_EQ(QFileInfo(snapshot).size(), 30 + 49152);
    if (!haveTool("snapdump"))
        GTEST_SKIP() << "snapdump (fuse-emulator-utils) is not installed";
    QByteArray dump;
    ASSERT_EQ(runTool(s_folder->path(), "snapdump", {snapshot}, &dump), 0) << dump.toStdString();
    EXPECT_TRUE(dump.contains("machine: Spectrum 48K")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("PC:  0x8000")) << dump.toStdString();
}

TEST_F(DemoTest, CheckFindsEveryLinesFileAndTheDetailFilesExist) {
    const CliRun run = runCli({"check", testPath("demo.ldb")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("6 present, 0 missing, 0 without a file"), std::string::npos) << run.out;

    // The detail files the lines name: pictures, screens and the info text.
    const CliRun exported = runCli({"export", testPath("demo.ldb")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    int details = 0;
    for (const QString& line : QString::fromStdString(exported.out).split('\n')) {
        for (const QString& cell : line.split('\t')) {
            if (cell.startsWith('/') &&
                (cell.endsWith(".bmp") || cell.endsWith(".scr") || cell.endsWith(".txt"))) {
                EXPECT_TRUE(QFileInfo(cell).isFile()) << cell.toStdString();
                ++details;
            }
        }
    }
    EXPECT_EQ(details, 5);
    // Extra screens are whole Spectrum screens.
    EXPECT_EQ(QFileInfo(testPath("games/Extras/Star Courier.scr")).size(), 6912);
}

// The demo's DAT names every game of the demo, loose and in the archives;
// identify works on a copy, so the other tests keep the catalogue as made.
TEST_F(DemoTest, DemoDatIdentifiesEveryGame) {
    const QString copy = testPath("identified.ldb");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(testPath("demo.ldb"), copy));
    CliRun run = runCli({"identify", copy, testPath("demo.dat")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "6 identified, 0 unknown, 0 locked\n");
    run = runCli({"have-miss", copy, testPath("demo.dat"), "--missing"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "6 of 6 games present, 0 missing\n");
    run = runCli({"duplicates", copy});
    EXPECT_EQ(run.out, "") << "six different games";
}

// A new user's first run: no association on the desktop, Fuse installed. Every
// line of the demo starts the first emulator of the fallback list (here a fake
// "fuse-gtk" first in PATH) with its game, a member of an archive extracted first.
TEST_F(DemoTest, EveryLineStartsTheFallbackEmulatorWithItsGame) {
    xdgtest::XdgTestTree tree;
    ASSERT_TRUE(tree.isValid());
    const QString output = tree.root() + "/arguments.txt";
    ASSERT_FALSE(tree.addFakeEmulator("bin/fuse-gtk", output).isEmpty());
    const char* const files[] = {"Star Courier.tap", "Moon Harvest.tzx", "Cave Warden.z80",
                                 "Pixel Rally.tap",  "Orbit Run.tzx",    "Brick Bounce.tap"};
    for (int id = 1; id <= 6; ++id) {
        QFile::remove(output);
        const CliRun run = runCli({"run", testPath("demo.ldb"), QString::number(id)});
        ASSERT_EQ(run.status, 0) << "line " << id << ": " << run.err;
        EXPECT_NE(run.out.find("/bin/fuse-gtk"), std::string::npos) << run.out;
        ASSERT_TRUE(xdgtest::waitForFile(output)) << "line " << id;
        const QStringList arguments = xdgtest::readLines(output);
        // Fuse is told the machine the lines' "Model" cells name (48K), then the game.
        ASSERT_EQ(arguments.size(), 3) << "line " << id;
        EXPECT_EQ(arguments.mid(0, 2), QStringList({"--machine", "48"})) << "line " << id;
        EXPECT_EQ(QFileInfo(arguments[2]).fileName().toStdString(), files[id - 1]);
        // Loose files are passed where they lie; members come from the temporary folder.
        EXPECT_EQ(arguments[2].startsWith(testPath("games/")), id != 4 && id != 5)
            << arguments[2].toStdString();
    }
}

// Without any emulator the message names the file and its type.
TEST_F(DemoTest, NoEmulatorAtAllSaysWhichFileAndType) {
    xdgtest::XdgTestTree tree;
    ASSERT_TRUE(tree.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tree.binDir().toUtf8()); // no emulator anywhere
    const CliRun run = runCli({"run", testPath("demo.ldb"), "1"});
    qputenv("PATH", path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("No valid application found!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(testPath("games/Tapes/Star Courier.tap").toStdString()),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("File type: application/x-spectrum-tap"), std::string::npos) << run.err;
}

} // namespace
