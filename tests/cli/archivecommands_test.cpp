// shelvio-cli list-archive and extract, run as a user runs them: a real process
// against archives made by the real archivers.
#include "archivetools.h"

#include "archives/zipfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "clirun.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own folder with sample members and two archives made from them: t.zip, which
// is open, and p.zip, which needs a password. The folder and all that a test adds to it vanish
// with m_dir.
class ArchiveCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Without the built program there is nothing to run, so the tests are skipped and do not
        // fail.
        if (!QFileInfo(SHELVIO_CLI).isExecutable()) {
            GTEST_SKIP() << "shelvio-cli is not built";
        }
        writeSampleMembers(m_dir.path());
        // zip stores b.tap ahead of A.TZX, as named here, so sorting has an order to change. The
        // -r option takes in what lies inside the folder.
        ASSERT_EQ(runTool(m_dir.path(), "zip",
                          {"-q", "-r", "t.zip", "b.tap", "A.TZX", "folder", "empty.tap"}),
                  0);
        ASSERT_EQ(runTool(m_dir.path(), "zip", {"-q", "-P", "secret", "p.zip", "b.tap"}), 0);
    }

    QString testPath(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ArchiveCommandsTest, ListArchivePrintsTheMemberLines) {
    // Pairs command-line options with the arguments that ListMembers needs for the same listing.
    struct Case {
        QStringList options;
        bool sort;
        bool numbering;
        std::string masks;
    };
    // The masks are given once as a separate argument and once after an equals sign, so both
    // spellings are covered.
    const std::vector<Case> cases = {
        {{}, false, false, "*.*"},
        {{"--sort"}, true, false, "*.*"},
        {{"--sort", "--numbering"}, true, true, "*.*"},
        {{"--masks", "*.tap;*.tzx", "--numbering"}, false, true, "*.tap;*.tzx"},
        {{"--masks=*.TZX"}, false, false, "*.TZX"},
    };
    // The expected text comes from calling ListMembers in this process on the same archive. The
    // command must print those lines unchanged and in the same order, each ended by a line feed.
    for (const Case& c : cases) {
        const CliRun run = runCli(QStringList{"list-archive", testPath("t.zip")} + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        Tcompressedfile file;
        ASSERT_EQ(
            file.ListMembers(native(testPath("t.zip")), false, false, c.sort, c.numbering, c.masks),
            kListOk);
        std::string expected;
        for (const std::string& line : file.members()) {
            expected += line + "\n";
        }
        EXPECT_EQ(run.out, expected) << c.options.join(' ').toStdString();
    }
    // The comparison above would miss a mistake shared by both sides, so these checks use fixed
    // text. A.TZX comes first although b.tap was stored first, and a line holds the name, a tab,
    // the size of 3000 and another tab. The option also stands ahead of the archive here.
    const CliRun sorted = runCli({"list-archive", "--sort", testPath("t.zip")});
    EXPECT_EQ(sorted.out.substr(0, 6), "A.TZX\t");
    EXPECT_NE(sorted.out.find("\nb.tap\t3000\t"), std::string::npos) << sorted.out;
}

TEST_F(ArchiveCommandsTest, UnusableArchivesExitWithOneLineSayingWhy) {
    writeFile(testPath("text.zip"), "no archive\n");
    writeFile(testPath("half.tgz"), "");
    ASSERT_EQ(runTool(m_dir.path(), "tar", {"czf", "whole.tgz", "b.tap", "A.TZX"}), 0);
    const QByteArray whole = readFile(testPath("whole.tgz"));
    // Half of a good archive still begins like one, so it must be reported as damaged and not as
    // an unknown format.
    writeFile(testPath("half.tgz"), whole.left(whole.size() / 2));
    // The arj archiver is optional; its case is added below only where the tool exists.
    if (haveTool("arj")) {
        ASSERT_EQ(runTool(m_dir.path(), "arj", {"a", "t.arj", "b.tap"}), 0);
    }
    struct Case {
        QString archive;
        std::string message;
    };
    std::vector<Case> cases = {
        {"nothere.zip", "no such file"},
        {"p.zip", "password-protected archive"},
        {"text.zip", "not an archive this program can read"},
        {"b.tap", "not an archive this program can read"},
        {"half.tgz", "damaged archive"},
    };
    if (haveTool("arj")) {
        // A sound archive of a kind the program does not read gets the same message as plain text.
        cases.push_back({"t.arj", "not an archive this program can read"});
    }
    // Root may read a file whatever its permissions, so the locked archive proves something only
    // for an ordinary user.
    if (geteuid() != 0) {
        writeFile(testPath("locked.zip"), readFile(testPath("t.zip")));
        // Write permission alone leaves the owner unable to read the file.
        QFile::setPermissions(testPath("locked.zip"), QFileDevice::WriteOwner);
        cases.push_back({"locked.zip", "cannot be read: Permission denied"});
    }
    for (const Case& c : cases) {
        const CliRun run = runCli({"list-archive", testPath(c.archive)});
        EXPECT_EQ(run.status, 1) << c.archive.toStdString();
        EXPECT_EQ(run.out, "");
        // Only the beginning is compared, since more detail may follow the message. One line feed
        // in total, and that at the end, proves that the error is a single complete line.
        const std::string prefix = "shelvio-cli: " + native(testPath(c.archive)) + ": " + c.message;
        EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST_F(ArchiveCommandsTest, ExtractWritesOneMember) {
    // The missing output folder is not created by the command. The error has to name the output
    // path, not the archive; the reason after it is left open.
    const CliRun run =
        runCli({"extract", testPath("t.zip"), "folder/game.tap", testPath("out/game.tap")});
    EXPECT_EQ(run.status, 1) << "the folder out does not exist yet";
    EXPECT_EQ(run.err.rfind("shelvio-cli: " + native(testPath("out/game.tap")) + ": ", 0), 0u)
        << run.err;

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("out"));
    // The member is asked for with other capitals and a backslash, and must still find
    // folder/game.tap.
    const CliRun done =
        runCli({"extract", testPath("t.zip"), "FOLDER\\game.tap", testPath("out/game.tap")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(readFile(testPath("out/game.tap")), QByteArray("game data in a folder"));

    struct Case {
        QString archive;
        std::string member;
        std::string message;
    };
    // A missing member, an empty one, an encrypted one and a missing archive all name the archive
    // in the error, and none may leave an output file.
    for (const Case& c : {Case{"t.zip", "nothere.tap", "no member named \"nothere.tap\""},
                          Case{"t.zip", "empty.tap", "the member is empty"},
                          Case{"p.zip", "b.tap", "\"b.tap\" is password-protected"},
                          Case{"nothere.zip", "b.tap", "no such file"}}) {
        const CliRun failed = runCli({"extract", testPath(c.archive),
                                      QString::fromStdString(c.member), testPath("out/x.tap")});
        EXPECT_EQ(failed.status, 1) << c.member;
        EXPECT_EQ(failed.err,
                  "shelvio-cli: " + native(testPath(c.archive)) + ": " + c.message + "\n");
        EXPECT_FALSE(QFileInfo::exists(testPath("out/x.tap")));
    }
    // Hidden entries are listed too, so a temporary file left by the failed runs would show up
    // here.
    EXPECT_EQ(
        QDir(testPath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"game.tap"});
}

// An output that is no regular file is left as it is: the extracted member
// would take its place. "-" is standard output.
TEST_F(ArchiveCommandsTest, ExtractRefusesOutputsThatAreNoFilesAndWritesDashToStandardOutput) {
    const QString fifo = testPath("pipe.tap");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = testPath("link.tap");
    // The target is relative and resolves in the link's own folder, so the link leads to the FIFO.
    ASSERT_EQ(symlink("pipe.tap", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.tap"));
    struct Case {
        QString output;
        std::string reason;
    };
    for (const Case& c : {Case{fifo, "is not a regular file"}, Case{link, "is not a regular file"},
                          Case{testPath("folder.tap"), "is a folder, not a file"}}) {
        const CliRun run = runCli({"extract", testPath("t.zip"), "b.tap", c.output});
        EXPECT_EQ(run.status, 1) << c.output.toStdString();
        EXPECT_EQ(run.err,
                  "shelvio-cli: " + native(c.output) + ": " + c.reason + "; left as it is\n");
    }
    // The messages alone do not prove that the outputs survived, so their kinds are checked after
    // the runs.
    EXPECT_TRUE(QFileInfo(fifo).isSymLink() == false && QFileInfo(link).isSymLink());
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // lstat looks at the link itself, where stat would follow it and report the FIFO.
    ASSERT_EQ(lstat(QFile::encodeName(link).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    const CliRun out = runCli({"extract", testPath("t.zip"), "folder/game.tap", "-"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "game data in a folder");
    EXPECT_FALSE(QFileInfo::exists(testPath("-")));
}

TEST_F(ArchiveCommandsTest, BadUsageExitsWithTwo) {
    // Covers too few and too many operands, unknown options and an option without its value.
    // Status 2 sets wrong usage apart from status 1, which reports a failure with the files.
    const std::vector<QStringList> cases = {
        {"list-archive"},
        {"list-archive", testPath("t.zip"), testPath("p.zip")},
        {"list-archive", testPath("t.zip"), "--bogus"},
        {"list-archive", testPath("t.zip"), "--masks"},
        {"extract", testPath("t.zip"), "b.tap"},
        {"extract", testPath("t.zip"), "b.tap", testPath("a"), testPath("b")},
        {"extract", "--force", testPath("t.zip"), "b.tap", testPath("a")},
    };
    for (const QStringList& arguments : cases) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.rfind("shelvio-cli: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
