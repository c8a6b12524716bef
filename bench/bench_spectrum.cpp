// Spectrum screens and inlay pictures in the real main window (offscreen):
// rebuilding and painting one screen, blink ticks on a steady screen, stepping
// through lines whose panes change, and the window's longest stall while a large
// inlay scan loads. Usage: bench_spectrum [LINES] [SCAN.jpg]

#include "app/mainform.h"
#include "catalogue/databasefile.h"
#include "catalogue/forms/detaildocks.h"
#include "engine/velmora.h"
#include "spectrum/forms/pictureview.h"
#include "spectrum/forms/screenview.h"
#include "spectrum/pictureformat.h"
#include "spectrum/zxdisplay.h"
#include "ui/databasegridview.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// All three figures are in milliseconds, and the zero defaults are what an empty measurement
// reports.
struct Stats {
    double median = 0, p95 = 0, max = 0;
};

// Takes the samples by value, so sorting reorders a copy and the caller's vector keeps its time
// order.
Stats summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    // Picks by position in the sorted samples, without interpolation: 2000 samples give entry 1000
    // as the median and entry 1900 as p95, while 10 samples give entries 5 and 9, so there p95
    // equals the maximum.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

void print(const char* what, const Stats& s) {
    std::printf("%-58s median %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", what, s.median, s.p95,
                s.max);
}

// Builds a raw Spectrum screen of 6912 bytes: 6144 of bitmap followed by 768 colour attributes,
// one for each character cell.
QByteArray randomScreen(std::mt19937& random, bool flash) {
    QByteArray screen(6912, '\0');
    for (char& c : screen)
        c = char(random() & 0xFF);
    // Bit 7 of an attribute is the flash bit. It is forced on or off in all 768 cells, because
    // random bytes alone would leave about half of them flashing and no screen would be steady.
    for (int i = 6144; i < 6912; ++i)
        screen[i] = char(flash ? (screen[i] | 0x80) : (screen[i] & 0x7F));
    return screen;
}

// Runs the event loop until the window has nothing left to do for this step,
// and tells the longest single pass (what a user would feel as a stall).
double longestPass(DetailDocks& docks, int minimumMs) {
    QElapsedTimer total;
    total.start();
    double longest = 0;
    // Both conditions must end: the minimum time gives queued work a chance to start a load, and
    // pictureLoading() then holds the loop until that load is finished.
    while (total.elapsed() < minimumMs || docks.pictureLoading()) {
        QElapsedTimer pass;
        pass.start();
        // AllEvents returns when nothing is pending instead of sleeping, so a pass measures work
        // done by the window and not idle time.
        QApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, pass.nsecsElapsed() / 1e6);
        // Gives up after 20 seconds, so that a load which doesn't finish can't hang the benchmark.
        // The longest pass seen so far is still returned.
        if (total.elapsed() > 20000)
            break;
    }
    return longest;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is constructed, since Qt picks its platform plugin there. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that isn't a number reads as 0 and is raised to 10, as is any smaller count. The later
    // steps rely on rows 0 and 1 being there.
    const int lines = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    const QString scan =
        argc > 2 ? QString::fromLocal8Bit(argv[2])
                 : QStringLiteral("../shared/realdata/files/inlays/caratula_cinta_man_soft.jpg");
    // A fixed seed gives the same screens on each run, which keeps timings comparable.
    std::mt19937 random(1982);

    // 1. Rebuilding and painting one screen at 100 %.
    {
        ScreenView view;
        view.resize(300, 230);
        view.show();
        view.SetScreenStretch(false);
        QApplication::processEvents();
        std::vector<QByteArray> screens;
        // The screens are made ahead of the timed loop, so the cost of random bytes stays out of
        // the figures.
        for (int i = 0; i < 16; ++i)
            screens.push_back(randomScreen(random, false));
        std::vector<double> core, shown;
        QElapsedTimer timer;
        for (int i = 0; i < 2000; ++i) {
            const QByteArray& data = screens[std::size_t(i) % screens.size()];
            timer.start();
            const PixelBuffer picture = renderScreenPicture(
                std::string_view(data.constData(), 6912), 100, false, true, false);
            core.push_back(timer.nsecsElapsed() / 1e6);
            timer.start();
            view.SetScreenData(std::string_view(data.constData(), 6912));
            // repaint() paints before it returns, whereas update() would only queue the work and
            // leave painting out of the measured time.
            view.paintBox()->repaint();
            shown.push_back(timer.nsecsElapsed() / 1e6);
        }
        print("screen rendered into a buffer (core, 100 %)", summarise(core));
        print("screen rebuilt and painted in the view (100 %)", summarise(shown));
        std::vector<double> stretched;
        view.SetScreenStretch(true);
        view.resize(700, 520);
        // Lets the resize and its layout settle first, so the first stretched sample doesn't pay
        // for them.
        QApplication::processEvents();
        for (int i = 0; i < 300; ++i) {
            const QByteArray& data = screens[std::size_t(i) % screens.size()];
            timer.start();
            view.SetScreenData(std::string_view(data.constData(), 6912));
            view.paintBox()->repaint();
            stretched.push_back(timer.nsecsElapsed() / 1e6);
        }
        print("screen rebuilt and painted stretched to ~700 x 500", summarise(stretched));

        // 2. Blink ticks: a steady screen asks for no repaint, a flashing one for one per tick.
        view.SetScreenBlinking(true);
        view.SetScreenData(std::string_view(screens[0].constData(), 6912));
        // The counter runs on from the earlier sections, so only its difference across the 100
        // ticks is printed.
        int before = view.repaintCount();
        for (int i = 0; i < 100; ++i)
            view.blinkTick();
        std::printf("blink ticks on a steady screen: 100 ticks, %d repaints\n",
                    view.repaintCount() - before);
        const QByteArray flashing = randomScreen(random, true);
        view.SetScreenData(std::string_view(flashing.constData(), 6912));
        before = view.repaintCount();
        for (int i = 0; i < 100; ++i)
            view.blinkTick();
        std::printf("blink ticks on a flashing screen: 100 ticks, %d repaints\n",
                    view.repaintCount() - before);
    }

    // 3. Stepping through lines whose screen and inlay change (inlays of 400 x 560).
    QTemporaryDir dir;
    // The folder is deleted along with its files when dir goes out of scope at the end of main, so
    // it outlives the window that loads pictures from it.
    const QString folder = dir.path();
    for (int i = 0; i < 20; ++i) {
        QFile screen(folder + QStringLiteral("/s%1.scr").arg(i));
        screen.open(QIODevice::WriteOnly);
        // Screens 0, 4, 8, 12 and 16 flash, so stepping through the lines meets both kinds.
        screen.write(randomScreen(random, i % 4 == 0));
        QImage inlay(400, 560, QImage::Format_RGB32);
        QPainter painter(&inlay);
        painter.fillRect(inlay.rect(), QColor::fromHsv(i * 17 % 360, 200, 200));
        painter.drawText(inlay.rect(), Qt::AlignCenter, QStringLiteral("Inlay %1").arg(i));
        // The painter must let go of the image before the image is saved.
        painter.end();
        inlay.save(folder + QStringLiteral("/i%1.jpg").arg(i), "JPEG", 85);
    }
    const std::string catalogueFile = (folder + QStringLiteral("/bench.ldb")).toStdString();
    {
        Catalogue catalogue;
        TDatabaseGrid& games = catalogue.DetectionTable();
        const std::string columns = "ID|File name|Inlay card|Extra Screen";
        for (int i = 1; i <= lines; ++i) {
            const std::string inlay =
                (folder + QStringLiteral("/i%1.jpg").arg(i % 20)).toStdString();
            const std::string screen =
                (folder + QStringLiteral("/s%1.scr").arg((i * 7) % 20)).toStdString();
            games.AddRecordByColumns(columns, std::to_string(i) + "|g" + std::to_string(i) +
                                                  ".tap|" + inlay + "|" + screen);
        }
        std::string error;
        if (!saveDatabaseFile(catalogueFile, catalogue, error)) {
            std::fprintf(stderr, "cannot write the catalogue: %s\n", error.c_str());
            return 1;
        }
    }
    Tmainform window;
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    if (!window.OpenDatabase(catalogueFile))
        return 1;
    DatabaseGridView& view = window.DetectionTable();
    DetailDocks& docks = window.detailDocks();
    std::vector<double> steps, paints, waits;
    QElapsedTimer timer;
    for (int row = 0; row < lines; ++row) {
        timer.start();
        view.setCurrentIndex(view.model()->index(row, 1));
        QApplication::processEvents(); // the refresh: screen loaded, inlay decode started
        steps.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        // grab() renders the dock into a pixmap that is thrown away here; this forces a full paint
        // even on the offscreen platform.
        docks.screenDock()->grab(); // the panes painted
        docks.inlayDock()->grab();
        paints.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        // WaitForMoreEvents sleeps until something arrives, so the wait doesn't compete with the
        // decoder for processor time. With no load running the loop is skipped and the sample is
        // close to zero.
        while (docks.pictureLoading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        waits.push_back(timer.nsecsElapsed() / 1e6);
    }
    print("line step: current line moved and panes refreshed", summarise(steps));
    print("line step: screen and inlay panes painted", summarise(paints));
    print("line step: until the 400 x 560 JPEG inlay is shown", summarise(waits));

    // Key repeat: steps without waiting for the decoder (stale decodes are dropped).
    std::vector<double> repeat;
    QElapsedTimer all;
    all.start();
    // Walks back from the last line, where the previous loop stopped, to the first.
    for (int row = lines - 1; row >= 0; --row) {
        timer.start();
        view.setCurrentIndex(view.model()->index(row, 1));
        QApplication::processEvents();
        docks.screenDock()->grab();
        docks.inlayDock()->grab();
        repeat.push_back(timer.nsecsElapsed() / 1e6);
    }
    print("key repeat: step without waiting for decodes", summarise(repeat));
    std::printf("key repeat: %d lines in %.0f ms\n", lines, all.nsecsElapsed() / 1e6);
    // Lets decodes still running from the key repeat finish, so they don't disturb the scan
    // figures below. The result isn't needed.
    longestPass(docks, 50);

    // 4. A large inlay scan: decode time beside the window and the longest stall of the window.
    if (QFile::exists(scan)) {
        timer.start();
        PixelBuffer picture;
        // Decodes the scan directly, without the window, as a baseline to set against the stall
        // measured later.
        const bool ok = LoadPictureFile(scan.toStdString(), picture);
        std::printf("large scan %s: %d x %d, decoded in %.0f ms (beside the window)\n",
                    ok ? "loaded" : "FAILED", picture.Width, picture.Height,
                    timer.nsecsElapsed() / 1e6);
        TDatabaseGrid& games = window.catalogue().DetectionTable();
        const int col = games.ColumnIndex("Inlay card");
        // The key repeat ended on row 0. Moving to row 1 first makes the later return to row 0 a
        // real change of the current index, without which the view would report none.
        view.setCurrentIndex(view.model()->index(1, 1));
        QApplication::processEvents();
        longestPass(docks, 50);
        view.model()->setData(view.model()->index(0, col), scan);
        view.setCurrentIndex(view.model()->index(0, 1));
        timer.start();
        const double stall = longestPass(docks, 200);
        window.grab();
        std::printf("large scan: longest window stall %.0f ms, shown after %.0f ms\n", stall,
                    timer.nsecsElapsed() / 1e6);
        std::vector<double> resizes;
        for (int i = 0; i < 10; ++i) {
            timer.start();
            // Each step asks for a new size, from 200 x 300 up to 380 x 390, so no two samples
            // repeat the same resize.
            docks.inlayDock()->resize(200 + 20 * i, 300 + 10 * i);
            QApplication::processEvents();
            docks.pictureView().repaint();
            resizes.push_back(timer.nsecsElapsed() / 1e6);
        }
        print("large scan: resize + repaint of the inlay pane", summarise(resizes));
    } else {
        std::printf("no large scan at %s: skipped\n", qPrintable(scan));
    }
    return 0;
}
