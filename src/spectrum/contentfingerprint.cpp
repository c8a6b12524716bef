#include "spectrum/contentfingerprint.h"

#include "engine/crc32.h"
#include "formats/supportedfilelist.h"
#include "spectrum/snapshotreader.h"
#include "spectrum/tapereader.h"

namespace {

// The blocks that carry a program's bytes: standard-speed, turbo, pure and
// PZX data (each with its flag and checksum bytes, as every tape form keeps
// them). Pulses, pauses, texts and custom-info blocks differ between forms of
// one tape and are left out.
bool isDataBlock(int id) {
    return id == 0x10 || id == 0x11 || id == 0x14 || id == 0x102;
}

} // namespace

std::uint32_t contentFingerprint(std::string_view fileName, std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint16_t categories = FormatCategories(fileName);
    Crc32Accumulator crc;
    if (categories & kCategoryTape) {
        const Result<TapeContents> tape = readTape(fileName, data, bytes.size());
        if (tape && tape->problem.empty()) {
            for (const TapeBlock& block : tape->blocks)
                if (isDataBlock(block.id))
                    crc.update(block.data.data(), block.data.size());
            return crc.value();
        }
    } else if (categories & kCategorySnapshot) {
        // The memory pages in bank order; a 48K machine's are 5, 2 and 0,
        // whatever the snapshot's form.
        const Result<SnapshotContents> snapshot = readSnapshot(fileName, data, bytes.size());
        if (snapshot) {
            for (const SnapshotPage& page : snapshot->pages)
                crc.update(page.bytes.data(), page.bytes.size());
            return crc.value();
        }
    }
    return Crc32(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}
