// The database import wizard on the offscreen platform: finding the source
// folder, the auto-search, the found files, the data columns and a whole
// S.G.D. import through the window.

#include "casename.h"
#include "catalogue/cataloguedocument.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/forms/databaseimportform.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Records every operation of the progress display; stops once a stoppable
// operation reaches stopAt (0: never).
class TProgressRecorder final : public TProgress {
public:
    // One progress operation: what Start was given, then the positions reported until the next
    // Start, in call order.
    struct TOperation {
        int maximum;
        std::string caption;
        bool stoppable;
        std::vector<int> positions;
    };
    explicit TProgressRecorder(int stopAt = 0) : m_stopAt(stopAt) {}
    // Each Start opens a new record, which SetPosition then writes to, and clears the stop flag,
    // so a stop in one operation does not carry over into the next.
    void Start(int maximum, const std::string& caption, bool stoppable) override {
        Operations.push_back({maximum, caption, stoppable, {}});
        m_stopped = false;
        ++Starts;
    }
    void SetPosition(int position) override {
        // Needs an earlier Start, because back() on an empty vector is undefined.
        TOperation& operation = Operations.back();
        operation.positions.push_back(position);
        // With stopAt 1, position 0 lets a stoppable operation run on and position 1 stops it. An
        // operation that is not stoppable runs on whatever its position.
        if (operation.stoppable && m_stopAt > 0 && position >= m_stopAt)
            m_stopped = true;
    }
    bool Stopped() override { return m_stopped; }
    void Finish() override { ++Finishes; }
    std::vector<TOperation> Operations;
    int Starts = 0, Finishes = 0;

private:
    int m_stopAt;
    bool m_stopped = false;
};

// ASSERT_TRUE returns from this helper only, so after a failed open the calling test still runs
// on. The file is closed when the helper returns, so its size is final before a form lists it.
void WriteFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The tests build their form as a local variable, so the document and the recorder, being members
// of the fixture, outlive the form that was given them.
class DatabaseImportFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    TCatalogueDocument document;
    TProgressRecorder progress;
    QTemporaryDir dir;
};

// source is the number handed to PrepareImport. foundFiles counts the listed main files even where
// the folder does not qualify: a lone games.dat gives one row and no Next button.
struct TSourceFolderCase {
    const char* name;
    int source;
    std::vector<const char*> files;
    bool sourceFolder;
    int foundFiles;
};

class SourceFolderTest : public DatabaseImportFormTest,
                         public ::testing::WithParamInterface<TSourceFolderCase> {};

TEST_P(SourceFolderTest, NextOnlyForAFolderWithMainAndCompanionFile) {
    const TSourceFolderCase& c = GetParam();
    for (const char* file : c.files)
        WriteFile(Path(QString::fromLatin1(file)));
    TDatabaseimportform form(document, progress);
    // The source is set before the folder because it decides which files count: with source 0 the
    // same games.dat and sgd.ini give an empty list.
    form.PrepareImport(c.source);
    form.SetFolder(dir.path());
    EXPECT_EQ(form.NextButton().isEnabled(), c.sourceFolder);
    EXPECT_EQ(form.Pages().isTabVisible(1), c.sourceFolder);
    EXPECT_EQ(form.FoundFilesList().topLevelItemCount(), c.foundFiles);
    // Even a complete folder leaves the start button off, because no found file is ticked yet.
    EXPECT_FALSE(form.StartImportButton().isEnabled());
}

// Source 3 accepts either companion beside software.dbf, the memo or addition.dbf, while
// addition.dbf never stands in for the main table. The rows mix upper and lower case because the
// names must match in both.
INSTANTIATE_TEST_SUITE_P(
    Folders, SourceFolderTest,
    ::testing::Values(
        TSourceFolderCase{"SgdDatWithoutIni", 1, {"games.dat"}, false, 1},
        TSourceFolderCase{"SgdDatWithIni", 1, {"GAMES.DAT", "more.dat", "SGD.INI"}, true, 2},
        TSourceFolderCase{"SgdIniWithoutDat", 1, {"sgd.ini", "games.txt"}, false, 0},
        TSourceFolderCase{"SpecBaseTableWithMemo", 2, {"SPECBASE.DBF", "specbase.dbt"}, true, 1},
        TSourceFolderCase{"SpecBaseTableAlone", 2, {"specbase.dbf"}, false, 1},
        TSourceFolderCase{
            "WarajevoWithAdditionNoMemo", 3, {"software.dbf", "addition.dbf"}, true, 1},
        TSourceFolderCase{"WarajevoWithMemo", 3, {"SOFTWARE.DBF", "SOFTWARE.DBT"}, true, 1},
        TSourceFolderCase{"WarajevoAdditionAlone", 3, {"addition.dbf", "software.dbt"}, false, 0},
        TSourceFolderCase{"NoSource", 0, {"games.dat", "sgd.ini"}, false, 0}),
    CaseName());

TEST_F(DatabaseImportFormTest, StartImportWaitsForATickedFoundFile) {
    WriteFile(Path("sgd.ini"), "GAMEDIR=C:\\GAMES\r\n");
    // The two sizes differ so that the size column shows which file each row belongs to.
    WriteFile(Path("games.dat"), QByteArray(300, ' '));
    WriteFile(Path("other.dat"), QByteArray(12, ' '));
    TDatabaseimportform form(document, progress);
    form.PrepareImport(1);
    form.SetFolder(dir.path());
    QTreeWidget& found = form.FoundFilesList();
    ASSERT_EQ(found.topLevelItemCount(), 2);
    EXPECT_EQ(found.topLevelItem(0)->text(0), Path("games.dat"));
    EXPECT_EQ(found.topLevelItem(0)->text(1), "300");
    EXPECT_EQ(found.topLevelItem(1)->text(1), "12");
    EXPECT_EQ(form.SettingsFilePath(), pathBytes(Path("sgd.ini")));
    EXPECT_FALSE(form.StartImportButton().isEnabled());
    // The button has to follow the tick in both directions, so the same row is ticked and then
    // unticked again.
    found.topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(form.StartImportButton().isEnabled());
    found.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(form.StartImportButton().isEnabled());
}

TEST_F(DatabaseImportFormTest, ListingAFoundFileLeavesItsPermissionsAlone) {
    WriteFile(Path("sgd.ini"));
    WriteFile(Path("games.dat"), "1234");
    // Read-only for everybody, so a listing that changed the mode to get at the file would show up
    // in the stat below.
    ASSERT_EQ(::chmod(pathBytes(Path("games.dat")).c_str(), 0444), 0);
    TDatabaseimportform form(document, progress);
    form.PrepareImport(1);
    form.SetFolder(dir.path());
    ASSERT_EQ(form.FoundFilesList().topLevelItemCount(), 1);
    EXPECT_EQ(form.FoundFilesList().topLevelItem(0)->text(1), "4");
    struct stat info {};
    ASSERT_EQ(::stat(pathBytes(Path("games.dat")).c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the nine permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

// Both roots hold a complete source folder, so the result shows which find wins: second/x replaces
// first/a/b. SGD.EXE.bak only starts with the wanted name and must not count as a find.
TEST_F(DatabaseImportFormTest, AutoSearchTakesTheFindOfTheLaterRoot) {
    WriteFile(Path("first/a/b/SGD.EXE"));
    WriteFile(Path("first/a/b/sgd.ini"));
    WriteFile(Path("first/a/b/games.dat"));
    WriteFile(Path("first/c/readme.txt"));
    WriteFile(Path("second/x/sgd.exe"));
    WriteFile(Path("second/x/SGD.INI"));
    WriteFile(Path("second/x/GAMES.DAT"));
    WriteFile(Path("second/y/z/other.txt"));
    WriteFile(Path("second/w/v/u/SGD.EXE.bak"));
    const std::vector<std::string> roots = {pathBytes(Path("first")), pathBytes(Path("second"))};
    TDatabaseimportform form(document, progress);
    // Confines the search to the two temporary trees. The lambda refers to roots, which is
    // declared before the form and so outlives it.
    form.SearchRoots = [&roots] { return roots; };
    form.PrepareImport(1);
    form.AutoSearch();
    EXPECT_EQ(form.Folder(), Path("second/x"));
    EXPECT_TRUE(form.NextButton().isEnabled());
    ASSERT_EQ(form.FoundFilesList().topLevelItemCount(), 1);
    EXPECT_EQ(form.FoundFilesList().topLevelItem(0)->text(0), Path("second/x/GAMES.DAT"));

    ASSERT_EQ(progress.Operations.size(), 2u);
    EXPECT_EQ(progress.Operations[0].caption, "Scanning sub-directories ...");
    EXPECT_EQ(progress.Operations[0].maximum, 2);
    EXPECT_FALSE(progress.Operations[0].stoppable);
    EXPECT_EQ(progress.Operations[1].caption, "Searching SGD.EXE");
    // Only the folders directly below the two roots count towards the maximum; the deeper b, z, v
    // and u do not.
    EXPECT_EQ(progress.Operations[1].maximum, 5); // a, c, x, y, w
    EXPECT_TRUE(progress.Operations[1].stoppable);
    EXPECT_EQ(progress.Finishes, 2);
}

TEST_F(DatabaseImportFormTest, AStoppedAutoSearchLeavesTheFolderAlone) {
    WriteFile(Path("first/a/SGD.EXE"));
    WriteFile(Path("second/b/SGD.EXE"));
    WriteFile(Path("start/sgd.ini"));
    const std::vector<std::string> roots = {pathBytes(Path("first")), pathBytes(Path("second"))};
    // Stopping at 1 cannot touch the sub-directory scan, which is not stoppable, so the stop falls
    // into the search for SGD.EXE.
    TProgressRecorder stopping(1);
    TDatabaseimportform form(document, stopping);
    form.SearchRoots = [&roots] { return roots; };
    form.PrepareImport(1);
    // A folder is set beforehand so that the test can tell a folder left alone from one replaced
    // by a find.
    form.SetFolder(Path("start"));
    form.AutoSearch();
    EXPECT_EQ(form.Folder(), Path("start"));
    // A stopped search must still close each progress display it opened.
    EXPECT_EQ(stopping.Starts, stopping.Finishes);
}

TEST(AutoSearchRoots, HomeFirstThenLocalFileSystemsOnce) {
    const std::vector<std::string> roots = AutoSearchRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), pathBytes(QDir::cleanPath(QDir::homePath())));
    for (const std::string& root : roots) {
        // On Linux these two are views of the kernel and hold no files of the user, so a search
        // there would be wasted.
        EXPECT_NE(root, "/proc");
        EXPECT_NE(root, "/sys");
        // A root listed twice would be searched twice; the count includes the root itself, hence
        // 1.
        EXPECT_EQ(std::count(roots.begin(), roots.end(), root), 1) << root;
    }
}

} // namespace
