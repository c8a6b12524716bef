// The zip central directory reader over any bytes.
#include "fuzztarget.h"

#include "archives/zipdirectory.h"

#include <string>
#include <vector>

SHELVIO_FUZZ_TARGET(fuzzZipDirectory) {
    MemoryFile file(data, size);
    if (file.fd() < 0)
        return 0;
    static_cast<void>(readZipCentralDirectory(file.fd()));
    return 0;
}
