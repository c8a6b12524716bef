// Stepping through 1,000 lines of tapes inside zips in the real main window
// (offscreen) at key-repeat speed, 30 lines a second, with the screen pane open
// and no "Extra screen" files: each line's loading screen is read beside the
// window. Prints the gaps between steps (a stall shows as a long one), how
// many reads started and ended, and whether the last line's screen came.
// Usage: bench_filescreens TAPE [LINES]   (bench/filescreens.sh makes the tape)

#include "app/mainform.h"
#include "catalogue/databasefile.h"
#include "catalogue/forms/detaildocks.h"
#include "engine/velmora.h"
#include "ui/databasegridview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_filescreens TAPE [LINES]\n");
        return 2;
    }
    const QString tape = QString::fromLocal8Bit(argv[1]);
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    const int archives = 100;
    for (int i = 0; i < archives; ++i) {
        const QString name = QString("game%1.tap").arg(i);
        QFile::copy(tape, dir.filePath(name));
        QProcess::execute(
            "zip", {"-q", "-j", dir.filePath(QString("game%1.zip").arg(i)), dir.filePath(name)});
        QFile::remove(dir.filePath(name));
    }
    Catalogue catalogue;
    catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory",
                                                    "1|" + dir.path().toStdString() + "/");
    for (int line = 1; line <= lines; ++line) {
        const int n = (line - 1) % archives;
        catalogue.DetectionTable().AddRecordByColumns("ID|Directory|Archive|File name",
                                                      std::to_string(line) + "|1|game" +
                                                          std::to_string(n) + ".zip|game" +
                                                          std::to_string(n) + ".tap",
                                                      line == 1 ? -1 : 0);
    }
    const std::string file = dir.filePath("games.ldb").toStdString();
    std::string error;
    if (!saveDatabaseFile(file, catalogue, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Tmainform window;
    window.resize(1200, 800);
    window.show();
    if (!window.OpenDatabase(file))
        return 1;
    DetailDocks& docks = window.detailDocks();
    DatabaseGridView& view = window.DetectionTable();
    int shown = 0;
    QObject::connect(&docks, &DetailDocks::contentsLoaded, [&] {
        if (!docks.screenOrigin().isEmpty())
            ++shown;
    });
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    int row = 0;
    QTimer step;
    step.setInterval(33);
    QObject::connect(&step, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(double(now - last) / 1e6);
        last = now;
        view.setCurrentIndex(view.model()->index(row, 1));
        if (++row >= lines) {
            step.stop();
            QTimer::singleShot(2000, &application, &QApplication::quit);
        }
    });
    step.start();
    application.exec();
    std::sort(gaps.begin(), gaps.end());
    std::printf("stepping %d lines at 30 a second: gap median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                lines, gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
    std::printf("reads started %d, screens shown %d, last line's screen %s (%s)\n",
                docks.contentsReadCount(), shown,
                docks.screenOrigin().isEmpty() ? "missing" : "shown",
                qPrintable(docks.screenOrigin()));
    return 0;
}
