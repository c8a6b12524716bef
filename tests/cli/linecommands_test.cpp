// shelvio-cli add, delete, lock, unlock and folders on real catalogue files.

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "cli/textprogress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "clirun.h"

namespace {

class LineCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Catalogue catalogue;
        TDatabaseGrid& folders = catalogue.DirectoriesTable();
        folders.AddRecordByColumns("ID|Directory", "1|/zx/ultimate/");
        folders.AddRecordByColumns("ID|Directory", "2|/zx/ocean/");
        folders.AddRecordByColumns("ID|Directory", "3|/zx/unused/");
        TDatabaseGrid& games = catalogue.DetectionTable();
        const std::string columns = "ID|Flags|Directory|File name|Game name";
        games.AddRecordByColumns(columns, "1|V|1|jetpac.tap|Jetpac");
        games.AddRecordByColumns(columns, "2||1|jsw.tzx|Jet Set Willy", 0);
        games.AddRecordByColumns(columns, "3|I|2|batman.z80|Batman", 0);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(m_file.toStdString(), catalogue, error)) << error;
    }

    std::unique_ptr<Catalogue> read() {
        auto catalogue = std::make_unique<Catalogue>();
        const Result<void> loaded = loadDatabaseFile(m_file.toStdString(), *catalogue);
        EXPECT_TRUE(loaded) << loaded.errorString();
        return catalogue;
    }
    QByteArray bytes() {
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QString backup() { return QDir(m_dir.path()).filePath("games.bak"); }

    QTemporaryDir m_dir;
    QString m_file = QDir(m_dir.path()).filePath("games.ldb");
};

std::string cell(TDatabaseGrid& table, const char* column, const std::string& id) {
    return std::string(table.cell(table.ColumnIndex(column), table.findRecordByKey(id)));
}

} // namespace

TEST_F(LineCommandsTest, AddPrintsTheNewIdAndLinksAFolderGivenAsAPath) {
    const CliRun run = runCli(
        {"add", m_file, "Game name=Atic Atac", "File name=atic.tap", "Directory=/zx/ultimate"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4\n");
    EXPECT_TRUE(QFile::exists(backup()));
    auto catalogue = read();
    TDatabaseGrid& games = catalogue->DetectionTable();
    EXPECT_EQ(cell(games, "Game name", "4"), "Atic Atac");
    EXPECT_EQ(cell(games, "Directory", "4"), "1") << "the existing folder line is used";

    const CliRun second = runCli({"add", m_file, "Directory=/zx/new/"});
    ASSERT_EQ(second.status, 0) << second.err;
    catalogue = read();
    EXPECT_EQ(catalogue->DirectoriesTable().RecordCount(), 4);
    EXPECT_EQ(catalogue->DetectionTable().displayText(
                  catalogue->DetectionTable().ColumnIndex("Directory"),
                  catalogue->DetectionTable().findRecordByKey(second.out.substr(0, 1))),
              "/zx/new")
        << "folders are written without a trailing /";

    const CliRun folder = runCli({"add", m_file, "--table", "directories", "Directory=/zx/more/"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, "5\n");
}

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
    arguments.insert(1, m_file);
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(bytes(), before);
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
    TextProgress progress(stream, true);
    progress.Start(200, "Checking", false);
    for (int position = 1; position <= 200; ++position)
        progress.SetPosition(position);
    progress.Finish();
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream))
        text.append(buffer, n);
    std::fclose(stream);
    // 0 % to 100 %: 101 redraws, each starting with a carriage return, then a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 101);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("Checking [###############...............]  50 %"), std::string::npos);
    EXPECT_EQ(TextProgress::line("x", 100), "x [##############################] 100 %");

    std::FILE* pipe = std::tmpfile();
    TextProgress quiet(pipe); // a file is no terminal
    quiet.Start(10, "Quiet", false);
    quiet.SetPosition(5);
    quiet.Finish();
    EXPECT_EQ(std::ftell(pipe), 0L);
    std::fclose(pipe);
}
