// The imports of the main window on the offscreen platform: a tabulated text
// file through the column-mapping dialog, a file sent by shelvio-cli
// send-import, a folder scan and files dropped on the games table.

#include "app/mainform.h"
#include "archivetools.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "fakes.h"
#include "importers/forms/importcolumnsettingsform.h"
#include "ui/contexthelp.h"
#include "ui/databasegridview.h"
#include "ui/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The counts of an import summary, without the skipped rows it names (those are
// checked on their own).
std::string countsOf(const std::string& summary) {
    // Each pass cuts from "; " up to the line end and keeps the newline, so a summary of several
    // lines stays in lines. "2 new, 0 updated, 2 unchanged, 0 locked; 1 skipped: ..." becomes "2
    // new, 0 updated, 2 unchanged, 0 locked". A text without "; " comes back unchanged.
    std::string text = summary;
    for (std::size_t at = text.find("; "); at != std::string::npos; at = text.find("; ", at)) {
        const std::size_t end = text.find('\n', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return text;
}

// Runs handle on the import column dialog once it is shown modally (polling the
// event loop the dialog runs); gives up after two seconds.
void whenMappingDialogShows(std::function<void(TImportColumnSettingsForm&)> handle) {
    // The counter and the function live on the heap because the polls run after this call has
    // returned; the lambda reaches itself through the pointer to schedule the next try.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [handle, tries, poll] {
        // The cast gives null both when no modal widget is open and when the active one is some
        // other dialog; either way the poll tries again.
        auto* dialog = qobject_cast<TImportColumnSettingsForm*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            // No further poll is scheduled once the dialog is found, so handle runs at most once.
            // It has to close the dialog itself, or the modal loop goes on running.
            handle(*dialog);
            return;
        }
        // The first try comes at once and up to 199 more follow 10 ms apart. After the last one
        // handle is simply never called, so a test has to check for itself that it ran.
        if (++*tries < 200)
            QTimer::singleShot(10, *poll);
    };
    // Nothing runs until an event loop does, so this is called before the action is triggered:
    // trigger() returns only after the modal dialog has closed.
    QTimer::singleShot(0, *poll);
}

class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The interface is a member of the fixture, installed before a test body builds its window
        // and taken out again in TearDown, so the global pointer does not outlive the object.
        setUserInterface(&m_ui);
        setProgramArguments({});
        // Settings outlast the process. Clearing them here as well as in TearDown keeps out what a
        // run that stopped halfway has left behind.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
    }
    void TearDown() override {
        // The windows are locals of the test bodies and are gone by now, so settings stored while
        // a window closes are cleared too.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        setUserInterface(nullptr);
    }
    static QAction* action(Tmainform& window, const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }
    // Records are counted from row 1. A missing column gives a marker instead of an empty string,
    // so a check against "" passes only if the column exists and its cell is empty.
    static std::string cell(Tmainform& window, const char* column, int row) {
        const TDatabaseGrid& games = window.document().DetectionTable();
        const int col = games.ColumnIndex(column);
        return col < 0 ? std::string("<no column>") : std::string(games.cell(col, row));
    }

    ScriptedUserInterface m_ui{Answer::No};
    QTemporaryDir m_dir;
};

// A list made by another program: "Rating" fits no games column.
const QByteArray kRatedList = "Name\tYear\tRating\tSize\r\n"
                              "Jetpac\t1983\t9\t16384\r\n"
                              "Atic Atac\t1983\t8\t49152\r\n";

TEST_F(ImportWindowTest, TabulatedTextGoesThroughTheMappingDialog) {
    const QString file = m_dir.filePath("rated.txt");
    writeFile(file, kRatedList);
    Tmainform window;
    window.show();
    // Stands in for the file chooser, which would otherwise wait for a user.
    window.ChooseImportFileName = [file] { return file; };
    QAction* import = action(window, "ImportTabFileAction");
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->text(), "Import &tabulated text file");
    EXPECT_EQ(import->statusTip(), "Imports a tabulator-separated text file");
    EXPECT_EQ(helpContext(import), 4010);
    EXPECT_EQ(helpContext(&window.importColumnSettingsForm()), 4010);
    EXPECT_TRUE(HelpWindow::hasTopic(4010));
    const std::string columnsBefore = window.document().DetectionTable().DatabaseColumns();

    // Cancel: nothing is imported and no column is switched on.
    bool shown = false;
    whenMappingDialogShows([&shown](TImportColumnSettingsForm& dialog) {
        shown = true;
        dialog.buttons().button(QDialogButtonBox::Cancel)->click();
    });
    import->trigger();
    // Without this check the three that follow would also pass if the dialog had never appeared.
    ASSERT_TRUE(shown);
    EXPECT_EQ(window.document().DetectionTable().DatabaseColumns(), columnsBefore);
    EXPECT_EQ(cell(window, "Game name", 1), "");
    EXPECT_FALSE(window.document().HasChanged());

    // OK after sending "Rating" to "Language" and keeping the other proposals.
    std::vector<std::string> rows;
    whenMappingDialogShows([&rows](TImportColumnSettingsForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Import column settings ....");
        QTableWidget& editor = dialog.editor();
        EXPECT_EQ(editor.horizontalHeaderItem(0)->text(), "Import column");
        EXPECT_EQ(editor.horizontalHeaderItem(1)->text(), "Destination column");
        // The rows are noted before any choice is changed, so the list compared below holds the
        // dialog's own proposals. A "?" would mark a row without a pick list.
        for (int row = 0; row < editor.rowCount(); ++row) {
            auto* box = qobject_cast<QComboBox*>(editor.cellWidget(row, 1));
            rows.push_back(editor.item(row, 0)->text().toStdString() + "=" +
                           (box ? box->currentText().toStdString() : "?"));
        }
        // Editor rows follow the file's columns from 0, so row 2 is "Rating".
        auto* rating = qobject_cast<QComboBox*>(editor.cellWidget(2, 1));
        ASSERT_NE(rating, nullptr);
        EXPECT_EQ(rating->itemText(1), "<ignore data>") << "the pick list follows the row's own";
        const int language = rating->findText("Language");
        ASSERT_GE(language, 0);
        rating->setCurrentIndex(language);
        // The click ends the modal loop, and the import then goes on inside trigger().
        dialog.buttons().button(QDialogButtonBox::Ok)->click();
    });
    import->trigger();
    // The star marks a destination column that is not switched on yet; "Rating" matches no column
    // and gets no proposal.
    EXPECT_EQ(rows, (std::vector<std::string>{"Name=Game name", "Year=Year",
                                              "Rating=<no destination>", "Size=*File size"}));
    EXPECT_EQ(cell(window, "Game name", 1), "Jetpac");
    EXPECT_EQ(cell(window, "Game name", 2), "Atic Atac");
    // The 8 is the "Rating" of Atic Atac, which shows that the data followed the destination
    // picked in the dialog.
    EXPECT_EQ(cell(window, "Language", 2), "8");
    EXPECT_EQ(cell(window, "File size", 1), "16384") << "the starred column is switched on";
    EXPECT_EQ(cell(window, "Flags", 1), "N");
    EXPECT_TRUE(window.document().HasChanged());
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(ImportWindowTest, TabulatedTextRefusalsAreShownAndChangeNothing) {
    const QString file = m_dir.filePath("bad.txt");
    // The tab at the end of the header line makes a third, empty column name, which is enough for
    // a refusal although the record below has just two fields.
    writeFile(file, "Name\tYear\t\r\nJetpac\t1983\r\n");
    Tmainform window;
    window.show();
    window.ChooseImportFileName = [file] { return file; };
    // No handler waits for the mapping dialog here: the refusal has to come before it opens, or
    // trigger() would not return.
    action(window, "ImportTabFileAction")->trigger();
    window.ChooseImportFileName = [] { return QString(); }; // the chooser cancelled
    action(window, "ImportTabFileAction")->trigger();
    // The list holds exactly one message, so the cancelled chooser adds none.
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{"Text file contains empty column headers!"});
    EXPECT_FALSE(window.document().HasChanged());
}

// Lets the window's event loop run for ms milliseconds.
void runEvents(int ms) {
    // A plain sleep would block this thread, and the window's timers and socket would stand still;
    // a nested loop keeps them served.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A private runtime folder, so that the window's sibling socket is this test's own.
class SiblingImportTest : public ImportWindowTest {
protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        ASSERT_TRUE(m_runtime.isValid());
        // The XDG base directory specification asks for a runtime folder that only its owner can
        // access, which is mode 0700.
        ASSERT_EQ(chmod(QFile::encodeName(m_runtime.path()).constData(), 0700), 0);
        // Kept apart from the value because qgetenv gives an empty array for an unset variable as
        // well as for an empty one.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Set before a window is built or shelvio-cli started. The child process inherits the
        // variable, so both sides use the same folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void TearDown() override {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        ImportWindowTest::TearDown();
    }
    // shelvio-cli send-import FILE, the window's events running meanwhile.
    int send(const QString& file) {
        QProcess process;
        // The start does not block. Waiting in waitForFinished instead would stop the event loop
        // in which the window has to take the file.
        process.start(SHELVIO_CLI, {"send-import", file});
        const QDeadlineTimer deadline(30000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            runEvents(10);
        // After 30 seconds the process is killed and waited for, so it does not outlive the test.
        // The result -1 stands for a timeout or a crash, other values are the program's own exit
        // code.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_runtime;
    bool m_hadRuntime = false;
    QByteArray m_oldRuntime;
};

TEST_F(SiblingImportTest, SentFileIsImportedOnceWhenTheWindowIsQuiet) {
    // A sibling's list: its bookkeeping columns are left out without asking.
    const QString file = m_dir.filePath("found.txt");
    writeFile(file, "Program\tFound?\tType\tSource\tYear\r\n"
                    "Jetpac\tyes\tTAP\tdisk 1\t1983\r\n");
    Tmainform window;
    window.show();
    const std::string columns = window.document().DetectionTable().DatabaseColumns();

    // While a dialog is open the file waits.
    QDialog busy(&window);
    // open() shows the dialog modally but returns at once, unlike exec(), so the test can go on
    // while the window is busy.
    busy.open();
    ASSERT_EQ(send(file), 0);
    // Leaves the window time to import too early, so that the two checks below mean something. The
    // send has already succeeded although the file is still waiting.
    runEvents(300);
    EXPECT_EQ(window.pendingImport(), native(file));
    EXPECT_EQ(cell(window, "Game name", 1), "");

    busy.reject();
    // Waits up to 100 times 20 ms, about two seconds, and stops as soon as the file has been
    // taken.
    for (int i = 0; i < 100 && !window.pendingImport().empty(); ++i)
        runEvents(20);
    EXPECT_EQ(window.pendingImport(), "");
    EXPECT_EQ(cell(window, "Game name", 1), "Jetpac");
    EXPECT_EQ(cell(window, "Year", 1), "1983");
    EXPECT_EQ(cell(window, "Flags", 1), "N");
    EXPECT_EQ(window.document().DetectionTable().DatabaseColumns(), columns)
        << "Found?, Type and Source make no column";

    // Once only: more quiet moments import nothing again.
    runEvents(300);
    EXPECT_EQ(cell(window, "Game name", 2), "");
    EXPECT_EQ(cell(window, "Flags", 1), "N");
    EXPECT_TRUE(m_ui.messages.empty());
}

// ---- Folder scans and drops -------------------------------------------------

const QString kRealFiles = QStringLiteral(SHELVIO_REALDATA "/files/format-edge-cases");

// A folder of real tape and snapshot files: a loose tape, a snapshot named
// "Title (Year)(Publisher)", a zip (made by zip) of two tapes and a text, and
// a damaged zip.
class ScanWindowTest : public ImportWindowTest {
protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        // A skip in SetUp keeps the test body from running, so the tests can count on the files
        // below.
        if (!QFile::exists(kRealFiles + "/standard-tap.tap") || !haveTool("zip"))
            GTEST_SKIP() << "needs the real Spectrum files and zip";
        m_root = m_dir.filePath("games");
        writeFile(m_root + "/standard-tap.tap", readFile(kRealFiles + "/standard-tap.tap"));
        writeFile(m_root + "/48k/Plus Three (1987)(Amstrad).z80",
                  readFile(kRealFiles + "/plus3.z80"));
        // The members are prepared outside the scanned folder, so a scan meets them only inside
        // the archive.
        writeFile(m_dir.filePath("zip/loop.tzx"), readFile(kRealFiles + "/loop.tzx"));
        writeFile(m_dir.filePath("zip/jump.tzx"), readFile(kRealFiles + "/jump.tzx"));
        writeFile(m_dir.filePath("zip/readme.txt"), "two tapes");
        // The order of the names sets the member numbers checked later: readme.txt is 1 and gives
        // no line, loop.tzx is 2 and jump.tzx is 3.
        ASSERT_EQ(runTool(m_dir.filePath("zip"), "zip",
                          {"-q", native(m_root + "/tapes.zip").c_str(), "readme.txt", "loop.tzx",
                           "jump.tzx"}),
                  0);
        // Starts with the signature of a zip entry but breaks off before a complete header.
        writeFile(m_root + "/broken.zip", "PK\x03\x04 no zip at all");
    }

    // Every games line as "folder|file|archive|#|name|year|publisher|flags".
    static std::vector<std::string> lineTexts(Tmainform& window) {
        TDatabaseGrid& games = window.document().DetectionTable();
        std::vector<std::string> lines;
        for (int row = 1; row <= games.RecordCount(); ++row) {
            if (games.IsRecordEmpty(row, false))
                continue;
            std::string line(games.displayText(games.ColumnIndex("Directory"), row));
            for (const char* column :
                 {"File name", "Archive", "#", "Game name", "Year", "Publisher", "Flags"})
                line += "|" + cell(window, column, row);
            lines.push_back(line);
        }
        // Sorting makes the comparison independent of the scan order. A "/" sorts before "|", so
        // lines of "games/48k" come ahead of those of "games" itself.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static std::string status(Tmainform& window) {
        return window.statusBar()->currentMessage().toStdString();
    }

    QString m_root;
};

TEST_F(ScanWindowTest, ImportFolderFlagsNewLinesAndARescanTheChangedOne) {
    Tmainform window;
    window.show();
    window.ChooseImportFolderName = [this] { return m_root; };
    QAction* import = action(window, "ImportFolderAction");
    ASSERT_NE(import, nullptr);
    import->trigger();
    const std::string folder = native(m_root);
    EXPECT_EQ(lineTexts(window),
              (std::vector<std::string>{
                  folder + "/48k|Plus Three (1987)(Amstrad).z80|||Plus Three|1987|Amstrad|VN",
                  folder + "|jump.tzx|tapes.zip\\|3|jump|||VN",
                  folder + "|loop.tzx|tapes.zip\\|2|loop|||VN",
                  folder + "|standard-tap.tap|||standard-tap|||VN",
              }));
    // The summary names the file the scan skipped, and why.
    const std::string broken = "; 1 skipped: " + native(m_root + "/broken.zip") +
                               ": damaged archive: Truncated ZIP file header";
    EXPECT_EQ(status(window), "4 new, 0 updated, 0 unchanged, 0 locked" + broken);
    ASSERT_EQ(m_ui.messages.size(), 1u) << "one message names what could not be read";
    EXPECT_NE(m_ui.messages[0].find("broken.zip"), std::string::npos) << m_ui.messages[0];
    const TDatabaseGrid& games = window.document().DetectionTable();
    ASSERT_GE(games.ColumnIndex("CRC"), 0);
    // The view's model has to show as many columns as the grid holds after the scan.
    EXPECT_EQ(window.DetectionTable().model()->columnCount(), games.ColCount());

    // The tape changes on disk: the next scan flags its line "U" only.
    QFile tape(m_root + "/standard-tap.tap");
    ASSERT_TRUE(tape.open(QIODevice::Append));
    // The length is given because the text, read as a C string, would end at its first byte. One
    // added byte is enough to make the file differ.
    tape.write("\x00", 1);
    tape.close();
    import->trigger();
    // The "N" of the first scan is gone from all four lines, and only the changed tape gains a
    // "U".
    EXPECT_EQ(lineTexts(window),
              (std::vector<std::string>{
                  folder + "/48k|Plus Three (1987)(Amstrad).z80|||Plus Three|1987|Amstrad|V",
                  folder + "|jump.tzx|tapes.zip\\|3|jump|||V",
                  folder + "|loop.tzx|tapes.zip\\|2|loop|||V",
                  folder + "|standard-tap.tap|||standard-tap|||VU",
              }));
    EXPECT_EQ(status(window), "0 new, 1 updated, 3 unchanged, 0 locked" + broken);

    // Cancelling the folder dialog scans nothing.
    window.ChooseImportFolderName = [] { return QString(); };
    import->trigger();
    EXPECT_EQ(lineTexts(window).size(), 4u);
}

TEST_F(ScanWindowTest, DroppedArchiveAndFolderAreScanned) {
    Tmainform window;
    window.show();
    // Qt delivers the drag and drop events of a scroll area to its viewport, so they are sent
    // there and not to the view.
    QWidget* viewport = window.DetectionTable().viewport();
    auto drop = [viewport](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // A refused drag never leads to a drop, so the helper stops here and reports false.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted();
    };
    // Text that is no file is refused.
    {
        QMimeData text;
        text.setText("Jetpac");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_FALSE(enter.isAccepted());
    }

    // A dropped zip gives a line per Spectrum member.
    ASSERT_TRUE(drop({QUrl::fromLocalFile(m_root + "/tapes.zip")}));
    const std::string folder = native(m_root);
    EXPECT_EQ(lineTexts(window), (std::vector<std::string>{
                                     folder + "|jump.tzx|tapes.zip\\|3|jump|||VN",
                                     folder + "|loop.tzx|tapes.zip\\|2|loop|||VN",
                                 }));
    // The text file in the zip is not counted at all, not even as skipped.
    EXPECT_EQ(status(window), "2 new, 0 updated, 0 unchanged, 0 locked");

    // The whole folder then: the zip's lines are found again, the rest is new.
    ASSERT_TRUE(drop({QUrl::fromLocalFile(m_root)}));
    EXPECT_EQ(lineTexts(window).size(), 4u);
    // The folder also holds the damaged zip, whose skipped entry countsOf removes. The two tapes
    // of the zip count as unchanged, the loose tape and the snapshot as new.
    EXPECT_EQ(countsOf(status(window)), "2 new, 0 updated, 2 unchanged, 0 locked");
    EXPECT_TRUE(window.document().HasChanged());
}

} // namespace
