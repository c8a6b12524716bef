// The inlay card, extra screen and extra info tool windows of the real main
// window on the offscreen platform, and the screen view's own rules.

#include "app/mainform.h"
#include "catalogue/databasefile.h"
#include "catalogue/forms/detaildocks.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "spectrum/forms/filecontentsdock.h"
#include "spectrum/forms/pictureview.h"
#include "spectrum/forms/screenview.h"
#include "spectrum/zxdisplay.h"
#include "ui/databasegridview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Ends with a slash, so a picture's file name is appended to it directly.
const QString kPictures = QStringLiteral(SHELVIO_TEST_DATA "/spectrum/");

// Creates or overwrites a file in the temporary folder and returns its full path. The QFile is
// closed by its destructor on return, so the bytes are on disk before the caller hands the path
// on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A screen: every cell attribute as given, pixel byte 0xF0 everywhere.
QByteArray screenBytes(char attribute) {
    // A Spectrum screen is 6144 pixel bytes followed by 768 attributes, 6912 bytes in all. 0xF0
    // sets the upper four bits, so in each cell pixels 0 to 3 are ink and 4 to 7 are paper; the
    // colour checks at x 0, 4 and 12 depend on this.
    QByteArray screen(6912, char(0xF0));
    // The attributes are bytes 6144 to 6911, one for each of the 32 x 24 cells.
    for (int i = 6144; i < 6912; ++i)
        screen[i] = attribute;
    return screen;
}

class DetailDocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramArguments({});
        // The settings are kept per user and outlast a window, so they are wiped before each test.
        // Otherwise the zoom of 300 that one test stores would reach the next window.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        // 0x0E is binary 00 001 110: no flash, not bright, paper 1 (blue), ink 6 (yellow).
        m_steady = writeFile(m_dir, "steady.scr", screenBytes(0x0E)).toStdString();
        // 0x8E is 0x0E with bit 7, the flash bit, set, so it differs from the steady screen in
        // nothing but the blinking.
        m_flashing = writeFile(m_dir, "flashing.scr", screenBytes(char(0x8E))).toStdString();
        // One byte more than a screen, 6913 in all, so the file exists and can be read but has to
        // be turned down for its size.
        m_wrongSize = writeFile(m_dir, "long.scr", screenBytes(0x0E) + "x").toStdString();
        m_info = writeFile(m_dir, "info.txt", "First line\r\nSecond line\r\n").toStdString();
        const std::string inlay = (kPictures + "colours.png").toStdString();
        m_catalogueFile = QDir(m_dir.path()).filePath("games.ldb").toStdString();
        Catalogue catalogue;
        TDatabaseGrid& games = catalogue.DetectionTable();
        games.AddColumn("Extra info", "File");
        const std::string columns = "ID|File name|Inlay card|Extra Screen|Extra info";
        games.AddRecordByColumns(columns, "1|a.tap|" + inlay + "|" + m_steady + "|" + m_info);
        games.AddRecordByColumns(columns, "2|b.tap|" + inlay + "|" + m_flashing + "|", 0);
        games.AddRecordByColumns(
            columns, "3|c.tap|/missing/inlay.png|" + m_wrongSize + "|/missing/info.txt", 0);
        games.AddRecordByColumns(
            columns, "4|d.tap|" + (kPictures + "line-1x100.gif").toStdString() + "||", 0);
        // Names without a folder lie in the line's folder.
        QFile::copy(kPictures + "colours.gif", QDir(m_dir.path()).filePath("cover.gif"));
        // The folder ends with a slash, so joining it with steady.scr gives the very text held in
        // m_steady, and the two can be compared as strings.
        catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory",
                                                        "1|" + m_dir.path().toStdString() + "/");
        games.AddRecordByColumns("ID|Directory|File name|Inlay card|Extra Screen",
                                 "5|1|e.tap|cover.gif|steady.scr", 0);
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // catalogue that was not saved.
        ASSERT_TRUE(saveDatabaseFile(m_catalogueFile, catalogue, error)) << error;
    }

    // Makes a games line current and lets the window catch up.
    static void goToLine(Tmainform& window, int row) {
        DatabaseGridView& view = window.DetectionTable();
        view.setCurrentIndex(view.model()->index(row - 1, 1));
        QCoreApplication::processEvents();
    }
    // Pictures load beside the event loop's normal work, so this polls for at most 200 x 20 ms,
    // about 4 seconds, and returns false if the load is still going on. The last processEvents
    // delivers what the finished load has queued.
    static bool waitForPicture(DetailDocks& docks) {
        for (int i = 0; i < 200 && docks.pictureLoading(); ++i)
            QTest::qWait(20);
        QCoreApplication::processEvents();
        return !docks.pictureLoading();
    }

    // Removes the folder and its files when the fixture is destroyed, which is after the window
    // local to the test body has gone.
    QTemporaryDir m_dir;
    std::string m_catalogueFile, m_steady, m_flashing, m_wrongSize, m_info;
};

// Walks the five lines in an order that matters: each step starts from what the one before left in
// the panes, so content that is not cleared or replaced shows up as a failure.
TEST_F(DetailDocksTest, MovingBetweenLinesLoadsAndClearsThePanes) {
    Tmainform window;
    window.show();
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    DetailDocks& docks = window.detailDocks();
    ScreenView& screen = docks.screenView();

    goToLine(window, 1);
    ASSERT_TRUE(waitForPicture(docks));
    EXPECT_EQ(docks.shownScreenFile(), m_steady);
    EXPECT_EQ(docks.pictureView().picture().size(), QSize(4, 3));
    // The file has CR LF line ends; the view's plain text has single line feeds.
    EXPECT_EQ(docks.infoView().toPlainText(), "First line\nSecond line\n");
    EXPECT_TRUE(screen.stretchAction()->isEnabled());
    EXPECT_TRUE(window.findChild<QAction*>("PictureStretchAction")->isEnabled());
    EXPECT_TRUE(window.findChild<QAction*>("TextCopyAction")->isEnabled());
    // Ink yellow (6), paper blue (1), not bright.
    EXPECT_EQ(screen.renderer().bitmap().at(0, 0), 0xFFD0D000u);
    // Pixel 4 is the first paper pixel of the cell, as 0xF0 sets just the left four.
    EXPECT_EQ(screen.renderer().bitmap().at(4, 0), 0xFF0000A0u);

    // The same inlay file on the next line is not loaded again.
    const int loads = docks.pictureLoadCount();
    goToLine(window, 2);
    ASSERT_TRUE(waitForPicture(docks));
    EXPECT_EQ(docks.pictureLoadCount(), loads);
    EXPECT_EQ(docks.shownScreenFile(), m_flashing);
    EXPECT_TRUE(docks.infoView().toPlainText().isEmpty());
    EXPECT_FALSE(window.findChild<QAction*>("TextCopyAction")->isEnabled());

    // Missing files and a screen of 6913 bytes: blank screen, empty views, commands off.
    goToLine(window, 3);
    ASSERT_TRUE(waitForPicture(docks));
    EXPECT_TRUE(docks.pictureView().picture().isNull());
    EXPECT_FALSE(screen.stretchAction()->isEnabled());
    EXPECT_FALSE(screen.zoomBox()->isEnabled());
    // Byte 6144 is the first attribute. 56 is 7 x 8, which is paper 7 and ink 0, so the blank
    // screen appears in plain white.
    EXPECT_EQ(screen.renderer().screenData()[6144], 56);
    EXPECT_EQ(screen.renderer().bitmap().at(0, 0), 0xFFC8C8C8u);
    EXPECT_FALSE(window.findChild<QAction*>("PictureStretchAction")->isEnabled());

    // A picture one pixel wide after a shown one leaves the view empty.
    goToLine(window, 1);
    ASSERT_TRUE(waitForPicture(docks));
    EXPECT_FALSE(docks.pictureView().picture().isNull());
    goToLine(window, 4);
    ASSERT_TRUE(waitForPicture(docks));
    EXPECT_TRUE(docks.pictureView().picture().isNull());
    // The file still counts as the one shown although its picture is not displayed.
    EXPECT_EQ(docks.shownInlayFile(), (kPictures + "line-1x100.gif").toStdString());

    goToLine(window, 5);
    ASSERT_TRUE(waitForPicture(docks));
    EXPECT_EQ(docks.shownScreenFile(), m_steady);
    EXPECT_EQ(docks.pictureView().picture().size(), QSize(4, 3));
}

// Refreshes are queued and merged: however many changes arrive before the event loop runs, the
// panes are read once, with the last values. The refresh counter makes this visible.
TEST_F(DetailDocksTest, EditsAndHiddenToolWindowsRefreshOncePerPass) {
    Tmainform window;
    window.show();
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    DetailDocks& docks = window.detailDocks();
    goToLine(window, 1);
    ASSERT_TRUE(waitForPicture(docks));

    // An edit of the current line's cell changes the pane.
    DatabaseGridView& view = window.DetectionTable();
    const int screenColumn = view.databaseGrid().ColumnIndex("Extra Screen");
    const int before = docks.refreshCount();
    // The cell starts as steady, and i = 0 to 4 writes flashing, steady, flashing, steady,
    // flashing. Each write is thus a real change, and the last one leaves flashing for the check
    // below.
    for (int i = 0; i < 5; ++i)
        view.model()->setData(view.model()->index(0, screenColumn),
                              QString::fromStdString(i % 2 ? m_steady : m_flashing));
    // No events run during the loop above, so this is the first chance for the queued refresh.
    QCoreApplication::processEvents();
    EXPECT_EQ(docks.refreshCount(), before + 1) << "five edits, one refresh";
    EXPECT_EQ(docks.shownScreenFile(), m_flashing);

    // Hiding a tool window empties its pane; showing it loads it again.
    docks.infoDock()->close();
    QCoreApplication::processEvents();
    // The remembered file name is emptied along with the text, so showing the window again counts
    // as a change and reads the file anew.
    EXPECT_TRUE(docks.shownInfoFile().empty());
    EXPECT_TRUE(docks.infoView().toPlainText().isEmpty());
    docks.infoDock()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(docks.shownInfoFile(), m_info);
    EXPECT_FALSE(docks.infoView().toPlainText().isEmpty());

    // Nothing changes without an event: no refresh runs by itself.
    const int idle = docks.refreshCount();
    // Runs the event loop for 100 ms, long enough for a refresh that keeps queueing itself to
    // raise the count.
    QTest::qWait(100);
    EXPECT_EQ(docks.refreshCount(), idle);
}

TEST_F(DetailDocksTest, ScreenShortcutsWorkFromTheTable) {
    Tmainform window;
    window.show();
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    DetailDocks& docks = window.detailDocks();
    ScreenView& screen = docks.screenView();
    goToLine(window, 1);
    // The keys below depend on this: with the grid command disabled, Alt+G would go to the menu
    // instead.
    ASSERT_TRUE(screen.gridAction()->isEnabled());
    window.activateWindow();
    // The keys are sent to the table, not to the screen view, because the shortcuts have to work
    // while the user moves through the lines.
    window.DetectionTable().setFocus();
    // Alt+G is also the "&Game" menu's key: the grid command takes it while enabled.
    for (const auto key : {Qt::Key_G, Qt::Key_C, Qt::Key_B})
        QTest::keyClick(&window.DetectionTable(), key, Qt::AltModifier);
    // The settings were cleared in SetUp, so these are the states that one press of each key gives
    // from the defaults.
    EXPECT_TRUE(screen.gridAction()->isChecked());
    EXPECT_FALSE(screen.coloursAction()->isChecked());
    EXPECT_TRUE(screen.blinkingAction()->isChecked());
    // The mask drops the alpha byte. Pixel 12 is a paper pixel of the second cell (8 to 15), so
    // this light colour comes from the grid and not from the 0x0E attribute.
    EXPECT_EQ(screen.renderer().bitmap().at(12, 0) & 0xFFFFFFu, 0xFCFCFCu) << "the grid is drawn";
}

// Calls blinkTick directly rather than waiting for the timer. No events run between reading a
// counter and checking it, so the real timer cannot slip in a tick of its own.
TEST_F(DetailDocksTest, BlinkTimerRepaintsOnlyFlashingScreens) {
    Tmainform window;
    window.show();
    ASSERT_TRUE(window.OpenDatabase(m_catalogueFile));
    DetailDocks& docks = window.detailDocks();
    ScreenView& screen = docks.screenView();
    goToLine(window, 1);
    screen.SetScreenBlinking(true);
    ASSERT_TRUE(screen.blinkTimer()->isActive());
    EXPECT_EQ(screen.blinkTimer()->interval(), 312);

    // Steady screen: ticks flip the phase but ask for no repaint.
    int repaints = screen.repaintCount();
    // An odd number of ticks: the phase goes from false to true, false and true again, which is
    // what the check below expects.
    for (int i = 0; i < 3; ++i)
        screen.blinkTick();
    EXPECT_EQ(screen.repaintCount(), repaints);
    EXPECT_TRUE(screen.renderer().flashPhase());

    // Flashing screen: every tick repaints, ink and paper exchange.
    goToLine(window, 2);
    // Read after the line change, which runs events and may let the timer tick. The phase is
    // therefore not assumed, and the colours before and after one tick are compared instead of
    // fixed values.
    const std::uint32_t first = screen.renderer().bitmap().at(0, 0);
    repaints = screen.repaintCount();
    screen.blinkTick();
    EXPECT_EQ(screen.repaintCount(), repaints + 1);
    EXPECT_NE(screen.renderer().bitmap().at(0, 0), first);

    // Blinking off: the next tick brings the phase back to steady, then ticks do nothing.
    screen.SetScreenBlinking(false);
    for (int i = 0; i < 3; ++i)
        screen.blinkTick();
    EXPECT_FALSE(screen.renderer().flashPhase());
}

// Uses the view without a main window. Stretch and zoom exclude each other: choosing a zoom lays
// out a box of fixed size, while turning stretch on sets the zoom back to 100 and lets the box
// fill its panel.
TEST(ScreenView, ZoomChoicesLayOutThePaintBox) {
    ScreenView view;
    view.resize(900, 700);
    view.show();
    // No catalogue line is there to enable the commands, so the test does it. The zoom box stays
    // off all the same while stretch is on.
    view.setCommandsEnabled(true);
    QComboBox* zoom = view.zoomBox();
    ASSERT_EQ(zoom->count(), 18);
    EXPECT_EQ(zoom->itemText(0), "30 %");
    EXPECT_EQ(zoom->itemText(17), "800 %");
    EXPECT_FALSE(zoom->isEnabled()) << "stretch is on";

    // box is the size of the widget on the form, bitmap the size the renderer draws at; the two
    // differ when the zoom is not a whole multiple.
    struct Case {
        const char* entry;
        QSize box, bitmap;
    };
    // Sizes are cut down, not rounded: 30 % of 256 x 192 is 76.8 x 57.6 and gives 76 x 57. At 30 %
    // and 150 % the bitmap stays 256 x 192 and is scaled when painted; at 200 % it is itself drawn
    // at 512 x 384.
    for (const Case& c : {Case{"30 %", {76, 57}, {256, 192}}, Case{"150 %", {384, 288}, {256, 192}},
                          Case{"200 %", {512, 384}, {512, 384}}}) {
        view.SetScreenStretch(false);
        const int index = zoom->findText(QString::fromLatin1(c.entry));
        zoom->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which QComboBox keeps for choices made by the
        // user, so the signal is sent by hand.
        Q_EMIT zoom->activated(index);
        EXPECT_FALSE(view.stretchAction()->isChecked()) << c.entry;
        EXPECT_EQ(view.paintBox()->size(), c.box) << c.entry;
        EXPECT_EQ(QSize(view.renderer().bitmap().Width, view.renderer().bitmap().Height), c.bitmap)
            << c.entry;
        // Centred in the panel.
        const QWidget* panel = view.paintBox()->parentWidget();
        EXPECT_EQ(view.paintBox()->x(), (panel->width() - c.box.width()) / 2) << c.entry;
    }
    // Stretch on: zoom 100, the paint box fills the panel, the zoom box is off.
    view.stretchAction()->trigger();
    EXPECT_TRUE(view.stretchAction()->isChecked());
    EXPECT_EQ(view.zoom(), 100);
    EXPECT_EQ(view.paintBox()->size(), view.paintBox()->parentWidget()->size());
    EXPECT_FALSE(zoom->isEnabled());
    // The panel shrinks when the label above it grows: the paint box follows.
    view.caption()->setMinimumHeight(200);
    // The layout reacts to the new minimum height through a posted event, so the panel has its new
    // size only after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.paintBox()->size(), view.paintBox()->parentWidget()->size());
    // The view is 700 high and the label takes at least 200 of it, which leaves 500 at most.
    EXPECT_LE(view.paintBox()->height(), 500);
    EXPECT_EQ(zoom->currentText(), "100 %");
}

// Compares the widget's painted pixels with the picture that renderScreenPicture makes from the
// same bytes, so both ways of drawing have to agree at each of the four zooms.
TEST(ScreenView, ShowsExactlyWhatTheCommandLineRenders) {
    const QDir folder(QStringLiteral(SHELVIO_REALDATA "/files/scr"));
    const QStringList names = folder.entryList({QStringLiteral("*.scr")}, QDir::Files, QDir::Name);
    QByteArray data = screenBytes(char(0x8E));
    // With sample screens at hand, the last one by name is used; with none, the made-up flashing
    // screen stands in, so the test never passes by checking nothing.
    if (!names.isEmpty()) {
        QFile file(folder.filePath(names.back()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        data = file.readAll();
    }
    for (const int zoom : {30, 100, 150, 200}) {
        ScreenView view;
        view.resize(700, 500);
        view.show();
        view.SetScreenStretch(false);
        view.SetZoom(zoom);
        // The string_view refers to the bytes in data and does not copy them; data outlives each
        // view made in the loop.
        view.SetScreenData(std::string_view(data.constData(), std::size_t(data.size())));
        // QImage comparison depends on the pixel format too, so the grabbed picture is brought to
        // RGB32 first.
        const QImage shown =
            view.paintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Just stretch and zoom are set on the view, so the three flags have to agree with its
        // other defaults.
        const PixelBuffer expected = renderScreenPicture(
            std::string_view(data.constData(), std::size_t(data.size())), zoom, false, true, false);
        ASSERT_EQ(shown.size(), QSize(expected.Width, expected.Height)) << zoom;
        EXPECT_EQ(shown, wrapImage(expected)) << zoom;
    }
}

// Checks geometry alone, so the images are left unfilled. A 40 x 20 picture in 200 x 100 grows
// five times and fills the view.
TEST(PictureView, StretchesProportionallyOrShowsNaturalSize) {
    PictureView view;
    view.resize(200, 100);
    view.setPicture(QImage(40, 20, QImage::Format_RGB32));
    EXPECT_EQ(view.pictureRect(), QRect(0, 0, 200, 100));
    // The smaller of 200 / 40 = 5 and 100 / 40 = 2.5 is used, giving 100 x 100, and the 100 pixels
    // left over in width are split into 50 on each side.
    view.setPicture(QImage(40, 40, QImage::Format_RGB32));
    EXPECT_EQ(view.pictureRect(), QRect(50, 0, 100, 100));
    view.setProportional(false);
    EXPECT_EQ(view.pictureRect(), QRect(0, 0, 200, 100));
    // Without stretch the picture keeps its own size and sits in the top left corner, not in the
    // middle.
    view.setStretch(false);
    EXPECT_EQ(view.pictureRect(), QRect(0, 0, 40, 40));
}

TEST_F(DetailDocksTest, ToolWindowsCarryTheirTextsAndSettings) {
    {
        Tmainform window;
        window.show();
        DetailDocks& docks = window.detailDocks();
        EXPECT_EQ(docks.inlayDock()->windowTitle(), "Inlay card tool window");
        EXPECT_EQ(docks.screenDock()->windowTitle(), "Extra screen tool window");
        EXPECT_EQ(docks.infoDock()->windowTitle(), "Extra info tool window");
        EXPECT_NE(docks.inlayDock()->findChild<QLabel*>(), nullptr);
        EXPECT_EQ(docks.inlayDock()->findChild<QLabel*>()->text(), "Inlay card:");
        EXPECT_EQ(window.findChild<QAction*>("ScreenGridAction")->shortcut(),
                  QKeySequence(Qt::ALT | Qt::Key_G));
        // Stretch goes off first because it holds the zoom at 100.
        docks.screenView().SetScreenStretch(false);
        docks.screenView().SetZoom(300);
        docks.screenView().SetScreenGrid(true);
        docks.SetPictureProportional(false);
        // The window is closed and then destroyed at the end of this block, so what the second
        // window shows can only have come through the stored settings.
        window.close();
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio");
    EXPECT_EQ(settings.value("Settings/ScreensZoom").toInt(), 300);
    Tmainform window;
    window.show();
    EXPECT_EQ(window.detailDocks().screenView().zoom(), 300);
    EXPECT_TRUE(window.detailDocks().screenView().gridAction()->isChecked());
    EXPECT_FALSE(window.detailDocks().pictureView().proportional());
}

} // namespace

namespace {

// Builds one TAP block: a two-byte length with the low byte first, the flag, the payload and a
// checksum. For a screen the length is 6912 + 2 = 6914, or 0x1B02, stored as 02 1B.
QByteArray tapBlock(char flag, const QByteArray& payload) {
    QByteArray block;
    // The length counts the flag and the checksum but not its own two bytes. It has to fit in 16
    // bits, so a payload may be 65533 bytes at most.
    const int length = int(payload.size()) + 2;
    block.append(char(length & 0xff)).append(char(length >> 8)).append(flag).append(payload);
    // The checksum is the XOR of the flag and all payload bytes, so it starts from the flag.
    char check = flag;
    for (const char c : payload)
        check ^= c;
    return block.append(check);
}

// Like waitForPicture, but events run first: until the queued read has started, contentsReading is
// false and the loop would end at once. Gives up after about 4 seconds and returns false.
bool waitForContents(DetailDocks& docks) {
    QCoreApplication::processEvents(); // a read the line change queued starts here
    for (int i = 0; i < 200 && docks.contentsReading(); ++i)
        QTest::qWait(20);
    QCoreApplication::processEvents();
    return !docks.contentsReading();
}

// A line without an "Extra screen" shows its tape's loading screen, taken
// beside the window; the File contents window lists the tape's blocks, and
// choosing one with a screen shows that screen.
TEST(FileScreens, ALineWithoutAScreenFileShowsItsTapesScreen) {
    setProgramArguments({});
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
    QTemporaryDir dir;
    // The two screens differ in their attributes alone, 0x0E against 0x21, which is enough to tell
    // which block is on show.
    const QByteArray title = screenBytes(0x0E), second = screenBytes(0x21);
    // Two data blocks without header blocks, so a screen has to be recognised by its 6912 bytes.
    writeFile(dir, "game.tap", tapBlock('\xff', title) + tapBlock('\xff', second));
    const std::string catalogueFile = QDir(dir.path()).filePath("games.ldb").toStdString();
    {
        Catalogue catalogue;
        catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory",
                                                        "1|" + dir.path().toStdString() + "/");
        catalogue.DetectionTable().AddRecordByColumns("ID|Directory|File name", "1|1|game.tap");
        catalogue.DetectionTable().AddRecordByColumns("ID|Directory|File name", "2|1|none.tap", 0);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(catalogueFile, catalogue, error)) << error;
    }
    Tmainform window;
    window.show();
    ASSERT_TRUE(window.OpenDatabase(catalogueFile));
    DetailDocks& docks = window.detailDocks();
    DatabaseGridView& view = window.DetectionTable();
    view.setCurrentIndex(view.model()->index(0, 1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForContents(docks));
    // A reference to the renderer's own bytes, not a copy: the later checks through it see
    // whatever screen is shown by then.
    const auto& shown = docks.screenView().renderer().screenData();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shown.data()), 6912), title);
    EXPECT_EQ(docks.screenOrigin(), "Screen from the tape game.tap");
    EXPECT_TRUE(docks.screenView().stretchAction()->isEnabled());

    // The File contents window is off until opened from the View menu.
    FileContentsDock* contents = docks.contentsDock();
    EXPECT_TRUE(contents->isHidden());
    contents->toggleViewAction()->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForContents(docks));
    QTreeWidget& list = contents->blockList();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    list.setFocus();
    list.setCurrentItem(list.topLevelItem(0));
    QCoreApplication::processEvents();
    // The key goes to whichever widget really has the focus, so this also shows that setFocus
    // above reached the list. It moves from block 0 to block 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shown.data()), 6912), second);

    // A line whose file does not exist shows the blank screen.
    view.setCurrentIndex(view.model()->index(1, 1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForContents(docks));
    EXPECT_EQ(shown[6144], 56);
    EXPECT_TRUE(docks.screenOrigin().isEmpty());
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// The status bar names the file a screen came from only while that screen is
// shown: stepping on to a line with a screen file of its own takes the name away.
TEST(FileScreens, TheScreensOriginLeavesTheStatusBarWithItsLine) {
    setProgramArguments({});
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
    QTemporaryDir dir;
    writeFile(dir, "game.tap", tapBlock('\xff', screenBytes(0x0E)));
    writeFile(dir, "own.scr", screenBytes(0x21));
    const std::string catalogueFile = QDir(dir.path()).filePath("games.ldb").toStdString();
    {
        Catalogue catalogue;
        catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory",
                                                        "1|" + dir.path().toStdString() + "/");
        catalogue.DetectionTable().AddRecordByColumns("ID|Directory|File name", "1|1|game.tap");
        catalogue.DetectionTable().AddRecordByColumns(
            "ID|Directory|File name|Extra Screen",
            "2|1|game.tap|" + QDir(dir.path()).filePath("own.scr").toStdString());
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(catalogueFile, catalogue, error)) << error;
    }
    Tmainform window;
    window.show();
    window.activateWindow();
    // QApplication::focusWidget returns null while no window of the program is active, and the
    // table is looked up that way below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.OpenDatabase(catalogueFile));
    DetailDocks& docks = window.detailDocks();
    ASSERT_TRUE(waitForContents(docks));
    EXPECT_EQ(window.statusBar()->currentMessage(), "Screen from the tape game.tap");

    QWidget* table = QApplication::focusWidget();
    ASSERT_EQ(table, &window.DetectionTable());
    QTest::keyClick(table, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForContents(docks));
    // The grid counts its rows from 1, so one step down from the first line gives 2. Stopping here
    // keeps a lost key press from looking like a fault in the screen.
    ASSERT_EQ(window.DetectionTable().databaseGrid().Row(), 2);
    const auto& shown = docks.screenView().renderer().screenData();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shown.data()), 6912), screenBytes(0x21));
    EXPECT_TRUE(docks.screenOrigin().isEmpty());
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), "");
}

} // namespace
