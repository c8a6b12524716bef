// Measurements of the core on a large catalogue: 100,000 games in 5,000 folders
// made by the catalogue generator, or the catalogue file named by the
// environment variable SHELVIO_BENCH_FILE. Run on demand:
//   build-bench/bin/bench_core [--benchmark_filter=REGEX]

#include "catalogue_generator.h"

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"
#include "engine/velmora.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The catalogue every benchmark starts from, its file and its file image.
struct BenchData {
    Catalogue catalogue;
    std::string folder;    // a private temporary folder
    std::string file;      // the catalogue on disk
    std::string image;     // the same bytes in memory
    std::string savedFile; // where BM_Save writes
};

BenchData* g_data = nullptr;

// Reads the file image into catalogue, as opening the file does but without the disk.
void loadImage(Catalogue& catalogue) {
    MemoryStream stream(g_data->image);
    if (const Result<void> read =
            readDatabase(stream, catalogue.DetectionTable(), catalogue.DirectoriesTable());
        !read) {
        std::fprintf(stderr, "bench_core: %s\n", read.errorString().c_str());
        std::exit(1);
    }
}

// The search row as the command line fills it: one value per column.
std::string searchValues(TDatabaseGrid& games,
                         const std::vector<std::pair<std::string, std::string>>& terms) {
    std::vector<std::string> values(static_cast<std::size_t>(games.ColCount()));
    for (const auto& [column, value] : terms)
        values[static_cast<std::size_t>(games.ColumnIndex(column))] = value;
    return JoinStringsChar(values, '|');
}

void bmSave(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        if (!saveDatabaseFile(g_data->savedFile, g_data->catalogue, error))
            state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_data->image.size()));
}

// The same file image written to memory: what saving costs without the disk.
void bmWriteToMemory(benchmark::State& state) {
    for (auto _ : state) {
        MemoryStream stream;
        if (!WriteDatabase(stream, g_data->catalogue.DetectionTable(),
                           g_data->catalogue.DirectoriesTable()))
            state.SkipWithError("short write");
        benchmark::DoNotOptimize(stream.bytes().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_data->image.size()));
}

void bmLoad(benchmark::State& state) {
    Catalogue catalogue;
    for (auto _ : state) {
        if (const Result<void> loaded = loadDatabaseFile(g_data->file, catalogue); !loaded)
            state.SkipWithError(loaded.errorString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_data->image.size()));
    state.counters["records"] = catalogue.DetectionTable().RecordCount();
}

// The same through a read-only mapping, as the CLI's read-only commands load:
// the cells stay in the file's pages, found by one walk through the block.
void bmLoadMapped(benchmark::State& state) {
    Catalogue catalogue;
    for (auto _ : state) {
        if (const Result<void> loaded =
                loadDatabaseFile(g_data->file, catalogue, CatalogueAccess::Mapped);
            !loaded)
            state.SkipWithError(loaded.errorString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_data->image.size()));
    state.counters["records"] = catalogue.DetectionTable().RecordCount();
}

// The folder path of every game, as export --resolve and the grid show it.
void bmResolveDirectories(benchmark::State& state) {
    TDatabaseGrid& games = g_data->catalogue.DetectionTable();
    const int col = games.ColumnIndex("Directory");
    const int records = games.RecordCount();
    for (auto _ : state) {
        std::size_t length = 0;
        for (int row = 1; row <= records; ++row)
            length += games.displayText(col, row).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// The same through LookupValue alone, without asking the games table for the target.
void bmResolveDirectoriesLookupValue(benchmark::State& state) {
    TDatabaseGrid& games = g_data->catalogue.DetectionTable();
    TDatabaseGrid& directories = g_data->catalogue.DirectoriesTable();
    const int col = games.ColumnIndex("Directory");
    const int records = games.RecordCount();
    const std::string resultColumn = "Directory";
    std::string value;
    for (auto _ : state) {
        std::size_t length = 0;
        for (int row = 1; row <= records; ++row) {
            directories.LookupValue(games.cell(col, row), resultColumn, value, false);
            length += value.size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void bmSortByGameName(benchmark::State& state) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    for (auto _ : state) {
        state.PauseTiming();
        loadImage(catalogue); // the unsorted records again
        games.setSortColumns("Game name");
        state.ResumeTiming();
        games.Sort();
    }
    state.SetItemsProcessed(state.iterations() * games.RecordCount());
}

void bmSearchWildcard(benchmark::State& state) {
    TDatabaseGrid& games = g_data->catalogue.DetectionTable();
    const std::string values = searchValues(games, {{"Game name", "*jet*"}, {"Year", "198?"}});
    const std::string columns = games.DatabaseColumns();
    for (auto _ : state) {
        state.PauseTiming();
        games.setMarkedIds(std::string());
        state.ResumeTiming();
        games.MarkMatching(values, columns, false, true, true, true);
    }
    state.SetItemsProcessed(state.iterations() * games.RecordCount());
    state.counters["matches"] = games.markedCount();
    games.setMarkedIds(std::string());
}

BENCHMARK(bmSave)->Unit(benchmark::kMillisecond);
BENCHMARK(bmWriteToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(bmLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(bmLoadMapped)->Unit(benchmark::kMillisecond);
BENCHMARK(bmResolveDirectories)->Unit(benchmark::kMillisecond);
BENCHMARK(bmResolveDirectoriesLookupValue)->Unit(benchmark::kMillisecond);
BENCHMARK(bmSortByGameName)->Unit(benchmark::kMillisecond);
BENCHMARK(bmSearchWildcard)->Unit(benchmark::kMillisecond);

bool prepare(BenchData& data) {
    char folder[] = "/tmp/shelvio-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench_core: mkdtemp");
        return false;
    }
    data.folder = folder;
    data.savedFile = data.folder + "/saved.ldb";

    std::string error;
    if (const char* file = std::getenv("SHELVIO_BENCH_FILE"); file && *file) {
        data.file = file;
        if (const Result<void> loaded = loadDatabaseFile(data.file, data.catalogue); !loaded) {
            std::fprintf(stderr, "bench_core: %s: %s\n", file, loaded.errorString().c_str());
            return false;
        }
    } else {
        data.file = data.folder + "/catalogue.ldb";
        generateCatalogue(data.catalogue, GeneratorOptions{});
        if (!saveDatabaseFile(data.file, data.catalogue, error)) {
            std::fprintf(stderr, "bench_core: %s: %s\n", data.file.c_str(), error.c_str());
            return false;
        }
    }
    MemoryStream stream;
    WriteDatabase(stream, data.catalogue.DetectionTable(), data.catalogue.DirectoriesTable());
    data.image = stream.bytes();
    benchmark::AddCustomContext("catalogue", data.file);
    benchmark::AddCustomContext(
        "records", std::to_string(data.catalogue.DetectionTable().RecordCount()) + " games, " +
                       std::to_string(data.catalogue.DirectoriesTable().RecordCount()) +
                       " folders, " + std::to_string(data.image.size()) + " bytes");
    return true;
}

void cleanUp(const BenchData& data) {
    for (const std::string& file : {data.folder + "/catalogue.ldb", data.folder + "/catalogue.bak",
                                    data.savedFile, backupFileName(data.savedFile)})
        ::unlink(file.c_str());
    ::rmdir(data.folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchData data;
    g_data = &data;
    const bool ready = prepare(data);
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanUp(data);
    g_data = nullptr;
    return ready ? 0 : 1;
}
