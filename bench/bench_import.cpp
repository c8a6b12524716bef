// The merge of import rows on a large catalogue, against SQLite doing the same
// upsert through an index on the four key columns, and the progress messages'
// share of it. Run on demand:
//   build-bench/bin/bench_import [--merge-once]
// Prints milliseconds of CPU time; the catalogue is the generator's 100,000 games.

#include "catalogue_generator.h"

#include "catalogue/cataloguedocument.h"
#include "catalogue/flags.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "importers/importmerge.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The thread's CPU time: on a machine shared with other work it is what the
// merge itself costs, where the wall clock also counts the waits for a core.
struct Clock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
    }
};

double millis(Clock::time_point since) {
    return Clock::now() - since;
}

// A progress display that does a little work per call, as a real one would.
class CountingProgress final : public Progress {
public:
    void Start(int maximum, const std::string&, bool) override { m_maximum = maximum; }
    void SetPosition(int position) override { m_percent += progressPercent(position, m_maximum); }
    bool Stopped() override { return false; }
    void Finish() override {}
    long long m_percent = 0;

private:
    int m_maximum = 0;
};

// 100,000 rows: every second one names an existing line (its folder path, file
// name, archive, member number in other letter case, a new game name), the
// others new files.
std::vector<std::string> makeRows(CatalogueDocument& document, int count) {
    TDatabaseGrid& games = document.DetectionTable();
    TDatabaseGrid& folders = document.DirectoriesTable();
    const int dir = games.ColumnIndex("Directory"), file = games.ColumnIndex("File name"),
              archive = games.ColumnIndex("Archive"), member = games.ColumnIndex("#");
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            const int row = 1 + (i * 7919) % games.RecordCount();
            std::string path;
            folders.LookupColumnValue(games.cell(dir, row), "Directory", path);
            std::string name(games.cell(file, row));
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            rows.push_back(path + "\t" + name + "\t" + std::string(games.cell(archive, row)) +
                           "\t" + std::string(games.cell(member, row)) + "\tRenamed " +
                           std::to_string(i) + "\t1999");
        } else {
            rows.push_back("/new/folder" + std::to_string(i % 500) + "\tnew" + std::to_string(i) +
                           ".tap\t\t\tNew game " + std::to_string(i) + "\t1985");
        }
    }
    return rows;
}

double mergeOnce(bool withProgress, MergeResult& result) {
    CatalogueDocument document;
    GeneratorOptions options;
    generateCatalogue(document.catalogue(), options);
    // The file check reads the disk; measured on its own below.
    document.CheckLineFile = [](TDatabaseGrid&, int) { return kNoLocation; };
    const std::vector<std::string> rows = makeRows(document, 100000);
    CountingProgress counting;
    struct Silent final : Progress {
        void Start(int, const std::string&, bool) override {}
        void SetPosition(int) override {}
        bool Stopped() override { return false; }
        void Finish() override {}
    } silent;
    const auto start = Clock::now();
    result = MergeImportRows(document, rows, 0, "Directory|File name|Archive|#|Game name|Year",
                             withProgress ? static_cast<Progress&>(counting) : silent);
    return millis(start);
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        sqlite3_free(error);
    }
}

double sqliteUpsert() {
    CatalogueDocument document;
    generateCatalogue(document.catalogue(), GeneratorOptions());
    const std::vector<std::string> rows = makeRows(document, 100000);
    TDatabaseGrid& games = document.DetectionTable();
    TDatabaseGrid& folders = document.DirectoriesTable();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    exec(db, "CREATE TABLE games(dir TEXT COLLATE NOCASE, file TEXT COLLATE NOCASE, archive TEXT "
             "COLLATE NOCASE,"
             " num TEXT COLLATE NOCASE, name TEXT, year TEXT, flags TEXT)");
    exec(db, "CREATE UNIQUE INDEX games_key ON games(dir, file, archive, num)");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO games VALUES(?,?,?,?,?,?,'')", -1, &insert,
                       nullptr);
    const int dir = games.ColumnIndex("Directory");
    for (int row = 1; row <= games.RecordCount(); ++row) {
        std::string path;
        folders.LookupColumnValue(games.cell(dir, row), "Directory", path);
        const char* columns[] = {"File name", "Archive", "#", "Game name", "Year"};
        sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        for (int i = 0; i < 5; ++i) {
            const std::string cell(games.cell(games.ColumnIndex(columns[i]), row));
            sqlite3_bind_text(insert, i + 2, cell.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");

    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO games VALUES(?,?,?,?,?,?,'N') ON CONFLICT(dir, file, archive, num) DO UPDATE "
        "SET name=excluded.name, year=excluded.year, flags='U'",
        -1, &upsert, nullptr);
    const auto start = Clock::now();
    exec(db, "BEGIN");
    for (const std::string& text : rows) {
        std::size_t from = 0;
        for (int field = 1; field <= 6; ++field) {
            std::size_t to = text.find('\t', from);
            if (to == std::string::npos)
                to = text.size();
            sqlite3_bind_text(upsert, field, text.data() + from, static_cast<int>(to - from),
                              SQLITE_TRANSIENT);
            from = to + 1;
        }
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }
    exec(db, "COMMIT");
    const double ms = millis(start);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    MergeResult result;
    // "--merge-once": one merge alone, for a profiler.
    if (argc > 1 && std::string(argv[1]) == "--merge-once") {
        const double ms = mergeOnce(false, result);
        std::printf("merge: %.1f ms (%s)\n", ms, mergeSummary(result).c_str());
        return 0;
    }
    // The machine may be shared: each figure is the best of three runs, taken in turn.
    double silent = 1e30, withProgress = 1e30, sqlite = 1e30;
    for (int run = 0; run < 3; ++run) {
        silent = std::min(silent, mergeOnce(false, result));
        withProgress = std::min(withProgress, mergeOnce(true, result));
        sqlite = std::min(sqlite, sqliteUpsert());
    }
    std::printf("merge 100,000 rows into 100,000 lines, no progress:   %8.1f ms (%s)\n", silent,
                mergeSummary(result).c_str());
    std::printf("the same with a progress display per row:              %8.1f ms (%+.1f %%)\n",
                withProgress, (withProgress - silent) * 100.0 / silent);
    std::printf("SQLite upsert of the same rows through a key index:    %8.1f ms\n", sqlite);
    return 0;
}
