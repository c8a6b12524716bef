// The archive lister over any bytes: every kind the reader knows (zip, 7z, rar,
// lha, cab, tar, the compression filters, single compressed files), each
// member's header and up to 1 MiB of member data in all.
#include "fuzztarget.h"

#include "archives/archivereader.h"

SHELVIO_FUZZ_TARGET(fuzzArchiveLister) {
    // The program's default, without reading any settings.
    static const bool limited = [] {
        ArchiveReader::setDictionaryLimit(ArchiveReader::kDefaultDictionaryLimit);
        return true;
    }();
    (void)limited;
    MemoryFile file(data, size);
    if (file.fd() < 0)
        return 0;
    ArchiveReader reader;
    if (!reader.open(file.path()))
        return 0;
    std::size_t budget = 1 << 20;
    ArchiveMember member;
    for (int count = 0; count < 10000 && reader.next(member) == 1; ++count) {
        if (!member.isFile || budget == 0)
            continue;
        reader.readData([&budget](const char*, std::size_t piece) {
            budget = piece >= budget ? 0 : budget - piece;
            return budget > 0;
        });
    }
    return 0;
}
