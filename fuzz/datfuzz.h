#pragma once
// What every DAT reader's fuzz target checks of what it read: a file it reads
// has every game's name taken apart; a file it refuses says on which line and
// why.

#include "importers/datfile.h"
#include "importers/datname.h"

#include <cstdlib>

inline int checkDatRead(const Result<DatFile>& dat) {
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
