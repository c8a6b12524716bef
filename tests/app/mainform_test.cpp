// The main window on the offscreen platform: files, questions, settings, grid.

#include "app/mainform.h"
#include "catalogue/databasefile.h"
#include "engine/saferegistry.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "fakes.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"
#include "ui/lookupcombobox.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>

namespace {

// Gives each test a saved catalogue of three folders and three games, and a scripted user
// interface that keeps messages and questions and hands out prepared answers.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUserInterface(&m_ui);
        // One test names a file as program argument; left in place, it would be opened by the
        // window of a later test.
        setProgramArguments({});
        // Every test starts with no settings at all.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        m_catalogueFile = QDir(m_dir.path()).filePath("games.ldb").toStdString();
        // The file is made with saveDatabaseFile for each test, so the tests may change it freely.
        Catalogue catalogue;
        TDatabaseGrid& folders = catalogue.DirectoriesTable();
        // Headings and values are paired by their position between the bars: ID gets 1 and
        // Directory gets the path.
        folders.AddRecordByColumns("ID|Directory", "1|/zx/Ultimate/");
        folders.AddRecordByColumns("ID|Directory", "2|/zx/Ocean/");
        folders.AddRecordByColumns("ID|Directory", "3|/zx/Mastertronic/");
        TDatabaseGrid& games = catalogue.DetectionTable();
        const std::string columns = "ID|Flags|Directory|File name|Game name|Year";
        // Directory holds the ID of a folder, not its path: the 2 in the second game means
        // /zx/Ocean/, which is what the view shows. Two bars in a row, as in the next two lines,
        // leave Flags empty.
        games.AddRecordByColumns(columns, "1|V|1|jetpac.tap|Jetpac|1983");
        games.AddRecordByColumns(columns, "2||2|batman.tzx|Batman|1986", 0);
        games.AddRecordByColumns(columns, "3||3|kikstart.tap|Kikstart 2|1987", 0);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(m_catalogueFile, catalogue, error)) << error;
    }
    // m_ui is destroyed with the fixture, so the pointer to it is withdrawn.
    void TearDown() override { setUserInterface(nullptr); }

    // Turns a heading and a row counted from 1 into a model index counted from 0, so row 2 becomes
    // model row 1. The column is looked up at each call, which keeps the result right after
    // columns have been moved or the table sorted.
    static QModelIndex index(Tmainform& window, const char* column, int row) {
        DatabaseGridView& view = window.DetectionTable();
        return view.model()->index(row - 1, view.databaseGrid().ColumnIndex(column));
    }
    // Gives null when no action has this object name.
    static QAction* action(Tmainform& window, const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }

    ScriptedUserInterface m_ui;
    QTemporaryDir m_dir;
    std::string m_catalogueFile;
};

} // namespace

TEST_F(MainFormTest, OpenEditSaveAndReopen) {
    {
        // The inner block destroys this window before the file is opened again, so the values
        // checked afterwards can only come from disk.
        Tmainform window;
        window.show();
        ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
        DatabaseGridView& view = window.DetectionTable();
        // Watches the model until the end of the block and aborts the program at the first breach
        // of Qt's rules for item models.
        QAbstractItemModelTester tester(view.model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(view.model()->rowCount(), 3);
        EXPECT_EQ(index(window, "Directory", 2).data().toString(), "/zx/Ocean/");

        // Allowed and refused cells.
        EXPECT_TRUE(view.model()->flags(index(window, "Game name", 2)) & Qt::ItemIsEditable);
        EXPECT_TRUE(
            view.model()->setData(index(window, "Game name", 2), "Batman: The Caped Crusader"));
        // Flags is a denied column. The view must not offer an editor for it, and setData must
        // also refuse by itself, since it can be called without asking flags() first.
        EXPECT_FALSE(view.model()->flags(index(window, "Flags", 1)) & Qt::ItemIsEditable);
        EXPECT_FALSE(view.model()->setData(index(window, "Flags", 1), "L"));
        EXPECT_EQ(index(window, "Flags", 1).data().toString(), "V");
        EXPECT_TRUE(window.isWindowModified());

        // A real keyboard edit through the in-place editor.
        view.setFocus();
        view.setCurrentIndex(index(window, "Year", 3));
        QTest::keyClick(&view, Qt::Key_F2);
        // Qt makes in-place editors children of the viewport, not of the view.
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selects the old year, so the typed one replaces it and is not added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "1988");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits through a queued call
        EXPECT_EQ(index(window, "Year", 3).data().toString(), "1988");

        action(window, "FileSaveAction")->trigger();
        EXPECT_TRUE(m_ui.messages.empty());
        // Saving has to clear the modified state that the edits above set.
        EXPECT_FALSE(window.isWindowModified());
        EXPECT_EQ(window.recentFiles().items().front(), m_catalogueFile);
    }
    Tmainform reopened;
    ASSERT_TRUE(reopened.OpenDatabase(m_catalogueFile));
    EXPECT_EQ(index(reopened, "Game name", 2).data().toString(), "Batman: The Caped Crusader");
    EXPECT_EQ(index(reopened, "Year", 3).data().toString(), "1988");
    // The file existed before the save, and its earlier contents are kept beside it under the
    // extension bak.
    EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath("games.bak")));
}

TEST_F(MainFormTest, SaveQuestionAnswers) {
    // What is expected after each answer: Yes saves and then empties the catalogue, No empties it
    // without saving, and Cancel does neither.
    struct Case {
        Answer answer;
        bool emptiedAfterNew;
        bool fileChanged;
    };
    for (const Case& c : {Case{Answer::Yes, true, true}, Case{Answer::No, true, false},
                          Case{Answer::Cancel, false, false}}) {
        // Writes the catalogue file afresh, since the round with Yes has changed it on disk. The
        // scripted interface is not reset by this, so questions and answers are set by hand below.
        SetUp();
        Tmainform window;
        ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
        // The edit makes the catalogue unsaved, which is what brings up the question.
        window.DetectionTable().model()->setData(index(window, "Game name", 1), "Changed");
        m_ui.questions.clear();
        m_ui.answers = {c.answer};
        action(window, "FileNewAction")->trigger();
        ASSERT_EQ(m_ui.questions,
                  std::vector<std::string>{"Current database not saved. Save it now?"});
        EXPECT_EQ(window.catalogue().DetectionTable().IsTableEmpty(), c.emptiedAfterNew);

        // Loaded into a catalogue of its own, because the window's copy is either emptied or still
        // holds the edit and says nothing about the file.
        Catalogue onDisk;
        ASSERT_TRUE(loadDatabaseFile(m_catalogueFile, onDisk));
        const TDatabaseGrid& games = onDisk.DetectionTable();
        EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 1) == "Changed", c.fileChanged);
    }

    // Nothing unsaved: nothing asked.
    Tmainform window;
    m_ui.questions.clear();
    action(window, "FileNewAction")->trigger();
    EXPECT_TRUE(m_ui.questions.empty());
}

TEST_F(MainFormTest, SaveAsCancelledAndFileErrors) {
    Tmainform window;
    // Takes the place of the file dialog; an empty name counts as cancelled.
    window.ChooseSaveFileName = [] { return QString(); };
    EXPECT_FALSE(window.SaveDatabase()); // a new database asks for a name; cancelled
    const QString target = QDir(m_dir.path()).filePath("new.ldb");
    window.ChooseSaveFileName = [&] { return target; };
    EXPECT_TRUE(window.SaveDatabase());
    EXPECT_EQ(window.currentDatabaseFile(), target.toStdString());

    // A file that exists but holds no catalogue, to be told apart from the missing one tried after
    // it.
    QFile garbage(QDir(m_dir.path()).filePath("garbage.ldb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a catalogue");
    garbage.close();
    EXPECT_FALSE(window.OpenDatabase(garbage.fileName().toStdString()));
    EXPECT_FALSE(window.OpenDatabase(QDir(m_dir.path()).filePath("missing.ldb").toStdString()));
    // A name is chosen this time, but its folder does not exist, so the writing itself fails.
    window.ChooseSaveFileName = [&] { return QDir(m_dir.path()).filePath("no/folder/x.ldb"); };
    EXPECT_FALSE(window.SaveDatabaseAs());
    // The cancelled save adds no message; the three failures add one each, in the order they were
    // provoked.
    EXPECT_EQ(m_ui.messages,
              (std::vector<std::string>{"File loading error!", "The file does not exist!",
                                        "File saving error!"}));
    // The failures must not change the current file, or a later save would go to the wrong place.
    EXPECT_EQ(window.currentDatabaseFile(), target.toStdString());
}

TEST_F(MainFormTest, SettingsAreWrittenAndReadBack) {
    {
        Tmainform window;
        window.show();
        ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
        window.setGeometry(40, 50, 900, 600);
        window.close(); // nothing unsaved: no question; the settings are written
    }
    // A separate object on the same store as the program's, so the test sees what was written and
    // can plant values of its own.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio");
    // LastUsedFiles is the number of entries and the entries are numbered from 1, so one opened
    // file gives a count of 1 and LastUsedFile1.
    EXPECT_EQ(settings.value("Settings/LastUsedFiles").toInt(), 1);
    EXPECT_EQ(settings.value("Settings/LastUsedFile1").toString().toStdString(), m_catalogueFile);
    EXPECT_EQ(settings.value("Settings/PressingENTER").toInt(), 1);
    EXPECT_EQ(settings.value("Settings/MainWindowWidth").toInt(), 900);
    EXPECT_FALSE(settings.value("Path").toString().isEmpty());
    EXPECT_FALSE(settings.value("Settings/Bars/State").toString().isEmpty());

    // Values survive a round trip unchanged (the zoom holds with stretching off).
    settings.setValue("Settings/ScreensStretch", false);
    settings.setValue("Settings/ScreensZoom", 250);
    settings.setValue("Settings/MarkedLineColor", 255);
    // Writes the planted values out before the second window is created.
    settings.sync();

    setProgramArguments({m_catalogueFile});
    Tmainform window;
    window.show(); // the first activation reads the settings and opens the argument
    EXPECT_EQ(window.currentDatabaseFile(), m_catalogueFile);
    EXPECT_EQ(window.settings().ScreensZoom, 250);
    EXPECT_EQ(window.catalogue().DetectionTable().MarkedColor(), 255u);
    EXPECT_EQ(window.width(), 900);
    window.close();
    // Also takes in what the window wrote when it closed, so the check below sees the stored zoom.
    settings.sync();
    EXPECT_EQ(settings.value("Settings/ScreensZoom").toInt(), 250);
}

TEST_F(MainFormTest, LookupComboboxOffersFoldersAndTypesAhead) {
    Tmainform window;
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    DatabaseGridView& view = window.DetectionTable();
    const QModelIndex cell = index(window, "Directory", 1);
    ASSERT_TRUE(view.model()->flags(cell) & Qt::ItemIsEditable);
    QStyleOptionViewItem option;
    // The delegate is asked directly, so the editor belongs to the test. Being declared after the
    // window, it is deleted before the viewport that is its parent, and so not a second time by
    // it.
    std::unique_ptr<QWidget> editor(view.delegate().createEditor(view.viewport(), option, cell));
    auto* combo = qobject_cast<LookupComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    view.delegate().setEditorData(combo, cell);
    // One entry for each folder in the catalogue; the cell holds 1, whose path is the one
    // selected.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "/zx/Ultimate/");

    // Typing chooses by the shown path, not by the key, ignoring letter case.
    QTest::keyClicks(combo, "/ZX/M");
    EXPECT_EQ(combo->currentText(), "/zx/Mastertronic/");
    // Backspace takes only the last character: /ZX/M becomes /ZX/, and the O then makes /ZX/O,
    // which leads to /zx/Ocean/.
    QTest::keyClick(combo, Qt::Key_Backspace);
    QTest::keyClicks(combo, "O");
    EXPECT_EQ(combo->typedText(), "/ZX/O");
    EXPECT_EQ(combo->currentText(), "/zx/Ocean/");

    // The key goes into the cell, not the path: the raw text becomes 2, and the shown text is
    // looked up from it.
    view.delegate().setModelData(combo, view.model(), cell);
    EXPECT_EQ(cell.data(DatabaseGridModel::RawTextRole).toString(), "2");
    EXPECT_EQ(cell.data().toString(), "/zx/Ocean/");
}

TEST_F(MainFormTest, GridKeysColumnMovesAndSorting) {
    Tmainform window;
    window.show();
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    DatabaseGridView& view = window.DetectionTable();
    TDatabaseGrid& table = view.databaseGrid();
    QAbstractItemModelTester tester(view.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setFocus();

    // Delete empties an allowed cell, never a denied one.
    view.setCurrentIndex(index(window, "Flags", 1));
    // The delete key has to respect the denied columns just as typing does.
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(index(window, "Flags", 1).data().toString(), "V");
    view.setCurrentIndex(index(window, "Year", 1));
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(index(window, "Year", 1).data().toString(), "");

    // The cell button stands over button columns only.
    view.setCurrentIndex(index(window, "File name", 2));
    EXPECT_TRUE(view.cellButton().isVisible());
    view.setCurrentIndex(index(window, "Game name", 2));
    EXPECT_FALSE(view.cellButton().isVisible());

    // Dragging a header moves the column in the table and all its lists.
    const int from = table.ColumnIndex("Game name");
    // moveSection expects shown positions. They equal the table's column numbers here because no
    // column has been moved yet.
    view.horizontalHeader()->moveSection(from, 0);
    EXPECT_EQ(table.columnName(0), "Game name");
    // GetField counts from 1, so field 1 is the type of column 0, the column just moved.
    EXPECT_EQ(GetField(table.ColumnTypes(), 1, '|'), "Text");
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "Game name");
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), "Jetpac");
    EXPECT_EQ(table.ColumnIndex("Flags"), 2);
    // The denied columns are listed by name, so moving a column leaves the list as it was.
    EXPECT_EQ(table.DeniedColumns(), "Flags");
    EXPECT_TRUE(window.isWindowModified());

    // Sorting by the current column, descending input.
    view.model()->setData(index(window, "Game name", 1), "Zzap");
    view.setCurrentIndex(index(window, "Game name", 1));
    action(window, "DatabaseSortAction")->trigger();
    EXPECT_EQ(index(window, "Game name", 1).data().toString(), "Batman");
    EXPECT_EQ(index(window, "Game name", 3).data().toString(), "Zzap");
    EXPECT_EQ(index(window, "Directory", 3).data().toString(), "/zx/Ultimate/");

    // Marks colour the line.
    table.setMarkedIds("3");
    const QModelIndex marked = view.model()->index(table.findRecordByKey("3") - 1, 1);
    EXPECT_TRUE(marked.data(DatabaseGridModel::MarkedRole).toBool());
    EXPECT_EQ(marked.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
}

TEST_F(MainFormTest, FileButtonLinksTheFolderAndChoosesAnArchiveMember) {
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        GTEST_SKIP() << "the zip tool is not installed";
    // A folder that the catalogue does not know, so choosing a file in it has to add a fourth
    // folder.
    QTemporaryDir games;
    const QDir folder(games.path());
    QDir().mkpath(folder.filePath(QStringLiteral("tapes")));
    QFile tape(folder.filePath(QStringLiteral("tapes/jetpac.tap")));
    ASSERT_TRUE(tape.open(QIODevice::WriteOnly));
    tape.write("tape data");
    tape.close();
    QProcess zip;
    // zip stores names relative to its working directory, so the member is called
    // tapes/jetpac.tap, without the temporary path.
    zip.setWorkingDirectory(games.path());
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-qr"), QStringLiteral("games.zip"), QStringLiteral("tapes")});
    ASSERT_TRUE(zip.waitForFinished(30000));

    Tmainform window;
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    std::vector<std::string> offered;
    // The chosen file is an archive, which makes the window ask for one of its members next.
    window.ChooseGameFileName = [&](const OpenDialogSetup& setup) {
        EXPECT_FALSE(setup.nameFilters.empty());
        return folder.filePath(QStringLiteral("games.zip"));
    };
    // Each offered line is split by tabs, with the member's name in field 1. The returned position
    // 0 picks the first.
    window.ChooseArchiveMember = [&](const std::string&, const StringList& lines) {
        for (const std::string& line : lines)
            offered.push_back(GetField(line, 1, '\t'));
        return 0;
    };
    DatabaseGridView& view = window.DetectionTable();
    view.setCurrentIndex(index(window, "File name", 2));
    // The test emits the button's signal itself. Col() is the column made current just above, so
    // that step has to come first; the row counts from 1.
    Q_EMIT view.cellButtonClicked(view.databaseGrid().Col(), 2);

    EXPECT_EQ(offered, std::vector<std::string>{"tapes/jetpac.tap"});
    EXPECT_EQ(index(window, "File name", 2).data(DatabaseGridModel::RawTextRole).toString(),
              "tapes/jetpac.tap");
    // Archive holds the name of the zip with one closing backslash, doubled here only by C++
    // escaping, while File name holds the path inside it.
    EXPECT_EQ(index(window, "Archive", 2).data(DatabaseGridModel::RawTextRole).toString(),
              "games.zip\\");
    // The cell shows the path of the folder that was newly linked, in place of /zx/Ocean/.
    EXPECT_EQ(index(window, "Directory", 2).data().toString(), games.path());
    EXPECT_EQ(index(window, "Flags", 2).data().toString(), "VL");
    EXPECT_EQ(window.catalogue().DirectoriesTable().RecordCount(), 4); // the new folder was added
}
