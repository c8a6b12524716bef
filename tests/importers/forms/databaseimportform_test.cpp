// The database import wizard on the offscreen platform: finding the source
// folder, the auto-search, the found files, the data columns and a whole
// S.G.D. import through the window.

#include "app/mainform.h"
#include "casename.h"
#include "catalogue/cataloguedocument.h"
#include "engine/programarguments.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "fakes.h"
#include "importers/dbasewriter.h"
#include "importers/forms/databaseimportform.h"
#include "importers/forms/progressbarform.h"
#include "importers/goldenfolders.h"
#include "ui/contexthelp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Creates missing parent folders too. The default content serves tests in which only the name of
// the file counts. A failed ASSERT returns from this function alone, so the calling test goes on
// with its failure recorded.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An S.G.D. data line: each field at its character position (from 1), the
// line 250 characters long.
std::string sgdLine(const std::vector<std::pair<int, std::string>>& fields, int length = 250) {
    // Positions count from 1 and string offsets from 0: {38, "1983"} fills offsets 37 to 40.
    // Replacing as many characters as are written keeps the length, as long as a field ends within
    // the line; one that runs past the end would lengthen it.
    std::string line(length, ' ');
    for (const auto& [first, text] : fields)
        line.replace(first - 1, text.size(), text);
    return line;
}

std::string sgdGame(const std::string& name, const std::string& year, const std::string& memory,
                    const std::string& pcName, const std::string& pathIndex) {
    // A name longer than 37 characters would be overwritten by the year at position 38. pathIndex
    // chooses a GAMEDIR entry of sgd.ini, counted from 0.
    return sgdLine({{1, name}, {38, year}, {80, memory}, {94, pcName}, {115, pathIndex}});
}

// The labels, ticks and whether the user can change each tick.
struct DataColumn {
    std::string label;
    bool ticked;
    bool changeable;
};

// Copies the list into plain values. The result is a snapshot and does not follow later clicks, so
// a test has to call this again after changing the form.
std::vector<DataColumn> dataColumns(const TDatabaseimportform& form) {
    std::vector<DataColumn> columns;
    const QListWidget& list = form.dataColumnList();
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        // Qt lets the user toggle a box only when the item is both enabled and user-checkable, so
        // changeable asks for both flags.
        columns.push_back({item->text().toStdString(), item->checkState() == Qt::Checked,
                           item->flags().testFlag(Qt::ItemIsEnabled) &&
                               item->flags().testFlag(Qt::ItemIsUserCheckable)});
    }
    return columns;
}

// The pointer leads into the vector passed in, so that vector must be a variable that outlives its
// use. Gives nullptr when no label matches exactly.
const DataColumn* findColumn(const std::vector<DataColumn>& columns, const std::string& label) {
    for (const DataColumn& column : columns)
        if (column.label == label)
            return &column;
    return nullptr;
}

// Ground for the wizard tests: an empty catalogue, a temporary folder for the source files, a
// progress that records its operations and a scripted user interface that collects messages
// instead of showing them. The forms are built by the tests themselves, since some need another
// progress or a parent window.
class DatabaseImportFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_document.newCatalogue();
        // The user interface is a global pointer to a member of this fixture; TearDown takes it
        // back before the member is destroyed.
        setUserInterface(&m_answers);
        // Each test starts from empty user settings, so what one test leaves there cannot reach
        // the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
    }
    void TearDown() override { setUserInterface(nullptr); }
    QString testPath(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // A SpecBase folder: "specbase.dbf" with these fields and one record, and
    // its memo file.
    void writeSpecBase(const QString& folder, const std::vector<WriterField>& fields,
                       const std::vector<std::string>& record) {
        // The values of record belong to the fields by position, so both lists need the same order
        // and length.
        DbaseWriter writer(0x03, 0x01, fields);
        writer.addRecord(record);
        const std::string table = writer.table();
        writeFile(QDir(folder).filePath("specbase.dbf"),
                  QByteArray(table.data(), qsizetype(table.size())));
        // The memo file only has to exist: without it the wizard does not accept specbase.dbf as a
        // source.
        writeFile(QDir(folder).filePath("specbase.dbt"), QByteArray(512, '\0'));
    }

    // A cell of the games line named gameName, "Directory" as its folder's path;
    // "<no line>" when there is no such line.
    std::string lineCell(const std::string& gameName, const char* column) {
        // Takes the first line with that game name, going through the grid from row 1. An empty
        // cell and a missing line stay distinguishable, because the latter gives "<no line>".
        TDatabaseGrid& games = m_document.DetectionTable();
        for (int row = 1; row <= games.RecordCount(); ++row)
            if (games.cell(games.ColumnIndex("Game name"), row) == gameName) {
                std::string value(games.cell(games.ColumnIndex(column), row));
                // The games line holds only a key into the directories table. The key is passed as
                // a copy because the lookup writes the path into the same variable.
                if (std::string_view(column) == "Directory")
                    m_document.DirectoriesTable().LookupColumnValue(std::string(value), "Directory",
                                                                    value);
                return value;
            }
        return "<no line>";
    }

    ScriptedUserInterface m_answers{Answer::No};
    CatalogueDocument m_document;
    RecordingProgress m_progress;
    QTemporaryDir m_dir;
};

// files are created with the default content, so only their names decide. sourceFolder tells
// whether "Next" is offered; foundFiles counts the listed tables, which can be above 0 even when
// the companion file is missing.
struct SourceFolderCase {
    const char* name;
    ImportSource source;
    std::vector<const char*> files;
    bool sourceFolder;
    int foundFiles;
};

class SourceFolderTest : public DatabaseImportFormTest,
                         public ::testing::WithParamInterface<SourceFolderCase> {};

// The second page and the "Next" button must agree on whether the folder is usable. "Start import"
// stays off in every case, since no found file has been ticked yet.
TEST_P(SourceFolderTest, NextOnlyForAFolderWithMainAndCompanionFile) {
    const SourceFolderCase& c = GetParam();
    for (const char* file : c.files)
        writeFile(testPath(QString::fromLatin1(file)));
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(c.source);
    form.setFolder(m_dir.path());
    EXPECT_EQ(form.nextButton().isEnabled(), c.sourceFolder);
    EXPECT_EQ(form.pages().isTabVisible(1), c.sourceFolder);
    EXPECT_EQ(form.foundFilesList().topLevelItemCount(), c.foundFiles);
    EXPECT_FALSE(form.startImportButton().isEnabled());
}

// The cases fix these rules: letter case does not matter, S.G.D. lists each .dat file but needs
// sgd.ini, and SpecBase needs its memo file. Warajevo is content with either addition.dbf or the
// memo beside software.dbf, and addition.dbf itself is not listed as a found file.
INSTANTIATE_TEST_SUITE_P(
    Folders, SourceFolderTest,
    ::testing::Values(
        SourceFolderCase{"SgdDatWithoutIni", ImportSource::Sgd, {"games.dat"}, false, 1},
        SourceFolderCase{
            "SgdDatWithIni", ImportSource::Sgd, {"GAMES.DAT", "more.dat", "SGD.INI"}, true, 2},
        SourceFolderCase{"SgdIniWithoutDat", ImportSource::Sgd, {"sgd.ini", "games.txt"}, false, 0},
        SourceFolderCase{"SpecBaseTableWithMemo",
                         ImportSource::SpecBase,
                         {"SPECBASE.DBF", "specbase.dbt"},
                         true,
                         1},
        SourceFolderCase{"SpecBaseTableAlone", ImportSource::SpecBase, {"specbase.dbf"}, false, 1},
        SourceFolderCase{"WarajevoWithAdditionNoMemo",
                         ImportSource::Warajevo,
                         {"software.dbf", "addition.dbf"},
                         true,
                         1},
        SourceFolderCase{
            "WarajevoWithMemo", ImportSource::Warajevo, {"SOFTWARE.DBF", "SOFTWARE.DBT"}, true, 1},
        SourceFolderCase{"WarajevoAdditionAlone",
                         ImportSource::Warajevo,
                         {"addition.dbf", "software.dbt"},
                         false,
                         0},
        SourceFolderCase{"NoSource", ImportSource::None, {"games.dat", "sgd.ini"}, false, 0}),
    CaseName());

// "Next" and "Start import" have separate conditions: a usable folder opens the data page, but the
// import needs at least one tick, and taking the last tick away switches the button off again.
TEST_F(DatabaseImportFormTest, StartImportWaitsForATickedFoundFile) {
    writeFile(testPath("sgd.ini"), "GAMEDIR=C:\\GAMES\r\n");
    writeFile(testPath("games.dat"), QByteArray(300, ' '));
    writeFile(testPath("other.dat"), QByteArray(12, ' '));
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(m_dir.path());
    QTreeWidget& found = form.foundFilesList();
    ASSERT_EQ(found.topLevelItemCount(), 2);
    EXPECT_EQ(found.topLevelItem(0)->text(0), testPath("games.dat"));
    EXPECT_EQ(found.topLevelItem(0)->text(1), "300");
    EXPECT_EQ(found.topLevelItem(1)->text(1), "12");
    EXPECT_EQ(form.settingsFilePath(), pathBytes(testPath("sgd.ini")));
    EXPECT_FALSE(form.startImportButton().isEnabled());
    // The button has to follow the check state itself, because no click or page change happens
    // here.
    found.topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(form.startImportButton().isEnabled());
    found.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(form.startImportButton().isEnabled());
}

// The size column needs only the file's metadata. A listing that changed the mode to get at the
// file would show here, as the file starts out read-only for everyone.
TEST_F(DatabaseImportFormTest, ListingAFoundFileLeavesItsPermissionsAlone) {
    writeFile(testPath("sgd.ini"));
    writeFile(testPath("games.dat"), "1234");
    ASSERT_EQ(::chmod(pathBytes(testPath("games.dat")).c_str(), 0444), 0);
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(m_dir.path());
    ASSERT_EQ(form.foundFilesList().topLevelItemCount(), 1);
    EXPECT_EQ(form.foundFilesList().topLevelItem(0)->text(1), "4");
    struct stat info {};
    ASSERT_EQ(::stat(pathBytes(testPath("games.dat")).c_str(), &info), 0);
    // The mask drops the file type bits that st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

// Both roots contain a complete S.G.D. folder, so the test shows which one wins: the search goes
// on after the first find and the last one is kept. SGD.EXE.bak must not count as a match, and the
// case of the letters must not matter.
TEST_F(DatabaseImportFormTest, AutoSearchTakesTheFindOfTheLaterRoot) {
    writeFile(testPath("first/a/b/SGD.EXE"));
    writeFile(testPath("first/a/b/sgd.ini"));
    writeFile(testPath("first/a/b/games.dat"));
    writeFile(testPath("first/c/readme.txt"));
    writeFile(testPath("second/x/sgd.exe"));
    writeFile(testPath("second/x/SGD.INI"));
    writeFile(testPath("second/x/GAMES.DAT"));
    writeFile(testPath("second/y/z/other.txt"));
    writeFile(testPath("second/w/v/u/SGD.EXE.bak"));
    const std::vector<std::string> roots = {pathBytes(testPath("first")),
                                            pathBytes(testPath("second"))};
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    // Replaces the real search roots, which would take in the whole machine. The hook refers to
    // roots, so roots is declared before the form and outlives it.
    form.SearchRoots = [&roots] { return roots; };
    form.prepareImport(ImportSource::Sgd);
    form.autoSearch();
    EXPECT_EQ(form.folder(), testPath("second/x"));
    EXPECT_TRUE(form.nextButton().isEnabled());
    ASSERT_EQ(form.foundFilesList().topLevelItemCount(), 1);
    EXPECT_EQ(form.foundFilesList().topLevelItem(0)->text(0), testPath("second/x/GAMES.DAT"));

    ASSERT_EQ(m_progress.operations.size(), 2u);
    EXPECT_EQ(m_progress.operations[0].caption, "Scanning sub-directories ...");
    // One step for each of the two roots.
    EXPECT_EQ(m_progress.operations[0].maximum, 2);
    EXPECT_FALSE(m_progress.operations[0].stoppable);
    EXPECT_EQ(m_progress.operations[1].caption, "Searching SGD.EXE");
    // The steps of the search are the folders directly below the roots: two in first and three in
    // second. Deeper ones such as a/b are searched without steps of their own.
    EXPECT_EQ(m_progress.operations[1].maximum, 5); // a, c, x, y, w
    EXPECT_TRUE(m_progress.operations[1].stoppable);
    EXPECT_EQ(m_progress.finishes, 2);
}

// Both roots hold an SGD.EXE, so a search that ran on would change the folder. After a stop the
// folder chosen before stays, and each operation that was started has also been finished.
TEST_F(DatabaseImportFormTest, AStoppedAutoSearchLeavesTheFolderAlone) {
    writeFile(testPath("first/a/SGD.EXE"));
    writeFile(testPath("second/b/SGD.EXE"));
    writeFile(testPath("start/sgd.ini"));
    const std::vector<std::string> roots = {pathBytes(testPath("first")),
                                            pathBytes(testPath("second"))};
    RecordingProgress stopping(1);
    TDatabaseimportform form(m_document, stopping);
    form.show();
    form.SearchRoots = [&roots] { return roots; };
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(testPath("start"));
    form.autoSearch();
    EXPECT_EQ(form.folder(), testPath("start"));
    EXPECT_EQ(stopping.starts, stopping.finishes);
}

TEST_F(DatabaseImportFormTest, EachSourceSetsCaptionAndHelpContext) {
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    // The three sources go through one form in turn, so a caption or help context left over from
    // the previous source would be noticed.
    const struct {
        ImportSource source;
        const char* caption;
        int help;
    } sources[] = {{ImportSource::Sgd, "S.G.D. database import ...", 4020},
                   {ImportSource::SpecBase, "SpecBase database import ...", 4030},
                   {ImportSource::Warajevo, "Warajevo database import ...", 4040}};
    for (const auto& source : sources) {
        form.prepareImport(source.source);
        EXPECT_EQ(form.windowTitle().toStdString(), source.caption);
        EXPECT_EQ(helpContext(&form), source.help);
        EXPECT_EQ(form.source(), source.source);
    }
}

// games.dat holds a single byte here, so the 24 columns cannot come from the data; for S.G.D. they
// are a fixed list. Ticks follow the columns of the catalogue, except for file name and folder,
// which are ticked in any case.
TEST_F(DatabaseImportFormTest, SgdDataColumnsWithForcedFileNameAndDirectory) {
    writeFile(testPath("sgd.ini"));
    writeFile(testPath("games.dat"));
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(m_dir.path());
    ASSERT_TRUE(form.nextButton().isEnabled());
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    EXPECT_EQ(form.pages().currentIndex(), 1);

    const std::vector<DataColumn> columns = dataColumns(form);
    ASSERT_EQ(columns.size(), 24u);
    EXPECT_EQ(columns[0].label, "Name (Game name)");
    EXPECT_EQ(columns[3].label, "Memory (Model)");
    EXPECT_EQ(columns[15].label, "AY sound");
    EXPECT_EQ(columns[20].label, "Inlay Card");
    // Ticked: the columns a new catalogue has; forced: file name and folder.
    EXPECT_TRUE(columns[0].ticked);   // Game name
    EXPECT_TRUE(columns[1].ticked);   // Year
    EXPECT_FALSE(columns[4].ticked);  // Players
    EXPECT_FALSE(columns[22].ticked); // Extra Info
    // Goes through the whole list, so a column locked by mistake fails as well as a forced one
    // left open.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool forced = columns[i].label == "PC-Name (File name)" ||
                            columns[i].label == "Path index (Directory)";
        EXPECT_EQ(columns[i].changeable, !forced) << columns[i].label;
        if (forced) {
            EXPECT_TRUE(columns[i].ticked) << columns[i].label;
        }
    }
}

// Plays real mouse and key events, because setCheckState would go past the item flags that are
// tested. A changeable item shows first where a click works; without that step, clicks that miss
// the box would make the test pass.
TEST_F(DatabaseImportFormTest, ForcedDataColumnsKeepTheirTickWhenClicked) {
    writeFile(testPath("sgd.ini"));
    writeFile(testPath("games.dat"));
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(m_dir.path());
    form.show();
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    QListWidget& list = form.dataColumnList();
    ASSERT_EQ(list.count(), 24);
    QListWidgetItem* players = list.item(4);  // "# Players (Players)", changeable
    QListWidgetItem* fileName = list.item(7); // "PC-Name (File name)", forced
    QListWidgetItem* folder = list.item(9);   // "Path index (Directory)", forced
    // Find where a click toggles a changeable item's box.
    const QRect playersRect = list.visualItemRect(players);
    int boxX = -1;
    // Where the box is drawn depends on the widget style, so the row is probed pixel by pixel from
    // its left edge until a click changes the state. The loop ends at the first hit, and boxX
    // stays -1 if there is none within the 39 pixels tried.
    for (int x = playersRect.left() + 1; x < playersRect.left() + 40 && boxX < 0; ++x) {
        const Qt::CheckState before = players->checkState();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, playersRect.center().y()));
        if (players->checkState() != before)
            boxX = x;
    }
    ASSERT_GE(boxX, 0) << "no click toggled a changeable data column";
    for (QListWidgetItem* forced : {fileName, folder}) {
        // Same x as the box found above, at the height of the forced row.
        const QPoint box(boxX, list.visualItemRect(forced).center().y());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, box);
        // The space key works on the current item, so the forced one has to be made current first.
        list.setCurrentItem(forced);
        QTest::keyClick(list.viewport(), Qt::Key_Space);
        EXPECT_EQ(forced->checkState(), Qt::Checked) << forced->text().toStdString();
    }
}

// The columns are read from the header of specbase.dbf. The field "filename" appears as
// "FILENAME", so names are matched and shown in capitals, and a field the import does not know,
// here RATING, is still listed but left unticked.
TEST_F(DatabaseImportFormTest, SpecBaseDataColumnsComeFromTheTableFields) {
    writeSpecBase(m_dir.path(),
                  {{"filename", 'C', 12},
                   {"FULL_NAME", 'C', 30},
                   {"MACHINE", 'C', 4},
                   {"PATH", 'C', 30},
                   {"RATING", 'N', 3}},
                  {"JETPAC.TAP", "Jetpac", "48", "C:\\GAMES", "  7"});
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::SpecBase);
    form.setFolder(m_dir.path());
    ASSERT_TRUE(form.nextButton().isEnabled());
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    const std::vector<DataColumn> columns = dataColumns(form);
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].label, "FILENAME (File name)");
    EXPECT_EQ(columns[1].label, "FULL_NAME (Game name)");
    EXPECT_EQ(columns[2].label, "MACHINE (Model)");
    EXPECT_EQ(columns[3].label, "PATH (Directory)");
    EXPECT_EQ(columns[4].label, "RATING (Unknown data)");
    EXPECT_TRUE(columns[0].ticked && !columns[0].changeable);
    EXPECT_TRUE(columns[3].ticked && !columns[3].changeable);
    EXPECT_TRUE(columns[2].ticked); // a new catalogue has "Model"
    EXPECT_TRUE(columns[2].changeable);
    EXPECT_FALSE(columns[4].ticked);
    ASSERT_EQ(form.importDefinitions().size(), 5u);
    // The field type comes along too: RATING is declared 'N' and gives a number column, although
    // its meaning is unknown.
    EXPECT_EQ(form.importDefinitions()[4].ColumnType, kNumberColumn);
}

// The default tick follows the columns the catalogue has now, not those a new one starts with. The
// column stays changeable, so the user can still ask for it.
TEST_F(DatabaseImportFormTest, SpecBaseModelUntickedWhenTheCatalogueLacksIt) {
    TDatabaseGrid& games = m_document.DetectionTable();
    games.DeleteColumn("Model");
    ASSERT_LT(games.ColumnIndex("Model"), 0);
    writeSpecBase(m_dir.path(), {{"FILENAME", 'C', 12}, {"MACHINE", 'C', 4}, {"PATH", 'C', 30}},
                  {"JETPAC.TAP", "48", "C:\\GAMES"});
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::SpecBase);
    form.setFolder(m_dir.path());
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    const std::vector<DataColumn> columns = dataColumns(form);
    const DataColumn* model = findColumn(columns, "MACHINE (Model)");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->ticked);
    EXPECT_TRUE(model->changeable);
}

// One Warajevo field feeds four catalogue columns, which the label joins with "|". As file name
// and folder are among them, the entry stays forced even though "#" has been deleted from this
// catalogue.
TEST_F(DatabaseImportFormTest, WarajevoFileEntryIsForcedAndTicked) {
    DbaseWriter writer(0x03, 0x01, {{"PUNOIME", 'C', 30}, {"TRAKA", 'C', 10}});
    writer.addRecord({"Jetpac", "JETPAC  01"});
    const std::string table = writer.table();
    writeFile(testPath("software.dbf"), QByteArray(table.data(), qsizetype(table.size())));
    // The same bytes as software.dbf; here the file only has to exist as the companion.
    writeFile(testPath("addition.dbf"), QByteArray(table.data(), qsizetype(table.size())));
    m_document.DetectionTable().DeleteColumn("#");
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Warajevo);
    form.setFolder(m_dir.path());
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    const std::vector<DataColumn> columns = dataColumns(form);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].label, "PUNOIME (Game name)");
    EXPECT_EQ(columns[1].label, "TRAKA (File name|#|Directory|Volume ID)");
    EXPECT_TRUE(columns[1].ticked);
    EXPECT_FALSE(columns[1].changeable);
}

// The file names are right, so the wizard accepts the folder and the error shows only when "Next"
// makes it read the table. One message, an empty list and no definitions are left, not a
// half-filled page.
TEST_F(DatabaseImportFormTest, AnUnreadableTableIsReportedAndLeavesTheListAlone) {
    writeFile(testPath("specbase.dbf"), "not a table");
    writeFile(testPath("specbase.dbt"));
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::SpecBase);
    form.setFolder(m_dir.path());
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    EXPECT_EQ(form.dataColumnList().count(), 0);
    EXPECT_TRUE(form.importDefinitions().empty());
    ASSERT_EQ(m_answers.messages.size(), 1u);
}

// The folder is a source for S.G.D. and for SpecBase but not for Warajevo. That lets one form go
// through the three outcomes of prepareImport: keep everything, refill the columns in place, or go
// back to the first page.
TEST_F(DatabaseImportFormTest, AnotherSourceFillsTheDataColumnsAnew) {
    writeFile(testPath("sgd.ini"));
    writeFile(testPath("games.dat"));
    writeSpecBase(m_dir.path(), {{"FILENAME", 'C', 12}, {"PATH", 'C', 30}},
                  {"JETPAC.TAP", "C:\\GAMES"});
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(m_dir.path());
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    ASSERT_EQ(form.dataColumnList().count(), 24);
    // Serves as a marker: if the next prepareImport filled the list again, the tick for the year
    // would return.
    form.dataColumnList().item(1)->setCheckState(Qt::Unchecked); // Year
    // The same source again keeps folder, page and ticks.
    form.prepareImport(ImportSource::Sgd);
    EXPECT_EQ(form.folder(), m_dir.path());
    EXPECT_EQ(form.pages().currentIndex(), 1);
    EXPECT_EQ(form.dataColumnList().item(1)->checkState(), Qt::Unchecked);
    // Another source shows its own columns.
    form.prepareImport(ImportSource::SpecBase);
    EXPECT_EQ(form.pages().currentIndex(), 1);
    ASSERT_EQ(form.dataColumnList().count(), 2);
    EXPECT_EQ(form.dataColumnList().item(0)->text(), "FILENAME (File name)");
    // A source this folder does not hold goes back to page 1.
    form.prepareImport(ImportSource::Warajevo);
    EXPECT_EQ(form.pages().currentIndex(), 0);
    EXPECT_FALSE(form.pages().isTabVisible(1));
    EXPECT_FALSE(form.nextButton().isEnabled());
    EXPECT_EQ(form.foundFilesList().topLevelItemCount(), 0);
}

// Follows a drive map from the guess to the stored setting. The two GAMEDIR lines differ in the
// spaces around "=", and both have to be read.
TEST_F(DatabaseImportFormTest, DriveMapIsGuessedShownAndRemembered) {
    writeFile(testPath("dos/SGD/SGD.INI"), "GAMEDIR = C:\\GAMES\r\nGAMEDIR=D:\\MORE\r\n");
    writeFile(testPath("dos/SGD/GAMES.DAT"));
    QDir().mkpath(testPath("dos/games"));
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(testPath("dos/SGD"));
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    QTableWidget& table = form.driveMapTable();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(0, 0)->text(), "C:");
    // C:\GAMES fits dos/games beside the SGD folder, so drive C: is taken to be dos. Nothing
    // matches D:\MORE, so D: is listed with an empty folder for the user to fill in.
    EXPECT_EQ(table.item(0, 1)->text(), testPath("dos"));
    EXPECT_EQ(table.item(1, 0)->text(), "D:");
    EXPECT_EQ(table.item(1, 1)->text(), "");
    // The user maps D: through the chooser and the map goes with the import.
    QDir().mkpath(testPath("elsewhere/MORE"));
    // The chooser's answer ends in a slash on purpose; the table has to show the folder without
    // it.
    form.ChooseDriveFolder = [this](const QString&) { return testPath("elsewhere") + "/"; };
    // The button changes the drive of the current row, so the D: row is chosen first.
    table.setCurrentCell(1, 1);
    QTest::mouseClick(form.findChild<QPushButton*>("drivefolder_Button"), Qt::LeftButton);
    EXPECT_EQ(table.item(1, 1)->text(), testPath("elsewhere"));
    // The request carries the guessed folder and the chosen one alike.
    const DriveMap map = form.importRequest().driveMap;
    EXPECT_EQ(map.folder('C'), pathBytes(testPath("dos")));
    EXPECT_EQ(map.folder('D'), pathBytes(testPath("elsewhere")));
    // Accepting the import is what stores the map; a fresh DriveMap then loads it from there.
    form.importAccepted();
    DriveMap remembered;
    remembered.load();
    EXPECT_EQ(remembered.folder('D'), pathBytes(testPath("elsewhere")));
}

// Plays the user in the wizard once it shows: the S.G.D. folder, "Next", a
// tick for GAMES.DAT, and "Start import...".
void driveSgdWizard(TDatabaseimportform& form, const QString& folder, bool nonExisting,
                    bool& driven) {
    // Nothing happens yet in this call: the timer fires when an event loop runs, which is the loop
    // inside RunImport, so this must be called first. folder is captured by value because the
    // function returns before that, while form and driven have to live on in the caller.
    QTimer::singleShot(0, &form, [&form, folder, nonExisting, &driven] {
        // Set before any check, so the caller can tell a wizard that was never driven from one
        // that failed on the way.
        driven = true;
        form.setFolder(folder);
        QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
        QTreeWidget& found = form.foundFilesList();
        // GAMES.DAT and the empty OTHER.DAT; only the first is ticked.
        ASSERT_EQ(found.topLevelItemCount(), 2);
        found.topLevelItem(0)->setCheckState(0, Qt::Checked); // GAMES.DAT
        form.nonExistingBox().setChecked(nonExisting);
        QTest::mouseClick(&form.startImportButton(), Qt::LeftButton);
        // If "Start import" did not close the wizard, it is cancelled here, so that RunImport
        // returns and the test fails instead of hanging.
        if (form.isVisible())
            form.reject();
    });
}

// Adds a small S.G.D. disk to the wizard fixture, with two games that can be imported and three
// lines that fail for different reasons.
class SgdWizardTest : public DatabaseImportFormTest {
protected:
    // A DOS disk copied to dos/: the catalogue in dos/SGD, the games in
    // dos/Games, named in other letter cases than the catalogue has them.
    void SetUp() override {
        // The base part comes first: it checks the temporary folder and sets up catalogue, answers
        // and settings.
        DatabaseImportFormTest::SetUp();
        // Jetpac and Sabre Wulf can be found. Atic Atac has no file, Lunar Jetman uses path 1
        // while sgd.ini has only entry 0, and the fourth line is 249 characters long, one short of
        // the 250 the others have.
        const std::string lines =
            sgdGame("Jetpac", "1983", "48", "JETPAC.TAP", "0") + "\r\n" +
            sgdGame("Atic Atac", "1983", "4/1", "ATICATAC.TAP", "0") + "\r\n" +   // file missing
            sgdGame("Lunar Jetman", "1983", "16", "LUNARJET.Z80", "1") + "\r\n" + // no GAMEDIR 1
            sgdLine({{1, "Too short"}, {94, "JETPAC.TAP"}, {115, "0"}}, 249) + "\r\n" +
            sgdGame("Sabre Wulf", "1984", "128", "SABREWLF.TAP", "0") + "\r\n";
        writeFile(testPath("dos/SGD/sgd.ini"), "[Paths]\r\nGAMEDIR=C:\\GAMES\r\n");
        writeFile(testPath("dos/SGD/GAMES.DAT"), QByteArray(lines.data(), qsizetype(lines.size())));
        writeFile(testPath("dos/SGD/OTHER.DAT"), "");
        writeFile(testPath("dos/Games/JetPac.tap"), "tape");
        writeFile(testPath("dos/Games/sabrewlf.tap"), "tape");
    }

    // Folder, file name, game name, year and model of every games line.
    std::vector<std::vector<std::string>> gameRows() {
        TDatabaseGrid& games = m_document.DetectionTable();
        std::vector<std::vector<std::string>> rows;
        for (int row = 1; row <= games.RecordCount(); ++row) {
            auto cell = [&](const char* column) {
                return std::string(games.cell(games.ColumnIndex(column), row));
            };
            // Lines without a game name are left out, so an index into the result need not be the
            // grid row that flags() takes.
            if (cell("Game name").empty())
                continue;
            std::string folder;
            // Turns the stored directory key into a path; folder stays as it is, empty at first,
            // if the lookup writes nothing.
            m_document.DirectoriesTable().LookupColumnValue(cell("Directory"), "Directory", folder);
            rows.push_back(
                {folder, cell("File name"), cell("Game name"), cell("Year"), cell("Model")});
        }
        return rows;
    }
    std::string flags(int line) {
        TDatabaseGrid& games = m_document.DetectionTable();
        return std::string(games.cell(games.ColumnIndex("Flags"), line));
    }
};

// Runs one form twice, since the wizard keeps its folder, page and ticks between imports. The
// second run differs only in the box for games whose files are missing.
TEST_F(SgdWizardTest, ImportThroughTheWizardThenAgainWithMissingFiles) {
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    bool driven = false;
    // Queued before RunImport, whose loop is the first chance for the timer to fire.
    driveSgdWizard(form, testPath("dos/SGD"), false, driven);
    DatabaseImportResult result;
    ASSERT_TRUE(form.RunImport(ImportSource::Sgd, result));
    ASSERT_TRUE(driven);
    EXPECT_TRUE(m_answers.messages.empty());
    // File names come out as they are on disk, so the catalogue's JETPAC.TAP becomes JetPac.tap.
    // Memory becomes a model name: "48" gives "48k" and "128" gives "128k".
    EXPECT_EQ(result.merge.added, 2);
    EXPECT_FALSE(result.stopped);
    const std::string folder = pathBytes(testPath("dos/Games"));
    const std::vector<std::vector<std::string>> found = {
        {folder, "JetPac.tap", "Jetpac", "1983", "48k"},
        {folder, "sabrewlf.tap", "Sabre Wulf", "1984", "128k"},
    };
    EXPECT_EQ(gameRows(), found);
    EXPECT_NE(flags(2).find('N'), std::string::npos);
    EXPECT_NE(flags(2).find('V'), std::string::npos);
    // The import ran through the progress display and was finished.
    EXPECT_EQ(m_progress.starts, m_progress.finishes);

    // The wizard comes back on its page with the file still ticked; now the
    // games whose files are missing come too.
    driven = false;
    // Presses only "Start import": what the first run left has to be enough, and the checks before
    // the click show that it is.
    QTimer::singleShot(0, &form, [&] {
        driven = true;
        EXPECT_EQ(form.pages().currentIndex(), 1);
        EXPECT_EQ(form.foundFileTicks(), std::vector<bool>({true, false}));
        EXPECT_TRUE(form.startImportButton().isEnabled());
        form.nonExistingBox().setChecked(true);
        QTest::mouseClick(&form.startImportButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(form.RunImport(ImportSource::Sgd, result));
    ASSERT_TRUE(driven);
    // Counts belong to this run alone: the two games found before are unchanged and the two
    // without a file are added. The line that is too short stays out even now.
    EXPECT_EQ(result.merge.added, 2);
    EXPECT_EQ(result.merge.unchanged, 2);
    std::vector<std::vector<std::string>> all = found;
    // With no file on disk to take the name from, the spelling of the catalogue is kept. "4/1"
    // stands for both models, and a path number without a GAMEDIR leaves the folder empty.
    all.push_back({folder, "ATICATAC.TAP", "Atic Atac", "1983", "48k/128k"});
    all.push_back({"", "LUNARJET.Z80", "Lunar Jetman", "1983", "16k"});
    EXPECT_EQ(gameRows(), all);
}

// The same import, started from the menu action. The status bar names each skipped game by the
// best it has: a full path when the folder is known, the bare file name when it is not, and the
// game name when the line is too short to read further.
TEST_F(SgdWizardTest, TheMainWindowActionImportsAndReportsInTheStatusBar) {
    setProgramArguments({});
    Tmainform window;
    window.show();
    CatalogueDocument& shown = window.document();
    bool driven = false;
    // Two timers in a row: this one fires inside the loop of the wizard that the action opens, and
    // driveSgdWizard then queues the steps of the user in that same loop.
    QTimer::singleShot(0, &window, [&] {
        driveSgdWizard(window.databaseImportForm(), testPath("dos/SGD"), false, driven);
    });
    // Returns only after the wizard has closed, so the results can be checked directly afterwards.
    window.findChild<QAction*>("ImportSgdAction")->trigger();
    ASSERT_TRUE(driven);
    // The games the import left out are named with the reason.
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(),
              "2 new, 0 updated, 0 unchanged, 0 locked; 3 skipped: " +
                  testPath("dos/Games/ATICATAC.TAP").toStdString() +
                  " (game file not found), LUNARJET.Z80 (no GAMEDIR for its path number), "
                  "Too short (line too short)");
    TDatabaseGrid& games = shown.DetectionTable();
    EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 1), "Jetpac");
    EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 2), "Sabre Wulf");
    // The import selects the first line.
    EXPECT_EQ(games.Row(), 1);
    EXPECT_TRUE(shown.HasChanged());
}

// The three menu actions must share one wizard object, compared here by address, and set its
// caption for their source.
TEST_F(DatabaseImportFormTest, MainWindowActionsOpenTheOneWizard) {
    setProgramArguments({});
    Tmainform window;
    const struct {
        const char* action;
        const char* caption;
        const char* wizardCaption;
    } actions[] = {
        {"ImportSgdAction", "Import &S.G.D. database...", "S.G.D. database import ..."},
        {"ImportSpecBaseAction", "Import S&pecBase database...", "SpecBase database import ..."},
        {"ImportWarajevoAction", "Import &Warajevo database...", "Warajevo database import ..."},
    };
    QWidget* firstWizard = nullptr;
    for (const auto& entry : actions) {
        QAction* action = window.findChild<QAction*>(QString::fromLatin1(entry.action));
        ASSERT_NE(action, nullptr) << entry.action;
        EXPECT_EQ(action->text().toStdString(), entry.caption);
        QString shownCaption;
        QWidget* shown = nullptr;
        // Looks at the modal window while trigger() below is still waiting for it, then cancels it
        // so that trigger() can return. shown stays null when no modal window came up, which the
        // ASSERT after it catches.
        QTimer::singleShot(0, &window, [&] {
            shown = QApplication::activeModalWidget();
            if (shown) {
                shownCaption = shown->windowTitle();
                static_cast<QDialog*>(shown)->reject();
            }
        });
        action->trigger();
        ASSERT_NE(shown, nullptr) << entry.action;
        EXPECT_EQ(shownCaption.toStdString(), entry.wizardCaption);
        // The pointer is only compared, so it does not matter that the wizard is hidden again by
        // now.
        EXPECT_EQ(shown, &window.databaseImportForm());
        if (!firstWizard)
            firstWizard = shown;
        EXPECT_EQ(shown, firstWizard);
    }
}

// Uses the real progress window in place of the recording one. A search makes that window modal
// and disables others, so afterwards it must be hidden and non-modal again, with the wizard and
// main window enabled.
TEST_F(DatabaseImportFormTest, AutoSearchWithTheProgressWindowGivesEverythingBack) {
    writeFile(testPath("root/a/b/WARAJEVO.EXE"));
    writeFile(testPath("root/a/b/SOFTWARE.DBF"));
    writeFile(testPath("root/a/b/addition.dbf"));
    QWidget mainWindow;
    mainWindow.show();
    TProgressbarForm progressForm(&mainWindow);
    TDatabaseimportform form(m_document, progressForm, &mainWindow);
    const std::vector<std::string> roots = {pathBytes(testPath("root"))};
    form.SearchRoots = [&roots] { return roots; };
    form.prepareImport(ImportSource::Warajevo);
    form.show();
    form.autoSearch();
    EXPECT_EQ(form.folder(), testPath("root/a/b"));
    EXPECT_TRUE(form.nextButton().isEnabled());
    EXPECT_FALSE(progressForm.isVisible());
    EXPECT_EQ(progressForm.windowModality(), Qt::NonModal);
    // Title and bar keep the values of the last operation after the window is hidden. The maximum
    // is 1 because the root has one folder directly below it.
    EXPECT_EQ(progressForm.windowTitle(), "Searching WARAJEVO.EXE");
    EXPECT_EQ(progressForm.bar().maximum(), 1);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(DatabaseImportFormTest, EveryWindowOfTheMainWindowIsEnabledAfterASearch) {
    // The wizard and the other dialogs belong to the main window; a search
    // disables them all while it runs and must give each its state back,
    // whatever order the windows are listed in.
    writeFile(testPath("root/a/SGD.EXE"));
    QWidget mainWindow;
    mainWindow.show();
    TProgressbarForm progressForm(&mainWindow);
    std::vector<std::unique_ptr<QDialog>> dialogs;
    for (int i = 0; i < 12; ++i)
        dialogs.push_back(std::make_unique<QDialog>(&mainWindow));
    // Disabled before the search and expected to stay so: code that simply enabled every window at
    // the end would fail on this one.
    auto disabled = std::make_unique<QDialog>(&mainWindow);
    disabled->setEnabled(false);
    TDatabaseimportform form(m_document, progressForm, &mainWindow);
    const std::vector<std::string> roots = {pathBytes(testPath("root"))};
    form.SearchRoots = [&roots] { return roots; };
    form.prepareImport(ImportSource::Sgd);
    form.show();
    // The search has to remember the state of each window before it disables them.
    form.autoSearch();
    EXPECT_EQ(form.folder(), testPath("root/a"));
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(mainWindow.isEnabled());
    for (const auto& dialog : dialogs)
        EXPECT_TRUE(dialog->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
}

// Checks the drawing of a found file through the pixels of the list, as the shortened path and the
// fill of the row cannot be read from the items.
TEST_F(DatabaseImportFormTest, FoundFilesAreDrawnWithTheirRowHighlighted) {
    const QString deep = "a-rather-long-folder-name/another-long-folder-name/yet-another-one";
    writeFile(testPath(deep + "/sgd.ini"));
    writeFile(testPath(deep + "/GAMES.DAT"), QByteArray(123456, 'x'));
    TDatabaseimportform form(m_document, m_progress);
    form.prepareImport(ImportSource::Sgd);
    form.setFolder(testPath(deep));
    // A fixed size with a path this long makes sure that the name has to be shortened to fit its
    // column.
    form.resize(580, 352);
    form.show();
    QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
    QTreeWidget& found = form.foundFilesList();
    ASSERT_EQ(found.topLevelItemCount(), 1);
    EXPECT_EQ(found.topLevelItem(0)->text(1), "123456");
    // The row has to be selected, and the list focused, before the picture is taken.
    found.setCurrentItem(found.topLevelItem(0));
    found.setFocus();
    const QImage image = found.viewport()->grab().toImage();
    const QRect name = found.visualItemRect(found.topLevelItem(0));
    const QColor highlight = found.palette().color(QPalette::Highlight);
    // The fill reaches from the row's start to the end of the size column.
    const int sizeEnd = found.columnViewportPosition(1) + found.columnWidth(1) - 1;
    // One pixel below the top edge lies above the letters, so the fill colour is met there and not
    // the text.
    EXPECT_EQ(image.pixelColor(name.left(), name.top() + 1), highlight);
    // The list may be narrower than its columns together, so the point is held inside the picture.
    EXPECT_EQ(image.pixelColor(std::min(sizeEnd, image.width() - 1), name.top() + 1), highlight);
    // The shortened path leaves the middle out: its text is drawn in the
    // highlighted-text colour within the name column only.
    const QColor text = found.palette().color(QPalette::HighlightedText);
    // Ends up as the rightmost column of pixels with exactly the text colour; softened edges of
    // letters have mixed colours and do not count. It stays -1 when no text was drawn in that
    // colour.
    int lastTextX = -1;
    for (int x = 0; x < found.columnWidth(0); ++x)
        for (int y = name.top(); y <= name.bottom(); ++y)
            if (image.pixelColor(x, y) == text)
                lastTextX = x;
    EXPECT_GT(lastTextX, 0);
    EXPECT_LT(lastTextX, found.columnWidth(0));
}

// Takes one record through the wizard with a column unticked. Its values are chosen to need
// conversion: a model with a leading space and small letters, and a DOS path whose folders are
// spelled differently on disk.
TEST_F(DatabaseImportFormTest, SpecBaseImportTakesTheTickedDataColumns) {
    writeSpecBase(testPath("dos/SPECBASE"),
                  {{"FILENAME", 'C', 12},
                   {"FULL_NAME", 'C', 30},
                   {"MACHINE", 'C', 4},
                   {"YEAR", 'C', 4},
                   {"PATH", 'C', 30}},
                  {"JETPAC.TAP", "Jetpac", " tmx", "1983", "C:\\GAMES\\ULTIMATE"});
    writeFile(testPath("dos/games/Ultimate/jetpac.tap"), "tape");
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    bool driven = false;
    QTimer::singleShot(0, &form, [&] {
        driven = true;
        form.setFolder(testPath("dos/SPECBASE"));
        QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
        QListWidget& columns = form.dataColumnList();
        ASSERT_EQ(columns.count(), 5);
        // The record does hold 1983, so an empty year in the catalogue can only come from this
        // tick.
        columns.item(3)->setCheckState(Qt::Unchecked); // YEAR
        form.foundFilesList().topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(&form.startImportButton(), Qt::LeftButton);
        if (form.isVisible())
            form.reject();
    });
    DatabaseImportResult result;
    ASSERT_TRUE(form.RunImport(ImportSource::SpecBase, result));
    ASSERT_TRUE(driven);
    EXPECT_TRUE(m_answers.messages.empty());
    EXPECT_EQ(result.merge.added, 1);
    // "C:\GAMES\ULTIMATE" with "JETPAC.TAP" is found as dos/games/Ultimate/jetpac.tap, and the
    // spelling on disk goes into the catalogue. " tmx" becomes "Timex".
    EXPECT_EQ(lineCell("Jetpac", "File name"), "jetpac.tap");
    EXPECT_EQ(lineCell("Jetpac", "Model"), "Timex");
    EXPECT_EQ(lineCell("Jetpac", "Year"), ""); // unticked
    EXPECT_EQ(lineCell("Jetpac", "Directory"), pathBytes(testPath("dos/games/Ultimate")));
}

// A Warajevo catalogue through the whole wizard: the file entries of
// "addition.dbf" resolved on a DOS drive copied to dos/ (names in other letter
// cases), the found table ticked, the default data columns taken.
TEST_F(DatabaseImportFormTest, WarajevoImportThroughTheWizard) {
    const std::string root = pathBytes(testPath("golden"));
    // Builds the source files below golden/ and gives back the folder that the wizard is pointed
    // at.
    const std::string folder = makeWarajevoFolder(root);
    TDatabaseimportform form(m_document, m_progress);
    form.show();
    bool driven = false;
    QTimer::singleShot(0, &form, [&] {
        driven = true;
        form.setFolder(pathString(folder));
        QTest::mouseClick(&form.nextButton(), Qt::LeftButton);
        // Only the main table is offered for ticking; addition.dbf is used without being listed.
        ASSERT_EQ(form.foundFilesList().topLevelItemCount(), 1);
        form.foundFilesList().topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(&form.startImportButton(), Qt::LeftButton);
        if (form.isVisible())
            form.reject();
    });
    DatabaseImportResult result;
    ASSERT_TRUE(form.RunImport(ImportSource::Warajevo, result));
    ASSERT_TRUE(driven);
    EXPECT_TRUE(m_answers.messages.empty());
    EXPECT_EQ(result.merge.added, 4); // the entries naming a file that exists
    // File name, "#", volume and folder are the four columns that one file entry fills, so these
    // checks show that it was taken apart and resolved on the copied drive.
    EXPECT_EQ(lineCell("Jet Pac", "File name"), "JetPac.tap");
    EXPECT_EQ(lineCell("Jet Pac", "#"), "01");
    EXPECT_EQ(lineCell("Jet Pac", "Game type"), "Arcade");
    EXPECT_EQ(lineCell("Jet Pac", "Volume ID"), "TAPE 1");
    EXPECT_EQ(lineCell("Jet Pac", "Directory"), root + "/dos/Games/Spectrum");
}

// Runs against the real machine, so it checks only what holds on any of them: the home folder
// comes first, the system's virtual file systems are left out and no root appears twice.
TEST(AutoSearchRoots, HomeFirstThenLocalFileSystemsOnce) {
    const std::vector<std::string> roots = autoSearchRoots();
    ASSERT_FALSE(roots.empty());
    // The home folder may be reached through a symbolic link, so the canonical path is compared.
    EXPECT_EQ(roots.front(), pathBytes(QFileInfo(QDir::homePath()).canonicalFilePath()));
    for (const std::string& root : roots) {
        EXPECT_NE(root, "/proc");
        EXPECT_NE(root, "/sys");
        EXPECT_EQ(std::count(roots.begin(), roots.end(), root), 1) << root;
    }
}

} // namespace
