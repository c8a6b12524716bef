// The line commands on a large catalogue in the real main window (offscreen),
// timed from the command to the repainted table, as a user waits for them:
// a search, Shift+End marking every line, deleting 10,000 marked lines, and
// marking the used folders. Also the same operations on the core alone.
// Usage: bench_lines [--core] [GAMES [FOLDERS]]   (default 100,000 games in
// 5,000 folders; --core measures the core alone, without the window)

#include "catalogue_generator.h"

#include "app/mainform.h"
#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "catalogue/lineoperations.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "engine/userinterface.h"
#include "ui/databasegridview.h"
#include "ui/searchrow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

namespace {

// Answers each question at once, so that a command which asks for confirmation does not hold up
// the run. Messages go to stderr, apart from the figures on stdout.
class AlwaysYes final : public UserInterface {
public:
    Answer ask(const std::string&, bool) override { return Answer::Yes; }
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

// The processor time of the last measurement: on a shared, busy machine the
// wall time also holds the waits for a processor.
double g_cpuMs = 0;

// Counts the processor time of all threads of the process, so a figure can exceed the wall time
// when several threads work at once.
double cpuNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The wall time of work in milliseconds; its processor time goes to g_cpuMs.
double milliseconds(const std::function<void()>& work) {
    // The processor clock is read outside the wall timer's start, and g_cpuMs is overwritten by
    // each call, so a caller must print it before measuring again.
    QElapsedTimer timer;
    const double cpu = cpuNow();
    timer.start();
    work();
    g_cpuMs = cpuNow() - cpu;
    return timer.nsecsElapsed() / 1e6;
}

// sendEvent delivers straight to the target and returns after its handlers have run, so the event
// can live on the stack and the work falls inside the caller's timing.
void key(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
}

// Marks every step-th line up to count lines.
void markSpread(TDatabaseGrid& table, int count, int step) {
    // The marks are passed as one text of IDs joined by '|'. With 100,000 lines, a count of 10,000
    // and a step of 10, these are rows 1, 11, 21 and so on to 99,991; a short table ends the loop
    // early. step must be at least 1, or the same row is added again and again.
    std::string marks;
    for (int i = 0, row = 1; i < count && row <= table.RecordCount(); ++i, row += step) {
        if (!marks.empty())
            marks += '|';
        marks += table.cell(table.ColumnIndex("ID"), row);
    }
    table.setMarkedIds(marks);
}

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform while QApplication is constructed, so this has to come first. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GeneratorOptions options;
    int first = 1;
    const bool coreOnly = argc > 1 && std::string(argv[1]) == "--core";
    if (coreOnly)
        ++first;
    // atoi gives 0 for text that is no number, which becomes 1 here, so the generator is never
    // asked for an empty table.
    if (argc > first)
        options.games = std::max(1, std::atoi(argv[first]));
    if (argc > first + 1)
        options.folders = std::max(1, std::atoi(argv[first + 1]));
    AlwaysYes yes;
    // Set before any command can ask, and withdrawn at the end of main, since yes is a local
    // object.
    setUserInterface(&yes);

    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("bench.ldb")).toStdString();
    {
        // The generated catalogue is released at the end of this block; the core and the window
        // each load their own from the file.
        Catalogue catalogue;
        generateCatalogue(catalogue, options);
        std::string error;
        if (!saveDatabaseFile(file, catalogue, error)) {
            std::fprintf(stderr, "bench_lines: %s\n", error.c_str());
            return 1;
        }
    }

    // ---- The core alone ----------------------------------------------------------
    {
        // This part deletes lines, but only in its own catalogue and without saving, so the window
        // later opens the full file.
        Catalogue catalogue;
        static_cast<void>(loadDatabaseFile(file, catalogue));
        TDatabaseGrid& games = catalogue.DetectionTable();
        TDatabaseGrid& folders = catalogue.DirectoriesTable();
        std::vector<std::string> cells(static_cast<std::size_t>(games.ColCount()));
        cells[static_cast<std::size_t>(games.ColumnIndex("Year"))] = "198?";
        // Each figure is taken before it is printed: the order of evaluation of
        // printf's arguments is not fixed.
        double ms = milliseconds([&] { searchLines(games, cells, false, true); });
        std::printf("core: search Year=198?: %.1f ms (processor %.1f ms) (%d marked)\n", ms,
                    g_cpuMs, games.markedCount());
        // Cleared so that the second search has the name as its only condition.
        cells[static_cast<std::size_t>(games.ColumnIndex("Year"))].clear();
        cells[static_cast<std::size_t>(games.ColumnIndex("Game name"))] = "jet*";
        ms = milliseconds([&] { searchLines(games, cells, false, true); });
        std::printf("core: search Game name=jet*: %.1f ms (processor %.1f ms) (%d marked)\n", ms,
                    g_cpuMs, games.markedCount());
        ms = milliseconds([&] { MarkRange(games, 1, games.RecordCount()); });
        std::printf("core: mark all lines (MarkRange): %.1f ms (processor %.1f ms)\n", ms, g_cpuMs);
        // Has to come before the deletion, so that the folders are looked up from all the games.
        ms = milliseconds([&] { MarkReferenced(folders, games, "Directory", programProgress()); });
        std::printf("core: MarkReferenced over %d folders and %d games: %.1f ms (processor %.1f "
                    "ms) (%d marked)\n",
                    folders.RecordCount(), games.RecordCount(), ms, g_cpuMs, folders.markedCount());
        // The step spreads the marks over the table: 100,000 lines give 10, and fewer than 10,000
        // lines give 1, which marks them all.
        markSpread(games, 10000, std::max(1, games.RecordCount() / 10000));
        // Read now, because the marked lines are gone once the deletion has run.
        const int marked = games.markedCount();
        ms = milliseconds([&] { DeleteLines(games, yes); });
        std::printf("core: delete %d marked lines: %.1f ms (processor %.1f ms) (%d left)\n", marked,
                    ms, g_cpuMs, games.RecordCount());
    }
    if (coreOnly)
        return 0;

    // ---- The window ------------------------------------------------------------
    Tmainform window;
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    if (!window.OpenDatabase(file)) {
        std::fprintf(stderr, "bench_lines: cannot open %s\n", file.c_str());
        return 1;
    }
    DatabaseGridView& view = window.DetectionTable();
    TDatabaseGrid& games = view.databaseGrid();
    // Handles the waiting events first, then draws the table into a pixmap, which forces the
    // painting even with no visible screen. The active table is asked for on each call, so this
    // follows a change of page.
    auto painted = [&] {
        QApplication::processEvents();
        window.ActiveTable().viewport()->grab();
    };
    // Finds an action by its object name. The result is used at once, so a name given here must
    // exist in the window.
    auto action = [&](const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    };
    // Painted once untimed, so that the first layout does not count towards the search.
    painted();

    window.DetectionSearchGrid().setValue(games.ColumnIndex("Year"), QStringLiteral("198?"));
    const double search = milliseconds([&] {
        action("SearchAction")->trigger();
        painted();
    });
    std::printf("window: search Year=198? until repainted: %.1f ms (processor %.1f ms) (%d marked, "
                "line %d selected)\n",
                search, g_cpuMs, games.markedCount(), games.Row());

    view.setFocus();
    // The selection starts on the first line, so that the key press below spans the whole table.
    games.SelectCell(0, 1);
    painted();
    const double shiftEnd = milliseconds([&] {
        // The events come in the order a keyboard sends them, with Shift held around End. Each
        // event carries its own modifiers, which is how Ctrl is held without a key event of its
        // own.
        key(&view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        key(&view, QEvent::KeyPress, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        key(&view, QEvent::KeyRelease, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        key(&view, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        painted();
    });
    std::printf(
        "window: Shift+Ctrl+End marks every line: %.1f ms (processor %.1f ms) (%d marked)\n",
        shiftEnd, g_cpuMs, games.markedCount());

    markSpread(games, 10000, std::max(1, games.RecordCount() / 10000));
    painted();
    // The number deleted is worked out from the record counts before and after, so the printed
    // figure is what the command really removed.
    const int before = games.RecordCount();
    const double remove = milliseconds([&] {
        action("DeleteLineAction")->trigger();
        painted();
    });
    std::printf("window: delete %d marked lines until repainted: %.1f ms (processor %.1f ms)\n",
                before - games.RecordCount(), remove, g_cpuMs);

    // Changing to the folders page is left out of the next figure, which covers the marking and
    // its repaint alone.
    action("NextPageAction")->trigger();
    painted();
    const double used = milliseconds([&] {
        action("MarkUsageAction")->trigger();
        painted();
    });
    std::printf("window: Mark used entries until repainted: %.1f ms (processor %.1f ms) (%d "
                "folders marked)\n",
                used, g_cpuMs, window.catalogue().DirectoriesTable().markedCount());
    action("ShowMarkedOnlyAction")->trigger();
    // This figure includes the change back to the games page and two repaints, one before the
    // search and one after it.
    const double filter = milliseconds([&] {
        action("NextPageAction")->trigger();
        painted();
        action("SearchAction")->trigger();
        painted();
    });
    std::printf("window: search with \"Show marked lines only\" on the games page: %.1f ms "
                "(processor %.1f ms)\n",
                filter, g_cpuMs);
    // The deletion exists only in memory. The flags are cleared before the interface is withdrawn,
    // so no unsaved change is on record when the window is destroyed.
    window.catalogue().DetectionTable().setHasChanged(false);
    window.catalogue().DirectoriesTable().setHasChanged(false);
    setUserInterface(nullptr);
    return 0;
}
