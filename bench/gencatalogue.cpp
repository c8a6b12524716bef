// gencatalogue: writes a made-up catalogue for measurements, or the demo catalogue.
// Exit status: 0 success, 1 a file could not be written, 2 bad usage.

#include "catalogue_generator.h"

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

const char* const kUsage =
    "Usage: gencatalogue OUT.ldb [--games N] [--folders M] [--seed S]\n"
    "                    [--tsv GAMES.tsv DIRS.tsv] [--demo]\n"
    "\n"
    "  --games N      number of games (default 100000)\n"
    "  --folders M    number of folders (default 5000)\n"
    "  --seed S       seed of the generator (default 1982); the same seed gives the same file\n"
    "  --tsv G D      also write both tables as tab-separated text with a header line\n"
    "  --demo         the small demo catalogue instead (--games and --folders are ignored)\n";

// Prints the message and the whole usage text to stderr and returns 2, so main can leave with this
// call's result wherever it finds a bad argument.
int usageError(const std::string& message) {
    std::fprintf(stderr, "gencatalogue: %s\n%s", message.c_str(), kUsage);
    return 2;
}

template <typename T> bool parseNumber(std::string_view text, T& value) {
    // from_chars skips no leading blanks and takes no plus sign, and the test below demands that
    // the whole text was used: "12x" stops at the x and fails. Empty text and numbers too big for
    // T fail as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string gamesTsv;
    std::string directoriesTsv;
    bool demo = false;
    GeneratorOptions options;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Steps i on to the next argument, so the loop does not look at the value again. With no
        // argument left it yields an empty text, which parseNumber refuses, and the option reports
        // its own error.
        auto value = [&]() -> std::string_view { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--games") {
            if (!parseNumber(value(), options.games) || options.games < 1)
                return usageError("--games needs a positive number");
        } else if (arg == "--folders") {
            if (!parseNumber(value(), options.folders) || options.folders < 1)
                return usageError("--folders needs a positive number");
        } else if (arg == "--seed") {
            if (!parseNumber(value(), options.seed))
                return usageError("--seed needs a number");
        } else if (arg == "--tsv") {
            // Both names must exist before either is taken: with argc 4 and --tsv at index 1, the
            // names at 2 and 3 just fit.
            if (i + 2 >= argc)
                return usageError("--tsv needs two file names");
            gamesTsv = argv[++i];
            directoriesTsv = argv[++i];
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg.starts_with("--")) {
            // Has to come after the known options. An unknown argument with a single dash, such as
            // -x, is not caught here and counts as a file name.
            return usageError("unknown option " + std::string(arg));
        } else if (out.empty()) {
            out = arg;
        } else {
            return usageError("unexpected argument " + std::string(arg));
        }
    }
    if (out.empty())
        return usageError("missing output file");

    Catalogue catalogue;
    if (demo)
        generateDemoCatalogue(catalogue);
    else
        generateCatalogue(catalogue, options);

    std::string error;
    if (!saveDatabaseFile(out, catalogue, error)) {
        std::fprintf(stderr, "gencatalogue: %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    // Runs after the database is saved, so status 1 from here leaves that file in place. If the
    // first table fails, the second is not tried.
    if (!gamesTsv.empty() &&
        (!writeTableTsv(catalogue.DetectionTable(), gamesTsv, error) ||
         !writeTableTsv(catalogue.DirectoriesTable(), directoriesTsv, error))) {
        std::fprintf(stderr, "gencatalogue: %s\n", error.c_str());
        return 1;
    }
    // The counts come from the tables, not from options, since --demo ignores those.
    std::printf("%s: %d games in %d folders\n", out.c_str(),
                catalogue.DetectionTable().RecordCount(),
                catalogue.DirectoriesTable().RecordCount());
    return 0;
}
