#pragma once
// Made-up catalogues: a large, realistic-looking collection for measuring the
// core, and the small hand-picked one shipped as demo/demo.ldb. Both are built
// the same way every time: the only randomness is a seeded splitmix64.

#include <cstdint>
#include <string>

class Catalogue;
class TDatabaseGrid;

struct GeneratorOptions {
    int games = 100000;
    int folders = 5000;
    std::uint64_t seed = 1982;
};

// Replaces the contents of both tables with options.games games spread over
// options.folders folders. IDs run 1..games and 1..folders; a game's
// "Directory" cell holds its folder's ID.
void generateCatalogue(Catalogue& catalogue, const GeneratorOptions& options);

// Replaces the contents of both tables with the demo catalogue: about forty
// well-known games in five folders.
void generateDemoCatalogue(Catalogue& catalogue);

// Writes a table as tab-separated text: a line of column names, then one line
// per record, cells as stored. The generated cells never hold a TAB, a line
// break or a double quote, so the file loads as it is into other tools.
bool writeTableTsv(const TDatabaseGrid& table, const std::string& path, std::string& error);
