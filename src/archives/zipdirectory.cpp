/*
 * Reads the list of members from a zip file's central directory without touching the members'
 * data. readZipCentralDirectory finds the end record by searching backwards, goes on to the zip64
 * records when the end record's fields are too small for the values, then loads the directory
 * whole and cuts it into entries. The 16, 32 and 64-bit getters do no bounds checks, so a block
 * must be read in full or measured before they are used on it. A failure at any step returns its
 * text and no entries.
 */
#include "archives/zipdirectory.h"

#include "engine/crc32.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Signatures as get32 reads them, lowest byte first: 0x06054b50 is stored as the letters PK and
// then the bytes 05 06.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kMaxComment = 0xFFFF;
// Bounds the memory taken for a directory whose size comes from the file itself.
constexpr std::uint64_t kMaxDirectory = 64u << 20;

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t get32(const unsigned char* p) {
    // The casts come before the shift, as a 16-bit value would otherwise be shifted as a signed
    // int and could overflow.
    return static_cast<std::uint32_t>(get16(p)) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}

std::uint64_t get64(const unsigned char* p) {
    return static_cast<std::uint64_t>(get32(p)) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
}

// All count bytes at offset, or false.
bool readAt(int fd, std::uint64_t offset, std::size_t count, std::vector<unsigned char>& buffer) {
    buffer.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n =
            pread(fd, buffer.data() + done, count - done, static_cast<off_t>(offset + done));
        // A signal may interrupt the read before any byte arrives, and that is tried again; the
        // end of the file, a result of 0, is a failure.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The Info-ZIP Unicode path of one entry's extra fields; empty when absent or when
// it was made for another name (its CRC-32 of the stored name differs).
std::string unicodePath(const unsigned char* extra, std::size_t length, const std::string& name) {
    std::size_t pos = 0;
    while (pos + 4 <= length) {
        const std::uint16_t id = get16(extra + pos);
        const std::size_t size = get16(extra + pos + 2);
        pos += 4;
        // pos is at most length here, so the subtraction cannot wrap round. A field that claims
        // more than is left ends the search.
        if (size > length - pos) {
            break;
        }
        // The field holds a version byte, four bytes of CRC-32 and then the path, so a size of 12
        // gives a path of 7 bytes. The size test must come before the reads.
        if (id == 0x7075 && size >= 5 && extra[pos] == 1 &&
            get32(extra + pos + 1) == Crc32(name.data(), static_cast<std::int64_t>(name.size()))) {
            return std::string(reinterpret_cast<const char*>(extra + pos + 5), size - 5);
        }
        pos += size;
    }
    return {};
}

} // namespace

Result<std::vector<ZipDirectoryEntry>> readZipCentralDirectory(int fd) {
    std::vector<ZipDirectoryEntry> entries;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return failure("not a regular file");
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    if (fileSize < kEndSize)
        return failure("too short for a zip file");

    // The end record lies within the last 22 + 65535 bytes (its comment follows it).
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment);
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<unsigned char> tail;
    if (!readAt(fd, tailStart, static_cast<std::size_t>(tailSize), tail))
        return failure("cannot read the end of the file");
    // One above the last place where a whole record fits, because the loop lowers it before use: a
    // file of 22 bytes starts at 1 and tests place 0.
    std::size_t end = tail.size() - kEndSize + 1;
    bool found = false;
    while (end-- > 0) {
        const unsigned char* p = tail.data() + end;
        // The signature can also turn up inside a comment, so the comment length found here must
        // fit in the bytes that follow.
        if (get32(p) == kEndSignature && end + kEndSize + get16(p + 20) <= tail.size()) {
            found = true;
            break;
        }
    }
    if (!found)
        return failure("no end of central directory record");
    const unsigned char* record = tail.data() + end;
    const std::uint64_t endOffset = tailStart + end;
    if (get16(record + 4) != 0 || get16(record + 6) != 0)
        return failure("a zip file split over several disks");
    std::uint64_t count = get16(record + 10);
    std::uint64_t directorySize = get32(record + 12);
    std::uint64_t directoryOffset = get32(record + 16);
    std::uint64_t directoryEnd = endOffset; // where the directory is expected to stop

    // A field at its highest value means that the real one is in the zip64 record, which is
    // reached through the locator directly before the end record.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        std::vector<unsigned char> buffer;
        if (endOffset < kZip64LocatorSize ||
            !readAt(fd, endOffset - kZip64LocatorSize, kZip64LocatorSize, buffer) ||
            get32(buffer.data()) != kZip64LocatorSignature)
            return failure("no zip64 end of central directory locator");
        const std::uint64_t zip64Offset = get64(buffer.data() + 8);
        // The record must fit whole before the locator. buffer is used again for it, so
        // zip64Offset has to be taken out first.
        if (zip64Offset > endOffset - kZip64LocatorSize ||
            endOffset - kZip64LocatorSize - zip64Offset < kZip64EndSize ||
            !readAt(fd, zip64Offset, kZip64EndSize, buffer) ||
            get32(buffer.data()) != kZip64EndSignature)
            return failure("no zip64 end of central directory record");
        count = get64(buffer.data() + 32);
        directorySize = get64(buffer.data() + 40);
        directoryOffset = get64(buffer.data() + 48);
        directoryEnd = zip64Offset;
    }

    // Must come before the subtraction that gives expectedOffset, which could otherwise wrap
    // round.
    if (directorySize > directoryEnd || directorySize > kMaxDirectory)
        return failure("the central directory size is impossible");
    // Bounds count before reserve takes memory for it: 92 bytes hold at most two entries of 46.
    if (count > directorySize / kEntrySize)
        return failure("the central directory holds fewer entries than it claims");
    // Data put in front of the zip (a self-extractor) shifts every offset by the same
    // amount; the directory then ends where the end record begins.
    const std::uint64_t expectedOffset = directoryEnd - directorySize;
    std::vector<unsigned char> signature;
    // The declared offset is kept when an entry signature stands there. An empty directory has
    // none and falls back to the expected place, where zero bytes are read.
    if (directoryOffset > expectedOffset || !readAt(fd, directoryOffset, 4, signature) ||
        get32(signature.data()) != kEntrySignature) {
        directoryOffset = expectedOffset;
    }

    std::vector<unsigned char> directory;
    if (!readAt(fd, directoryOffset, static_cast<std::size_t>(directorySize), directory))
        return failure("cannot read the central directory");
    entries.reserve(static_cast<std::size_t>(count));
    std::size_t pos = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        // pos never passes the end, as total is checked before it is added, so the subtraction
        // cannot wrap round.
        if (directory.size() - pos < kEntrySize || get32(directory.data() + pos) != kEntrySignature)
            return failure("a damaged central directory entry");
        const unsigned char* p = directory.data() + pos;
        const std::size_t nameLength = get16(p + 28);
        const std::size_t extraLength = get16(p + 30);
        const std::size_t commentLength = get16(p + 32);
        const std::size_t total = kEntrySize + nameLength + extraLength + commentLength;
        if (total > directory.size() - pos)
            return failure("a central directory entry runs past the directory");
        ZipDirectoryEntry entry;
        // The high byte tells the system that made the entry; the low byte is a version number and
        // is dropped.
        entry.hostSystem = static_cast<std::uint8_t>(get16(p + 4) >> 8);
        entry.flags = get16(p + 8);
        entry.crc = get32(p + 16);
        entry.uncompressedSize = get32(p + 24);
        entry.externalAttributes = get32(p + 38);
        entry.localHeaderOffset = get32(p + 42);
        entry.name.assign(reinterpret_cast<const char*>(p + kEntrySize), nameLength);
        // Needs entry.name to be set first, since the field is accepted by the CRC-32 of that
        // name.
        entry.unicodeName = unicodePath(p + kEntrySize + nameLength, extraLength, entry.name);
        entries.push_back(std::move(entry));
        pos += total;
    }
    return entries;
}
