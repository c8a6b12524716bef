// The catalogue file loader over any bytes: both table blocks and the column
// widths, through the loader's public entry point.
#include "fuzztarget.h"

#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <string>
#include <vector>

SHELVIO_FUZZ_TARGET(fuzzCatalogueFile) {
    MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TDatabaseGrid games;
    TDatabaseGrid directories;
    const bool read = readDatabase(stream, games, directories).ok();
    // Every cell of what was read (a damaged block keeps the cells before the
    // damage), in record order and then backwards: both ways give the same bytes.
    for (const TDatabaseGrid* table : {&games, &directories}) {
        std::vector<std::string> forwards;
        for (int row = 1; row <= table->RecordCount(); ++row)
            for (int col = 0; col < table->ColCount(); ++col)
                forwards.emplace_back(table->cell(col, row));
        std::size_t next = forwards.size();
        for (int row = table->RecordCount(); row >= 1; --row)
            for (int col = table->ColCount() - 1; col >= 0; --col)
                if (table->cell(col, row) != forwards[--next])
                    __builtin_trap();
    }
    if (read) {
        // What was accepted must also be written back.
        MemoryStream out;
        WriteDatabase(out, games, directories);
    }
    return 0;
}
