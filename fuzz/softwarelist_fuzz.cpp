// The MAME software list DAT reader over any bytes: a file it reads has every game's
// name taken apart; a file it refuses says on which line and why.
#include "fuzztarget.h"

#include "importers/datfile.h"
#include "importers/datname.h"

#include <cstdlib>
#include <string_view>

SHELVIO_FUZZ_TARGET(fuzzSoftwareList) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Result<DatFile> dat = readSoftwareList(bytes);
    if (!dat) {
        if (dat.errorString().rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    for (const DatGame& game : dat->games) {
        const DatIdentity identity = datIdentity(*dat, game);
        if (identity.fullName.empty() && !game.name.empty() && game.description.empty())
            std::abort();
        for (const DatRom& rom : game.roms)
            if (rom.size < -1)
                std::abort();
    }
    return 0;
}
