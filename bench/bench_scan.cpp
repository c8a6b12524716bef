// The folder scan on 10,000 files (9,000 tapes and snapshots, 1,000 zips of
// four members each, made by zip) against reading every file once with cat,
// and the progress messages' share of the scan. Run on demand:
//   build-bench/bin/bench_scan [FOLDER]
// The folder (default: shelvio-scan-bench in the temporary folder) is made on
// the first run and kept. Prints wall-clock milliseconds, best of three, with
// the files in the page cache for both.

#include "catalogue/cataloguedocument.h"
#include "engine/progress.h"
#include "importers/folderscan.h"
#include "importers/importmerge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time is needed here because cat and its helpers run as other processes, whose work this
// process's own CPU clock would not show.
double millis(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Totals over 100 folders: 90 loose files and 10 zips in each. Keep both multiples of 100, or the
// division drops the rest and the printed totals no longer match. A folder already made is not
// rebuilt when these change.
constexpr int kLooseFiles = 9000;
constexpr int kZips = 1000;
constexpr int kMembers = 4;

QByteArray randomData(std::mt19937& random, int size) {
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = static_cast<char>(random() & 0xff);
    return data;
}

// True only if the file could be opened and write accepted every byte; an existing file is
// replaced.
bool write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// 100 folders of 90 tapes and snapshots (1 to 48 KB) and 10 zips each.
bool makeFolder(const QString& root) {
    // The marker is written last, so a folder whose making was interrupted lacks it and is made
    // anew on the next run.
    const QString done = root + "/.complete";
    if (QFile::exists(done))
        return true;
    // Without the marker everything under root is deleted, so FOLDER must be a folder kept for
    // this benchmark alone.
    QDir(root).removeRecursively();
    // The fixed seed gives the same sizes and contents whenever the folder is made again.
    std::mt19937 random(1982);
    const char* extensions[] = {"tap", "tzx", "z80", "sna"};
    // Holds the four members of the current zip; each zip overwrites them with new data.
    const QString members = root + "/.members";
    QDir().mkpath(members);
    for (int folder = 0; folder < 100; ++folder) {
        const QString dir = root + QString("/collection %1").arg(folder);
        QDir().mkpath(dir);
        for (int i = 0; i < kLooseFiles / 100; ++i) {
            // From 1024 to 1024 + 48,127 = 49,151 bytes.
            const int size = 1024 + static_cast<int>(random() % (47 * 1024));
            // Folder 2 and i = 13 give "Game 2013 (1983)(Publisher 13).tzx". Numbers stay unique
            // across folders while i is below 1000.
            const QString name = QString("%1/Game %2 (198%3)(Publisher %4).%5")
                                     .arg(dir)
                                     .arg(folder * 1000 + i)
                                     .arg(i % 10)
                                     .arg(i % 37)
                                     .arg(extensions[i % 4]);
            if (!write(name, randomData(random, size)))
                return false;
        }
        for (int z = 0; z < kZips / 100; ++z) {
            // -q silences zip, and -0 stores the members without compressing them.
            QStringList arguments = {"-q", "-0", QString("%1/pack %2.zip").arg(dir).arg(z)};
            for (int m = 0; m < kMembers; ++m) {
                const QString member = QString("side%1.tzx").arg(m);
                if (!write(members + "/" + member,
                           randomData(random, 4096 + static_cast<int>(random() % 16384))))
                    return false;
                arguments << member;
            }
            QProcess zip;
            // Run among the members, zip records bare names such as side0.tzx without a folder
            // path.
            zip.setWorkingDirectory(members);
            zip.start("zip", arguments);
            // Also fails when zip cannot be started or takes longer than 60 seconds.
            if (!zip.waitForFinished(60000) || zip.exitCode() != 0)
                return false;
        }
    }
    // The members must go before the folder counts as complete, or the scan and cat would read
    // four files more.
    QDir(members).removeRecursively();
    return write(done, "");
}

// The baseline: calls cost next to nothing, and Stopped never ends the scan early.
class SilentProgress final : public Progress {
public:
    void Start(int, const std::string&, bool) override {}
    void SetPosition(int) override {}
    bool Stopped() override { return false; }
    void Finish() override {}
};

// Does a little work per call, as a real display would.
class CountingProgress final : public Progress {
public:
    void Start(int maximum, const std::string&, bool) override { m_maximum = maximum; }
    void SetPosition(int position) override { m_sum += progressPercent(position, m_maximum); }
    bool Stopped() override { return false; }
    void Finish() override {}
    long long m_sum = 0;

private:
    int m_maximum = 0;
};

// Each run merges into a new, empty document, so no run meets the lines of the one before. Making
// the document and building the summary stay outside the timing.
double runScan(const std::string& root, Progress& progress, std::string& summary) {
    CatalogueDocument document;
    // The scan found the files a moment ago; no second look at each.
    const auto start = Clock::now();
    const FolderScanResult scan = scanFiles({root}, true, progress);
    const MergeResult result = mergeScan(document, scan, progress);
    const double ms = millis(start);
    summary = mergeSummary(result) + ", " + std::to_string(scan.problems.size()) + " not read";
    return ms;
}

// The argument after the script becomes $0, so the path needs no quoting of its own; -print0 and
// -0 carry names with spaces and brackets intact. The time includes starting the processes.
double catAll(const QString& root) {
    const auto start = Clock::now();
    QProcess shell;
    shell.start("sh", {"-c",
                       "find \"$0\" -type f ! -name .complete -print0 | xargs -0 cat "
                       "> /dev/null",
                       root});
    shell.waitForFinished(-1);
    return millis(start);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::tempPath() + QStringLiteral("/shelvio-scan-bench");
    std::printf("making the folder %s ...\n", qPrintable(root));
    if (!makeFolder(root)) {
        std::fprintf(stderr, "bench_scan: could not make the folder (is zip installed?)\n");
        return 1;
    }
    catAll(root); // into the page cache
    // Larger than any real time, so the first run always replaces it.
    double cat = 1e30, silent = 1e30, counted = 1e30;
    std::string summary;
    SilentProgress quiet;
    CountingProgress counting;
    for (int run = 0; run < 3; ++run) {
        cat = std::min(cat, catAll(root));
        silent = std::min(silent, runScan(root.toStdString(), quiet, summary));
        counted = std::min(counted, runScan(root.toStdString(), counting, summary));
    }
    std::printf("scan of %d files (%d zips of %d members) and merge: %8.1f ms (%s)\n",
                kLooseFiles + kZips, kZips, kMembers, silent, summary.c_str());
    // The share is relative to the silent run: 210 ms against 200 ms prints +5.0 %.
    std::printf("the same with a progress display per file:            %8.1f ms (%+.1f %%)\n",
                counted, (counted - silent) * 100.0 / silent);
    std::printf("reading every file once with cat:                     %8.1f ms\n", cat);
    return 0;
}
