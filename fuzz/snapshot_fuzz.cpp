// The snapshot reader over any bytes, named as each snapshot kind by the first byte.
#include "fuzztarget.h"

#include "spectrum/snapshotreader.h"

SHELVIO_FUZZ_TARGET(fuzzSnapshotReader) {
    if (size < 1)
        return 0;
    static const char* const names[] = {"fuzz.z80", "fuzz.sna", "fuzz.szx", "fuzz.sp", "fuzz.snp"};
    Result<SnapshotContents> snapshot = readSnapshot(names[data[0] % 5], data + 1, size - 1);
    if (snapshot)
        for (const SnapshotPage& page : snapshot->pages)
            (void)page.bytes.size();
    return 0;
}
