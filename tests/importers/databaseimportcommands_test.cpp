// shelvio-cli import-sgd, import-specbase and import-warajevo on the golden
// folders, run as a user runs them.
#include "clirun.h"
#include "databaseimporttest.h"
#include "goldenfolders.h"
#include "importtesttables.h"

#include <QTemporaryDir>

namespace {

// Each test gets its own temporary folder and an empty catalogue made there by the program's own
// new command. The catalogue stays on disk between runs, so a second runCli call in a test merges
// into what the first one saved.
class DatabaseImportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_dir.path().toStdString();
        m_catalogue = m_dir.filePath("games.ldb");
        ASSERT_EQ(runCli({"new", m_catalogue}).status, 0);
    }
    // Opens the catalogue file afresh at each call, so the tests see what a command saved and not
    // what it held in memory. The check is an EXPECT because a googletest ASSERT returns no value
    // and so does not compile in a function that returns one.
    std::vector<RowValues> rows(const std::vector<std::string>& columns) {
        CatalogueDocument document;
        std::string error;
        EXPECT_TRUE(document.open(m_catalogue.toStdString(), error)) << error;
        return gamesRows(document, columns);
    }
    static QString q(const std::string& text) { return QString::fromStdString(text); }

    QTemporaryDir m_dir;
    std::string m_root;
    QString m_catalogue;
};

TEST_F(DatabaseImportCommands, ImportSgdGuessesTheDriveAndMergesAgain) {
    const std::string folder = makeSgdFolder(m_root);
    const std::string games = m_root + "/dos/Games/Spectrum";
    CliRun run = runCli({"import-sgd", m_catalogue, q(folder)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countsOf(run.out), "2 new, 0 updated, 0 unchanged, 0 locked\n");
    // The guessed drive is told on the error stream, which leaves the counts to standard output.
    EXPECT_NE(run.err.find("drive C: is " + m_root + "/dos"), std::string::npos) << run.err;
    EXPECT_EQ(rows({"Game name", "Model", "Origin", "File name", "Directory", "Flags"}),
              (std::vector<RowValues>{{"Jet Pac", "48k", "Original", "JetPac.tap", games, "VN"},
                                      {"Atic Atac", "48k/128k", "", "aticatac.z80", games, "VN"}}))
        << "every data column is taken and its column made";

    // The same folder again: the two lines already there match and count as unchanged, and
    // --non-existing lets in a third entry that the first run left out.
    run = runCli({"import-sgd", m_catalogue, q(folder), "--non-existing"});
    EXPECT_EQ(run.out, "1 new, 0 updated, 2 unchanged, 0 locked\n") << run.err;
    // With C: on a folder that does not exist no file is found. Entries not found are left out of
    // the counts altogether, even the ones already catalogued, and the run still succeeds.
    run = runCli({"import-sgd", m_catalogue, q(folder), "--drive", q("C=" + m_root + "/nowhere")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countsOf(run.out), "0 new, 0 updated, 0 unchanged, 0 locked\n")
        << "--drive overrides the guess";
}

TEST_F(DatabaseImportCommands, ColumnsNamesTheDataToTakeBesideFileAndFolder) {
    const std::string folder = makeSgdFolder(m_root);
    // Column names are matched without regard to case: "name" fills Game name and "YEAR" fills
    // Year. Model is there but stays empty, while Origin is never made, which gamesRows shows as
    // "<no column>".
    CliRun run = runCli({"import-sgd", m_catalogue, q(folder), "--columns", "name|YEAR"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rows({"Game name", "Year", "Model", "File name", "Origin"}),
              (std::vector<RowValues>{{"Jet Pac", "1983", "", "JetPac.tap", "<no column>"},
                                      {"Atic Atac", "1983", "", "aticatac.z80", "<no column>"}}))
        << "no column is made for data not taken";
    // An unknown name in the list is a bad argument, hence status 2, and the error repeats it.
    run = runCli({"import-sgd", m_catalogue, q(folder), "--columns", "Name|Colour"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Colour"), std::string::npos) << run.err;
}

TEST_F(DatabaseImportCommands, TheQuestionIsAnsweredNoUnlessYes) {
    const std::string folder = makeSgdFolder(m_root, false);
    CliRun run = runCli({"import-sgd", m_catalogue, q(folder), "--non-existing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("No GAMEDIR found in SGD.INI. Continue anyway? No"), std::string::npos)
        << run.err;
    // Three new lines also show that the refused run saved nothing, as lines it had left behind
    // would count as unchanged here.
    run = runCli({"import-sgd", m_catalogue, q(folder), "--non-existing", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3 new, 0 updated, 0 unchanged, 0 locked\n");
}

TEST_F(DatabaseImportCommands, ImportSpecBaseAndWarajevo) {
    CliRun run = runCli({"import-specbase", m_catalogue, q(makeSpecBaseFolder(m_root))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countsOf(run.out), "2 new, 0 updated, 0 unchanged, 0 locked\n");
    // Goes into the catalogue that SpecBase has just filled. Only the name and the type are asked
    // for, yet "#" and Volume ID are filled too.
    run = runCli({"import-warajevo", m_catalogue, q(makeWarajevoFolder(m_root)), "--columns",
                  "PUNOIME|vrsta"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countsOf(run.out), "4 new, 0 updated, 0 unchanged, 0 locked\n")
        << "Warajevo gives the files numbers (\"#\"), so they are lines of their own";
    EXPECT_EQ(rows({"Game name", "Game type", "File name", "#", "Volume ID"}),
              (std::vector<RowValues>{{"Jet Pac", "", "JetPac.tap", "", ""},
                                      {"Atic Atac", "", "aticatac.z80", "", ""},
                                      {"Jet Pac", "Arcade", "JetPac.tap", "01", "TAPE 1"},
                                      {"Atic Atac", "ARC", "aticatac.z80", "02", "DISK 2"},
                                      {"Micro", "arcd", "Micro.mdr", "04", "CARTRIDGE1"},
                                      {"Full path", "Arcade", "JetPac.tap", "05", "CD 1"}}))
        << "the file entry always comes whole, with its Volume ID column";
}

TEST_F(DatabaseImportCommands, RefusesBadArgumentsAndFolders) {
    // A good folder, so that each of the next three refusals comes from the argument at fault: no
    // folder, two folders, a drive without "=". These give status 2.
    const std::string folder = makeSgdFolder(m_root);
    EXPECT_EQ(runCli({"import-sgd", m_catalogue}).status, 2);
    EXPECT_EQ(runCli({"import-sgd", m_catalogue, q(folder), q(folder)}).status, 2);
    EXPECT_EQ(runCli({"import-sgd", m_catalogue, q(folder), "--drive", "C"}).status, 2);
    // From here the arguments are well formed but what they point to does not serve, which gives
    // status 1.
    CliRun run = runCli({"import-specbase", m_catalogue, q(folder)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("holds no SpecBase catalogue"), std::string::npos) << run.err;
    EXPECT_EQ(runCli({"import-warajevo", m_dir.filePath("missing.ldb"), q(folder)}).status, 1);
}

} // namespace
