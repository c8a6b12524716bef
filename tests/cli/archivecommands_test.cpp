// shelvio-cli list-archive and extract, run as a user runs them: a real process
// against archives made by the real archivers.
#include "archivetools.h"

#include "archives/zipfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "clirun.h"

#include <unistd.h>

namespace {

class ArchiveCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (!QFileInfo(SHELVIO_CLI).isExecutable()) {
            GTEST_SKIP() << "shelvio-cli is not built";
        }
        WriteSampleMembers(dir.path());
        ASSERT_EQ(RunTool(dir.path(), "zip",
                          {"-q", "-r", "t.zip", "b.tap", "A.TZX", "folder", "empty.tap"}),
                  0);
        ASSERT_EQ(RunTool(dir.path(), "zip", {"-q", "-P", "secret", "p.zip", "b.tap"}), 0);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ArchiveCommandsTest, ListArchivePrintsTheMemberLines) {
    struct Case {
        QStringList options;
        bool sort;
        bool numbering;
        std::string masks;
    };
    const std::vector<Case> cases = {
        {{}, false, false, "*.*"},
        {{"--sort"}, true, false, "*.*"},
        {{"--sort", "--numbering"}, true, true, "*.*"},
        {{"--masks", "*.tap;*.tzx", "--numbering"}, false, true, "*.tap;*.tzx"},
        {{"--masks=*.TZX"}, false, false, "*.TZX"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(QStringList{"list-archive", Path("t.zip")} + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        Tcompressedfile file;
        ASSERT_EQ(
            file.ListMembers(Native(Path("t.zip")), false, false, c.sort, c.numbering, c.masks),
            kListOk);
        std::string expected;
        for (const std::string& line : file.Members()) {
            expected += line + "\n";
        }
        EXPECT_EQ(run.out, expected) << c.options.join(' ').toStdString();
    }
    const CliRun sorted = Cli({"list-archive", "--sort", Path("t.zip")});
    EXPECT_EQ(sorted.out.substr(0, 6), "A.TZX\t");
    EXPECT_NE(sorted.out.find("\nb.tap\t3000\t"), std::string::npos) << sorted.out;
}

TEST_F(ArchiveCommandsTest, UnusableArchivesExitWithOneLineSayingWhy) {
    WriteFile(Path("text.zip"), "no archive\n");
    WriteFile(Path("half.tgz"), "");
    ASSERT_EQ(RunTool(dir.path(), "tar", {"czf", "whole.tgz", "b.tap", "A.TZX"}), 0);
    const QByteArray whole = ReadFile(Path("whole.tgz"));
    WriteFile(Path("half.tgz"), whole.left(whole.size() / 2));
    if (HaveTool("arj")) {
        ASSERT_EQ(RunTool(dir.path(), "arj", {"a", "t.arj", "b.tap"}), 0);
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
    if (HaveTool("arj")) {
        cases.push_back({"t.arj", "not an archive this program can read"});
    }
    if (geteuid() != 0) {
        WriteFile(Path("locked.zip"), ReadFile(Path("t.zip")));
        QFile::setPermissions(Path("locked.zip"), QFileDevice::WriteOwner);
        cases.push_back({"locked.zip", "cannot be read: Permission denied"});
    }
    for (const Case& c : cases) {
        const CliRun run = Cli({"list-archive", Path(c.archive)});
        EXPECT_EQ(run.status, 1) << c.archive.toStdString();
        EXPECT_EQ(run.out, "");
        const std::string prefix = "shelvio-cli: " + Native(Path(c.archive)) + ": " + c.message;
        EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST_F(ArchiveCommandsTest, ExtractWritesOneMember) {
    const CliRun run = Cli({"extract", Path("t.zip"), "folder/game.tap", Path("out/game.tap")});
    EXPECT_EQ(run.status, 1) << "the folder out does not exist yet";
    EXPECT_EQ(run.err.rfind("shelvio-cli: " + Native(Path("out/game.tap")) + ": ", 0), 0u)
        << run.err;

    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const CliRun done = Cli({"extract", Path("t.zip"), "FOLDER\\game.tap", Path("out/game.tap")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(ReadFile(Path("out/game.tap")), QByteArray("game data in a folder"));

    struct Case {
        QString archive;
        std::string member;
        std::string message;
    };
    for (const Case& c : {Case{"t.zip", "nothere.tap", "no member named \"nothere.tap\""},
                          Case{"t.zip", "empty.tap", "the member is empty"},
                          Case{"p.zip", "b.tap", "\"b.tap\" is password-protected"},
                          Case{"nothere.zip", "b.tap", "no such file"}}) {
        const CliRun failed =
            Cli({"extract", Path(c.archive), QString::fromStdString(c.member), Path("out/x.tap")});
        EXPECT_EQ(failed.status, 1) << c.member;
        EXPECT_EQ(failed.err, "shelvio-cli: " + Native(Path(c.archive)) + ": " + c.message + "\n");
        EXPECT_FALSE(QFileInfo::exists(Path("out/x.tap")));
    }
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"game.tap"});
}

TEST_F(ArchiveCommandsTest, BadUsageExitsWithTwo) {
    const std::vector<QStringList> cases = {
        {"list-archive"},
        {"list-archive", Path("t.zip"), Path("p.zip")},
        {"list-archive", Path("t.zip"), "--bogus"},
        {"list-archive", Path("t.zip"), "--masks"},
        {"extract", Path("t.zip"), "b.tap"},
        {"extract", Path("t.zip"), "b.tap", Path("a"), Path("b")},
        {"extract", "--force", Path("t.zip"), "b.tap", Path("a")},
    };
    for (const QStringList& arguments : cases) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.rfind("shelvio-cli: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
