// bench_identify: the data of the identify benchmark (bench/identify.sh), and
// the time and memory of reading one DAT file.
//
//   bench_identify make OUT-FOLDER [--games N] [--dat-games M] [--present P]
//     writes OUT-FOLDER/identify.ldb (N made-up games with "File size", "CRC"
//     and "Content CRC"; every other line's name, year and publisher empty),
//     OUT-FOLDER/tosec.dat (a Logiqx DAT of M games in TOSEC naming with MD5
//     and SHA-1, P of whose files N lines hold), and the same as tab-separated
//     text for SQLite: games.tsv (ID, size, CRC, name, year, publisher) and
//     dat.tsv (name, title, year, publisher, size, CRC).
//   bench_identify read DAT
//     reads the DAT the way identify does and prints the games, the time taken
//     and the memory it took (peak resident size above the size before).

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "catalogue_generator.h"
#include "engine/crc32.h"
#include "engine/databasegrid.h"
#include "importers/datfile.h"
#include "importers/datname.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

// One step of the SplitMix64 generator. The caller's state moves on by an odd constant, so it runs
// through every 64-bit value before it repeats, and the shifts and multiplications scatter that
// value into the result. All the made-up data comes from one such state, so adding, removing or
// reordering a call changes every value drawn after it.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Takes digits from the low end of each draw, four bits at a time, up to 16 per draw. 32 digits
// use two draws; 40 use three, and the unused half of the third is dropped.
std::string hex(std::uint64_t& state, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    while (static_cast<int>(text.size()) < digits) {
        std::uint64_t bits = splitmix(state);
        for (int i = 0; i < 16 && static_cast<int>(text.size()) < digits; ++i, bits >>= 4)
            text += kDigits[bits & 15];
    }
    return text;
}

// Enough for element text and for attribute values in double quotes, the two places where makeMode
// puts the result. An apostrophe or a '>' may stand as it is in both.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Linux gives ru_maxrss in KiB, the unit of VmRSS as well, so the two can be subtracted. It is a
// high-water mark of the whole process and never falls.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The number follows the six characters of "VmRSS:"; stol skips the blanks before it and stops at
// the unit. Without such a line the result is 0, and readMode then reports the whole peak as
// growth.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The resident size is taken before anything is read, and the clock stops before the file is
// opened again for its size. As the peak belongs to the process, a second DAT read in the same run
// would be measured against the first one's peak.
int readMode(const std::string& path) {
    const long before = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    Result<DatFile> dat = readDatFile(path);
    const auto end = std::chrono::steady_clock::now();
    if (!dat) {
        std::fprintf(stderr, "bench_identify: %s: %s\n", path.c_str(), dat.errorString().c_str());
        return 1;
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const double megabytes = static_cast<double>(file.tellg()) / (1024.0 * 1024.0);
    std::printf("%zu games from %.1f MiB in %.0f ms; memory %.1f MiB above the start (%.1f times "
                "the file)\n",
                dat->games.size(), megabytes,
                std::chrono::duration<double, std::milli>(end - start).count(),
                (peakKiB() - before) / 1024.0, (peakKiB() - before) / 1024.0 / megabytes);
    return 0;
}

// Builds the catalogue first and keeps each line's size and CRC in files, then writes the DAT from
// that list, so that a known number of its entries match. games must be above 0, as the spread
// below takes a remainder by it.
int makeMode(const std::string& folder, int games, int datGames, int present) {
    Catalogue catalogue;
    GeneratorOptions options;
    options.games = games;
    generateCatalogue(catalogue, options);
    TDatabaseGrid& table = catalogue.DetectionTable();
    for (const char* column : {"File size", "CRC", "Content CRC"})
        table.AddColumn(column, "Text");
    const int sizeCol = table.ColumnIndex("File size");
    const int crcCol = table.ColumnIndex("CRC");
    const int contentCol = table.ColumnIndex("Content CRC");
    const int nameCol = table.ColumnIndex("Game name");
    const int yearCol = table.ColumnIndex("Year");
    const int publisherCol = table.ColumnIndex("Publisher");
    // A fixed start value: the same arguments draw the same sizes and checksums on each run.
    std::uint64_t state = 1982;
    struct File {
        std::int64_t size;
        std::uint32_t crc;
    };
    std::vector<File> files;
    for (int row = 1; row <= games; ++row) {
        // The members of a braced list are initialised from left to right, so the size, 2000 to
        // 121999, is drawn before the CRC. Row r is kept at index r - 1.
        const File file{static_cast<std::int64_t>(2000 + splitmix(state) % 120000),
                        static_cast<std::uint32_t>(splitmix(state))};
        files.push_back(file);
        table.setCell(sizeCol, row, std::to_string(file.size));
        table.setCell(crcCol, row, crc32Hex(file.crc));
        // A separate draw that is not kept in files, so the DAT's CRCs are taken from the "CRC"
        // column's values and not from this one.
        table.setCell(contentCol, row, crc32Hex(static_cast<std::uint32_t>(splitmix(state))));
        // The even rows lose their name, year and publisher but keep size and checksums, which
        // leaves them to be identified by the file alone.
        if (row % 2 == 0) {
            table.setCell(nameCol, row, "");
            table.setCell(yearCol, row, "");
            table.setCell(publisherCol, row, "");
        }
    }
    std::string error;
    if (!saveDatabaseFile(folder + "/identify.ldb", catalogue, error)) {
        std::fprintf(stderr, "bench_identify: %s\n", error.c_str());
        return 1;
    }

    std::ofstream dat(folder + "/tosec.dat", std::ios::binary);
    std::ofstream datTsv(folder + "/dat.tsv", std::ios::binary);
    std::ofstream gamesTsv(folder + "/games.tsv", std::ios::binary);
    gamesTsv << "ID\tsize\tcrc\tname\tyear\tpublisher\n";
    for (int row = 1; row <= games; ++row)
        gamesTsv << row << '\t' << files[std::size_t(row - 1)].size << '\t'
                 << crc32Hex(files[std::size_t(row - 1)].crc) << '\t' << table.cell(nameCol, row)
                 << '\t' << table.cell(yearCol, row) << '\t' << table.cell(publisherCol, row)
                 << '\n';
    // Title, year and publisher stand here already split, where the DAT holds them only inside the
    // name.
    datTsv << "name\ttitle\tyear\tpublisher\tsize\tcrc\n";
    dat << "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management "
           "Datafile//EN\" \"http://www.logiqx.com/dats/datafile.dtd\">\n<datafile>\n"
           "\t<header>\n\t\t<name>Sinclair ZX Spectrum - Games - [TZX]</name>\n"
           "\t\t<description>Sinclair ZX Spectrum - Games - [TZX] (TOSEC-v2023-01-01)"
           "</description>\n\t\t<version>2023-01-01</version>\n\t</header>\n";
    static const char* const kFlags[] = {"", "[a]", "(128K)", "(es)[cr Pirate]", "(Side A)[t +2]"};
    static const char* const kPublishers[] = {"Ocean",   "Imagine",      "Ultimate",   "Firebird",
                                              "Dinamic", "Mastertronic", "Codemasters"};
    for (int g = 0; g < datGames; ++g) {
        // The first present games are files of lines spread over the catalogue,
        // half of them lines with an empty name.
        File file;
        if (g < present) {
            // With 100,000 games and 50,000 present, g = 0, 1, 2, 3 give the indexes 0, 2, 5, 7,
            // that is rows 1, 3, 6, 8: two named lines, then two emptied ones. The product reaches
            // 4,999,900,000, too large for int, hence long long. The remainder brings an index
            // pushed past the end by the added 1 back to the first line.
            file = files[std::size_t((static_cast<long long>(g) * games / present + (g / 2) % 2) %
                                     games)];
        } else {
            file = {static_cast<std::int64_t>(2000 + splitmix(state) % 120000),
                    static_cast<std::uint32_t>(splitmix(state))};
        }
        const std::string title = "Game Number " + std::to_string(g);
        const std::string year = std::to_string(1982 + g % 12);
        const std::string publisher = kPublishers[g % 7];
        // For g = 8 this gives "Game Number 8 (1990)(Imagine)(es)[cr Pirate]". The cycles of 12
        // years, 7 publishers and 5 flags share no factor, so a combination returns only after 420
        // games; the title differs in each.
        const std::string name = title + " (" + year + ")(" + publisher + ")" + kFlags[g % 5];
        const std::string escaped = xmlEscaped(name);
        // The MD5 and SHA-1 are random digits of the right length, not digests of any data; only
        // size and CRC tie an entry to a catalogue line.
        dat << "\t<game name=\"" << escaped << "\">\n\t\t<description>" << escaped
            << "</description>\n\t\t<rom name=\"" << escaped << ".tzx\" size=\"" << file.size
            << "\" crc=\"" << crc32Hex(file.crc) << "\" md5=\"" << hex(state, 32) << "\" sha1=\""
            << hex(state, 40) << "\"/>\n\t</game>\n";
        datTsv << name << '\t' << title << '\t' << year << '\t' << publisher << '\t' << file.size
               << '\t' << crc32Hex(file.crc) << '\n';
    }
    dat << "</datafile>\n";
    return dat && datTsv && gamesTsv ? 0 : 1;
}

// Accepts a whole positive decimal number and nothing else: "12x", "+5", "0", an empty text and a
// number too large for int all fail. value may already be overwritten on failure, so the caller
// must not go on with it.
bool number(const char* text, int& value) {
    const std::string_view view(text);
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    return ec == std::errc() && end == view.data() + view.size() && value > 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "read")
        return readMode(args[1]);
    if (args.size() >= 2 && args[0] == "make") {
        int games = 100000, datGames = 70000, present = 50000;
        // Options come in pairs of name and value after the folder; an unknown name or a bad value
        // ends the run with 2 before any file is written.
        for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
            int* target = args[i] == "--games"       ? &games
                          : args[i] == "--dat-games" ? &datGames
                          : args[i] == "--present"   ? &present
                                                     : nullptr;
            if (!target || !number(args[i + 1].c_str(), *target))
                return 2;
        }
        // No more files can be present than the DAT has games: "--dat-games 10" alone lowers
        // present from 50,000 to 10.
        return makeMode(args[1], games, datGames, std::min(present, datGames));
    }
    std::fprintf(stderr, "Usage: bench_identify make OUT-FOLDER [--games N] [--dat-games M] "
                         "[--present P]\n       bench_identify read DAT\n");
    return 2;
}
