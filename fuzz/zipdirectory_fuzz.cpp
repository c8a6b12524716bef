// The zip central directory reader over any bytes.
#include "fuzztarget.h"

#include "archives/zipdirectory.h"

#include <string>
#include <vector>

SHELVIO_FUZZ_TARGET(fuzzZipDirectory) {
    MemoryFile file(data, size);
    if (file.fd() < 0)
        return 0;
    std::vector<ZipDirectoryEntry> entries;
    std::string error;
    readZipCentralDirectory(file.fd(), entries, error);
    return 0;
}
