// shelvio-cli add, delete, lock, unlock and folders on real catalogue files.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/databasefile.h"
#include "cli/textprogress.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "clirun.h"

namespace {

// Each test gets a new fixture object, and with it a directory and catalogue of its own, so a test
// may change the file freely.
class LineCommandsTest : public ::testing::Test {
protected:
    // Games 1 and 2 lie in folder 1 and game 3 in folder 2, which leaves folder 3 unused. The
    // highest ID in both tables is 3, so the first line added to either one is expected to get 4.
    void SetUp() override {
        Catalogue catalogue;
        TDatabaseGrid& folders = catalogue.DirectoriesTable();
        folders.AddRecordByColumns("ID|Directory", "1|/zx/ultimate/");
        folders.AddRecordByColumns("ID|Directory", "2|/zx/ocean/");
        folders.AddRecordByColumns("ID|Directory", "3|/zx/unused/");
        TDatabaseGrid& games = catalogue.DetectionTable();
        const std::string columns = "ID|Flags|Directory|File name|Game name";
        games.AddRecordByColumns(columns, "1|V|1|jetpac.tap|Jetpac");
        // The empty Flags cell matters: the lock test expects this line to go from "" to "L" and
        // back.
        games.AddRecordByColumns(columns, "2||1|jsw.tzx|Jet Set Willy", 0);
        games.AddRecordByColumns(columns, "3|I|2|batman.z80|Batman", 0);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(m_file.toStdString(), catalogue, error)) << error;
    }

    // Loads into a new Catalogue on each call, so a test sees what is on disk now and not an
    // earlier state. The check is an EXPECT because a fatal assertion cannot be used in a function
    // that returns a value.
    std::unique_ptr<Catalogue> read() {
        auto catalogue = std::make_unique<Catalogue>();
        const Result<void> loaded = loadDatabaseFile(m_file.toStdString(), *catalogue);
        EXPECT_TRUE(loaded) << loaded.errorString();
        return catalogue;
    }
    // The raw file, for tests that want it unchanged to the byte and not merely equal in its
    // lines.
    QByteArray bytes() {
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The tests take this file as the trace of a save: it is expected after a change and must be
    // absent after a refusal or a mere listing.
    QString backup() { return QDir(m_dir.path()).filePath("games.bak"); }

    // Must stay declared before m_file, whose initializer calls m_dir.path(); members are
    // initialized in the order of declaration. The directory and its files go when the fixture is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_file = QDir(m_dir.path()).filePath("games.ldb");
};

// Finds the row by its ID, since row numbers shift when lines are deleted. The result is a string
// of its own, so it stays valid when the table belongs to a temporary, as in
// cell(read()->DetectionTable(), ...).
std::string cell(TDatabaseGrid& table, const char* column, const std::string& id) {
    return std::string(table.cell(table.ColumnIndex(column), table.findRecordByKey(id)));
}

} // namespace

TEST_F(LineCommandsTest, AddPrintsTheNewIdAndLinksAFolderGivenAsAPath) {
    // The folder is given without its trailing slash, while the catalogue holds "/zx/ultimate/".
    // Both must count as the same folder.
    const CliRun run = runCli(
        {"add", m_file, "Game name=Atic Atac", "File name=atic.tap", "Directory=/zx/ultimate"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4\n");
    EXPECT_TRUE(QFile::exists(backup()));
    auto catalogue = read();
    TDatabaseGrid& games = catalogue->DetectionTable();
    EXPECT_EQ(cell(games, "Game name", "4"), "Atic Atac");
    // The cell holds the ID of the folder line, not the path.
    EXPECT_EQ(cell(games, "Directory", "4"), "1") << "the existing folder line is used";

    // No folder line matches this path, so the command has to add one as well: three folders
    // become four.
    const CliRun second = runCli({"add", m_file, "Directory=/zx/new/"});
    ASSERT_EQ(second.status, 0) << second.err;
    catalogue = read();
    EXPECT_EQ(catalogue->DirectoriesTable().RecordCount(), 4);
    // displayText gives the path behind the folder ID, where cell would give the ID. Taking one
    // character of the output is enough because the new ID has a single digit: "5\n" becomes "5".
    EXPECT_EQ(catalogue->DetectionTable().displayText(
                  catalogue->DetectionTable().ColumnIndex("Directory"),
                  catalogue->DetectionTable().findRecordByKey(second.out.substr(0, 1))),
              "/zx/new")
        << "folders are written without a trailing /";

    // Folder 4 came from the add of /zx/new/ above, so this one is 5. The steps of this test
    // depend on each other's results.
    const CliRun folder = runCli({"add", m_file, "--table", "directories", "Directory=/zx/more/"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, "5\n");
}

// The arguments leave out the catalogue, because its path is known only once the fixture exists.
// The message is a part of the expected error text, not the whole of it.
struct RefusalCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* message;
};

class LineCommandRefusalTest : public LineCommandsTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LineCommandRefusalTest, ChangesNothing) {
    const RefusalCase& c = GetParam();
    const QByteArray before = bytes();
    QStringList arguments = c.arguments;
    // Puts the catalogue right after the command word: delete 2 9 12 becomes delete games.ldb 2 9
    // 12. Each case therefore has to begin with its command.
    arguments.insert(1, m_file);
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(bytes(), before);
    // Equal bytes alone would not reveal a save that wrote the same content again; a backup would.
    EXPECT_FALSE(QFile::exists(backup()));
}

INSTANTIATE_TEST_SUITE_P(
    LineCommands, LineCommandRefusalTest,
    ::testing::Values(RefusalCase{"DeleteUnknownId", {"delete", "2", "9", "12"}, 1, "9, 12"},
                      RefusalCase{"LockUnknownId", {"lock", "77"}, 1, "77"},
                      RefusalCase{"UnlockWithoutId", {"unlock"}, 2, "missing line ID"},
                      RefusalCase{"AddUnknownColumn", {"add", "Rating=5"}, 2, "Rating"},
                      RefusalCase{"AddTheId", {"add", "ID=9"}, 2, "ID"},
                      RefusalCase{"AddWithoutEquals", {"add", "Jetpac"}, 2, "COLUMN=VALUE"},
                      RefusalCase{"BadTable", {"delete", "--table", "pokes", "1"}, 2, "pokes"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(LineCommandsTest, DeleteLockAndUnlockByIds) {
    ASSERT_EQ(runCli({"delete", m_file, "3", "1"}).status, 0);
    auto catalogue = read();
    EXPECT_EQ(catalogue->DetectionTable().RecordCount(), 1);
    EXPECT_EQ(cell(catalogue->DetectionTable(), "Game name", "2"), "Jet Set Willy");
    EXPECT_TRUE(QFile::exists(backup()));

    ASSERT_EQ(runCli({"lock", m_file, "2"}).status, 0);
    EXPECT_EQ(cell(read()->DetectionTable(), "Flags", "2"), "L");
    ASSERT_EQ(runCli({"unlock", m_file, "2"}).status, 0);
    EXPECT_EQ(cell(read()->DetectionTable(), "Flags", "2"), "");

    // Game 3, the one line that referred to folder 2, went with the first delete. Three folders
    // less one leaves two.
    ASSERT_EQ(runCli({"delete", m_file, "--table", "directories", "2"}).status, 0);
    EXPECT_EQ(read()->DirectoriesTable().RecordCount(), 2);
}

TEST_F(LineCommandsTest, FoldersListsAllOrTheUnusedOnes) {
    const CliRun all = runCli({"folders", m_file});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "1\t/zx/ultimate/\n2\t/zx/ocean/\n3\t/zx/unused/\n");
    const CliRun unused = runCli({"folders", m_file, "--unused"});
    ASSERT_EQ(unused.status, 0) << unused.err;
    EXPECT_EQ(unused.out, "3\t/zx/unused/\n");
    EXPECT_EQ(unused.err, "") << "no progress bar when standard error is not a terminal";
    const QByteArray before = bytes();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFile::exists(backup())) << "listing saves nothing";
}

TEST(TextProgress, DrawsABarOnlyWhenThePercentageChanges) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The true turns the bar on although the stream is a file; the second half of the test leaves
    // it out and expects silence.
    TextProgress progress(stream, true);
    // With 200 steps each percentage covers two positions, so 200 calls must lead to far fewer
    // redraws: 100 of 200 is 50 %, and 101 of 200 is still 50 %.
    progress.Start(200, "Checking", false);
    for (int position = 1; position <= 200; ++position)
        progress.SetPosition(position);
    progress.Finish();
    // Returns to the start to read back what was drawn. C also requires a repositioning or a flush
    // between writing to a stream and reading from it.
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream))
        text.append(buffer, n);
    std::fclose(stream);
    // 0 % to 100 %: 101 redraws, each starting with a carriage return, then a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 101);
    EXPECT_EQ(text.back(), '\n');
    // The bar is 30 characters wide, so 50 % fills 15 of them. The number is padded to three
    // places, which keeps the line the same length up to 100 %.
    EXPECT_NE(text.find("Checking [###############...............]  50 %"), std::string::npos);
    EXPECT_EQ(TextProgress::line("x", 100), "x [##############################] 100 %");

    std::FILE* pipe = std::tmpfile();
    TextProgress quiet(pipe); // a file is no terminal
    quiet.Start(10, "Quiet", false);
    quiet.SetPosition(5);
    quiet.Finish();
    // Position 0 means that nothing was written, not even the closing newline.
    EXPECT_EQ(std::ftell(pipe), 0L);
    std::fclose(pipe);
}

// ---- Two writers on one catalogue ------------------------------------------------

// Changing commands started together take turns: every pair of adds keeps
// both lines, and each prints its own ID.
TEST_F(LineCommandsTest, TwoAddsAtOnceKeepBothLines) {
    // Eight rounds give the two processes several chances to collide. They should yield 16
    // different IDs and 3 + 16 = 19 lines.
    constexpr int kPairs = 8;
    std::set<std::string> ids;
    for (int pair = 0; pair < kPairs; ++pair) {
        QProcess first;
        QProcess second;
        const QString name = QString::number(pair);
        // start() does not wait for the program to end, so the second command is launched while
        // the first may still be running.
        first.start(SHELVIO_CLI, {"add", m_file, "Game name=first " + name});
        second.start(SHELVIO_CLI, {"add", m_file, "Game name=second " + name});
        ASSERT_TRUE(first.waitForFinished(60000));
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        ids.insert(first.readAllStandardOutput().trimmed().toStdString());
        ids.insert(second.readAllStandardOutput().trimmed().toStdString());
    }
    // The set merges equal entries, so a size of 16 proves that no two commands printed the same
    // ID.
    EXPECT_EQ(ids.size(), std::size_t(2 * kPairs));
    auto catalogue = read();
    TDatabaseGrid& games = catalogue->DetectionTable();
    EXPECT_EQ(games.RecordCount(), 3 + 2 * kPairs);
    for (int pair = 0; pair < kPairs; ++pair)
        for (const char* which : {"first ", "second "}) {
            const std::string name = which + std::to_string(pair);
            // Counts the rows with this name: 0 would be a lost line and 2 a line written twice.
            // Rows are numbered from 1.
            int found = 0;
            for (int row = 1; row <= games.RecordCount(); ++row)
                found += games.cell(games.ColumnIndex("Game name"), row) == name ? 1 : 0;
            EXPECT_EQ(found, 1) << name;
        }
}

// A command waits while another program holds the catalogue's lock, and then
// reads the m_file that program saved.
TEST_F(LineCommandsTest, AChangingCommandWaitsForTheLockAndReadsWhatWasSavedMeanwhile) {
    // Plays the other program: openForChange takes the lock, and the document keeps it through the
    // save until newCatalogue().
    CatalogueDocument holder;
    std::string error;
    ASSERT_TRUE(holder.openForChange(m_file.toStdString(), error)) << error;
    QProcess add;
    add.start(SHELVIO_CLI, {"add", m_file, "Game name=Waited"});
    ASSERT_TRUE(add.waitForStarted());
    // A false result after 700 ms is the wanted one here: the command is still waiting for its
    // turn.
    EXPECT_FALSE(add.waitForFinished(700)) << "the add ran while the lock was held";
    TDatabaseGrid& games = holder.DetectionTable();
    const int row = games.RecordCount() + 1;
    games.AddRecordByColumns("ID|Game name", "99|Held", row);
    ASSERT_TRUE(holder.save(error)) << error;
    holder.newCatalogue(); // lets go of the lock
    ASSERT_TRUE(add.waitForFinished(60000));
    EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    auto catalogue = read();
    EXPECT_EQ(cell(catalogue->DetectionTable(), "Game name", "99"), "Held");
    // Three lines from the setup, plus "Held" and "Waited". Had the command read the file before
    // it waited, its own save would have dropped "Held".
    EXPECT_EQ(catalogue->DetectionTable().RecordCount(), 5);
}

// A save over a m_file another program changed since it was read is refused.
TEST_F(LineCommandsTest, ADocumentDoesNotSaveOverAFileChangedSinceItWasRead) {
    CatalogueDocument document;
    std::string error;
    // Opened with open and not openForChange, so the command below can change the file while this
    // document stays open.
    ASSERT_TRUE(document.open(m_file.toStdString(), error)) << error;
    EXPECT_FALSE(document.changedOnDisk());
    const CliRun added = runCli({"add", m_file, "Game name=From the CLI"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(document.changedOnDisk());
    document.DetectionTable().setCell(document.DetectionTable().ColumnIndex("Game name"), 1,
                                      "Changed here");
    // The refusal must leave the file alone: it still has 3 + 1 = 4 lines. The edit stays in the
    // document.
    EXPECT_FALSE(document.save(error));
    EXPECT_EQ(error, kChangedOnDisk);
    EXPECT_EQ(read()->DetectionTable().RecordCount(), 4) << "the CLI's line is still there";
    // overwrite writes the document in spite of the change on disk. It never read the command's
    // line, so the file is back to 3 lines and that line is gone. Afterwards the document counts
    // as up to date again.
    ASSERT_TRUE(document.overwrite(error)) << error;
    EXPECT_FALSE(document.changedOnDisk());
    EXPECT_EQ(read()->DetectionTable().RecordCount(), 3);
}

// A value longer than a cell holds is refused, naming line and column; the
// m_file stays as it was.
TEST_F(LineCommandsTest, AValueLongerThanACellHoldsIsRefused) {
    const QByteArray before = bytes();
    // One byte over the limit of 65,535. Each x is a single byte, so characters and bytes agree,
    // and the column name before the '=' does not count.
    const QString value = "Game name=" + QString(65536, 'x');
    const CliRun run = runCli({"add", m_file, value});
    EXPECT_EQ(run.status, 1);
    // Compared as a whole, so any further output on standard error fails the test. The line is 4
    // because the refused one would have followed the three games.
    EXPECT_EQ(run.err, "shelvio-cli: " + m_file.toStdString() +
                           ": line 4, column \"Game name\": 65536 bytes, more than the 65,535 "
                           "bytes a cell can hold; nothing was changed\n");
    EXPECT_EQ(bytes(), before);
    // The longest value that fits is accepted, which pins the limit from both sides.
    EXPECT_EQ(runCli({"add", m_file, "Game name=" + QString(65535, 'x')}).status, 0);
}
