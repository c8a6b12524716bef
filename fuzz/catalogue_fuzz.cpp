// The catalogue file loader over any bytes: both table blocks and the column
// widths, through the loader's public entry point.
#include "fuzztarget.h"

#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <string>

SHELVIO_FUZZ_TARGET(fuzzCatalogueFile) {
    MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TDatabaseGrid games;
    TDatabaseGrid directories;
    std::string error;
    if (readDatabase(stream, games, directories, error)) {
        // What was accepted must also be written back.
        MemoryStream out;
        WriteDatabase(out, games, directories);
    }
    return 0;
}
