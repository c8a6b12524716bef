// The TR-DOS, SCL and +3 catalogue readers over any bytes.
#include "fuzztarget.h"

#include "spectrum/diskcatalogue.h"

SHELVIO_FUZZ_TARGET(fuzzDiskCatalogue) {
    (void)readTrdosDisk(data, size).ok();
    (void)readSclFile(data, size).ok();
    (void)readPlus3Disk(data, size).ok();
    return 0;
}
