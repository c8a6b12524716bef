// Opens a catalogue in the main window and scrolls through it, timing what a
// user waits for: the open command until the first rows are painted, and every
// scroll step from top to bottom. Usage: bench_window FILE.ldb [STEPS]

#include "app/mainform.h"
#include "engine/velmora.h"
#include "ui/databasegridview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window FILE.ldb [STEPS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    Tmainform window;
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    if (!window.OpenDatabase(argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    DatabaseGridView& view = window.DetectionTable();
    view.viewport()->grab(); // paints the first rows
    const double openMs = timer.nsecsElapsed() / 1e6;

    QScrollBar* bar = view.verticalScrollBar();
    std::vector<double> stepMs;
    for (int i = 0; i <= steps; ++i) {
        timer.restart();
        bar->setValue(bar->maximum() * static_cast<long long>(i) / steps);
        QApplication::processEvents();
        view.viewport()->grab();
        stepMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(stepMs.begin(), stepMs.end());
    std::printf("lines %d\nopen to first rows painted: %.0f ms\n", view.model()->rowCount(),
                openMs);
    std::printf("scroll steps %zu: median %.1f ms, slowest %.1f ms\n", stepMs.size(),
                stepMs[stepMs.size() / 2], stepMs.back());
    return 0;
}
