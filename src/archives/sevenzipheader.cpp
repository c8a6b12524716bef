/*
 * Finds the largest dictionary or model size that a 7z file's coders declare, without unpacking
 * any file data. findLargestDictionary reads the 32-byte start, loads the header it points to and
 * walks it with a HeaderReader; the read functions fill a StreamsInfo, from which largestOf and
 * isEncrypted draw their answers. An encoded header is unpacked by unpackHeader and the walk
 * starts again on the result, with the running maximum kept across levels. The read functions
 * share one cursor, so each must consume exactly its own part before the next is called.
 */
#include "archives/sevenzipheader.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::array<unsigned char, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Caps both the packed and the unpacked size of a header, and so the buffers that
// findLargestDictionary and unpackHeader take.
constexpr std::uint64_t kMaxHeaderBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kMaxFolders = 1 << 20;
// Bounds the coders of a folder and also the in and out streams of one coder, so the totals in
// readFolder stay at or below 64 * 64 = 4096.
constexpr std::uint64_t kMaxCoders = 64;

// Ids that open the parts of a header. Inside the pack, unpack and sub-stream loops, an id without
// its own branch is taken to be followed by a length, and that many bytes are skipped.
enum Property : unsigned char {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEncodedHeader = 0x17,
};

// Loops because pread may return fewer bytes than asked. Zero bytes means the end of the file and
// fails like an error, so true means the whole buffer is filled; a count of 0 succeeds without a
// read.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Starts at the last byte, the most significant one, and shifts it up as the lower ones come in:
// the bytes 00 00 10 00 give 0x00100000, or 1 MiB. count must not exceed 8, or the high bytes are
// shifted out.
std::uint64_t little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// One step of a folder's decoding. The stream counts stay 1 unless the coder's flags say that they
// are written out.
struct Coder {
    std::vector<unsigned char> id;
    std::vector<unsigned char> properties;
    std::uint64_t inStreams = 1;
    std::uint64_t outStreams = 1;
};

struct Folder {
    std::vector<Coder> coders;
    // One size per out stream of the folder's coders: readFolder sets the length, and
    // readUnpackInfo fills in the values once the last folder has been read.
    std::vector<std::uint64_t> unpackSizes;
    // Set when the unpack information gives a checksum for the whole folder; readSubStreamsInfo
    // needs it to tell how many checksums follow.
    bool hasCrc = false;
    // Stays 1 when the sub-stream information gives no counts.
    std::uint64_t streams = 1; // the files packed in the folder
};

struct StreamsInfo {
    // Counted from the end of the 32-byte start of the file, which is why unpackHeader adds 32.
    std::uint64_t packPosition = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<Folder> folders;
    // All files packed in all folders; the archive library takes memory for
    // each before it reads their sizes.
    std::uint64_t streams = 0;
};

// A reader over one header's bytes; every read is checked against its end.
class HeaderReader final {
public:
    // Keeps a pointer and copies nothing, so the bytes must outlive the reader and must not move
    // while it is in use.
    HeaderReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool byte(unsigned char& value) {
        if (m_position >= m_size)
            return false;
        value = m_data[m_position++];
        return true;
    }
    bool skip(std::uint64_t count) {
        // Compared by subtraction, since m_position + count could wrap round for a huge count.
        // m_position never exceeds m_size, so the difference cannot.
        if (count > m_size - m_position)
            return false;
        m_position += static_cast<std::size_t>(count);
        return true;
    }
    bool bytes(std::uint64_t count, std::vector<unsigned char>& out) {
        // Checked before the copy, so a false length cannot make out larger than the header
        // itself.
        if (count > m_size - m_position)
            return false;
        out.assign(m_data + m_position, m_data + m_position + count);
        m_position += static_cast<std::size_t>(count);
        return true;
    }
    // The 7z variable-length number: the leading one bits of the first byte
    // tell how many bytes follow.
    bool number(std::uint64_t& value) {
        // For the bytes 81 02, the top bit of 81 is set, so 02 becomes the low byte; the next bit
        // is clear, so the six bits below it, 000001, go in above, giving 1 << 8 | 2 = 258. A
        // first byte below 80 is the value itself, and FF takes eight more bytes and adds no bits
        // of its own.
        unsigned char first = 0;
        if (!byte(first))
            return false;
        value = 0;
        unsigned char mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                value |= static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
                return true;
            }
            unsigned char next = 0;
            if (!byte(next))
                return false;
            value |= static_cast<std::uint64_t>(next) << (8 * i);
            mask >>= 1;
        }
        return true;
    }
    std::size_t left() const { return m_size - m_position; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Skips count checksums, each present or not; which are present goes to
// present when it is given.
bool readDigests(HeaderReader& in, std::uint64_t count, std::vector<bool>* present = nullptr) {
    unsigned char allDefined = 0;
    // Bounds count by the bytes left before the vector below is sized from it, and keeps count + 7
    // from wrapping round further down.
    if (!in.byte(allDefined) || count / 8 > in.left())
        return false;
    std::uint64_t defined = count;
    if (present != nullptr)
        present->assign(static_cast<std::size_t>(count), true);
    if (allDefined == 0) {
        std::vector<unsigned char> bits;
        // One bit per item, the highest bit first: with a count of 10, two bytes are read and item
        // 9 is bit 6 of the second.
        if (!in.bytes((count + 7) / 8, bits))
            return false;
        defined = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const bool bit = ((bits[i / 8] >> (7 - i % 8)) & 1) != 0;
            defined += bit ? 1 : 0;
            if (present != nullptr)
                (*present)[static_cast<std::size_t>(i)] = bit;
        }
    }
    // Four bytes for each checksum that is present. Dividing the bytes left, rather than
    // multiplying defined first, keeps the test from overflowing.
    return defined <= in.left() / 4 && in.skip(defined * 4);
}

bool readPackInfo(HeaderReader& in, StreamsInfo& info) {
    std::uint64_t count = 0;
    // A pack size takes at least one byte, so a count above the bytes left cannot be true and is
    // refused before resize takes memory for it.
    if (!in.number(info.packPosition) || !in.number(count) || count > in.left())
        return false;
    for (;;) {
        unsigned char id = 0;
        if (!in.byte(id))
            return false;
        if (id == kEnd)
            return true;
        if (id == kSize) {
            info.packSizes.resize(static_cast<std::size_t>(count));
            for (std::uint64_t& size : info.packSizes)
                if (!in.number(size))
                    return false;
        } else if (id == kCrc) {
            if (!readDigests(in, count))
                return false;
        } else {
            std::uint64_t size = 0;
            if (!in.number(size) || !in.skip(size))
                return false;
        }
    }
}

// Reads the coders, then steps over the numbers that wire them together. Those do not matter for
// memory, but they must be consumed so that the next folder starts at the right byte.
bool readFolder(HeaderReader& in, Folder& folder) {
    std::uint64_t coders = 0;
    if (!in.number(coders) || coders == 0 || coders > kMaxCoders)
        return false;
    std::uint64_t inTotal = 0;
    std::uint64_t outTotal = 0;
    for (std::uint64_t i = 0; i < coders; ++i) {
        Coder coder;
        unsigned char flags = 0;
        // The low four bits give the length of the id, 0x10 announces stream counts and 0x20
        // properties; 0x80 is refused. A flags byte of 0x23 thus means a three-byte id followed by
        // properties.
        if (!in.byte(flags) || (flags & 0x80) != 0 || !in.bytes(flags & 0x0F, coder.id))
            return false;
        if ((flags & 0x10) != 0) {
            if (!in.number(coder.inStreams) || !in.number(coder.outStreams) ||
                coder.inStreams > kMaxCoders || coder.outStreams > kMaxCoders)
                return false;
        }
        if ((flags & 0x20) != 0) {
            std::uint64_t size = 0;
            if (!in.number(size) || !in.bytes(size, coder.properties))
                return false;
        }
        inTotal += coder.inStreams;
        outTotal += coder.outStreams;
        folder.coders.push_back(std::move(coder));
    }
    // Guards the two subtractions below, which would wrap round on unsigned numbers. A coder may
    // declare 0 out streams, so outTotal can be 0 here.
    if (outTotal == 0 || inTotal < outTotal - 1)
        return false;
    // Every out stream but one feeds an in stream, and each such pair is two numbers. The in
    // streams left unpaired take packed data: 7 in and 4 out streams give 3 pairs, so 6 numbers,
    // and 4 packed streams.
    const std::uint64_t bindPairs = outTotal - 1;
    for (std::uint64_t i = 0; i < bindPairs * 2; ++i) {
        std::uint64_t index = 0;
        if (!in.number(index))
            return false;
    }
    const std::uint64_t packed = inTotal - bindPairs;
    // With a single packed stream its index is not written, so there is nothing to step over.
    if (packed > 1) {
        for (std::uint64_t i = 0; i < packed; ++i) {
            std::uint64_t index = 0;
            if (!in.number(index))
                return false;
        }
    }
    folder.unpackSizes.resize(static_cast<std::size_t>(outTotal));
    return true;
}

// Goes over the folders twice, because the sizes follow the last folder's coders and how many
// there are is known only from the out stream totals of readFolder. A nonzero external byte is
// refused, as the folders are then not stored in place.
bool readUnpackInfo(HeaderReader& in, StreamsInfo& info) {
    unsigned char id = 0;
    std::uint64_t count = 0;
    unsigned char external = 0;
    if (!in.byte(id) || id != kFolder || !in.number(count) || count > kMaxFolders ||
        count > in.left() || !in.byte(external) || external != 0)
        return false;
    info.folders.resize(static_cast<std::size_t>(count));
    for (Folder& folder : info.folders)
        if (!readFolder(in, folder))
            return false;
    if (!in.byte(id) || id != kCodersUnpackSize)
        return false;
    for (Folder& folder : info.folders)
        for (std::uint64_t& size : folder.unpackSizes)
            if (!in.number(size))
                return false;
    for (;;) {
        if (!in.byte(id))
            return false;
        if (id == kEnd)
            return true;
        if (id == kCrc) {
            std::vector<bool> present;
            if (!readDigests(in, count, &present))
                return false;
            // present has one entry per folder, since the same count sized both.
            for (std::size_t i = 0; i < info.folders.size(); ++i)
                info.folders[i].hasCrc = present[i];
        } else {
            std::uint64_t size = 0;
            if (!in.number(size) || !in.skip(size))
                return false;
        }
    }
}

// The files packed in each folder, their sizes and checksums. Every file of a
// folder but its last needs its size written, so a count beyond the bytes
// left is damage: the archive library would take memory for them all first.
bool readSubStreamsInfo(HeaderReader& in, StreamsInfo& info) {
    unsigned char id = 0;
    if (!in.byte(id))
        return false;
    // Without written counts, each folder keeps its default of one file.
    std::uint64_t total = info.folders.size();
    if (id == kNumUnpackStream) {
        total = 0;
        for (Folder& folder : info.folders) {
            if (!in.number(folder.streams))
                return false;
            total += std::min<std::uint64_t>(folder.streams, 1);
            // A folder of n files needs n - 1 sizes of at least one byte each, hence the bytes
            // left plus one. The second test keeps total from wrapping round.
            if (folder.streams > in.left() + 1 || total > ~0ull - folder.streams)
                return false;
            total += folder.streams - std::min<std::uint64_t>(folder.streams, 1);
        }
        // The same rule for the folders together: with 2 folders and 10 bytes left there can be 12
        // files at the most.
        if (total > info.folders.size() + in.left())
            return false;
        if (!in.byte(id))
            return false;
    }
    info.streams = total;
    if (id == kSize) {
        // The last file's size is what remains of the folder, so it is not written: a folder of 3
        // files has 2 sizes here, and one of 0 or 1 files has none.
        for (const Folder& folder : info.folders)
            for (std::uint64_t i = 1; i < folder.streams; ++i) {
                std::uint64_t size = 0;
                if (!in.number(size))
                    return false;
            }
        if (!in.byte(id))
            return false;
    }
    for (;;) {
        if (id == kEnd)
            return true;
        if (id == kCrc) {
            std::uint64_t digests = 0;
            // A folder of one file whose checksum is already known from the unpack information is
            // not listed again. With such a folder and another of 3 files, 3 checksums follow.
            for (const Folder& folder : info.folders)
                if (folder.streams != 1 || !folder.hasCrc)
                    digests += folder.streams;
            if (!readDigests(in, digests))
                return false;
        } else {
            std::uint64_t size = 0;
            if (!in.number(size) || !in.skip(size))
                return false;
        }
        if (!in.byte(id))
            return false;
    }
}

// Pack, coder and sub-stream information, up to its end mark; complete is
// cleared when it is followed no further (what the dictionaries need is read).
bool readStreamsInfo(HeaderReader& in, StreamsInfo& info, bool* complete = nullptr) {
    if (complete != nullptr)
        *complete = false;
    unsigned char id = 0;
    if (!in.byte(id))
        return false;
    if (id == kPackInfo) {
        if (!readPackInfo(in, info) || !in.byte(id))
            return false;
    }
    if (id == kUnpackInfo) {
        if (!readUnpackInfo(in, info))
            return false;
        // One file per folder, until readSubStreamsInfo puts the written total here.
        info.streams = info.folders.size();
        // Without complete the caller needs the folders alone, as for an encoded header, and the
        // rest is left unread.
        if (complete == nullptr)
            return true;
        if (!in.byte(id))
            return false;
    }
    if (id == kSubStreamsInfo) {
        if (!readSubStreamsInfo(in, info) || !in.byte(id))
            return false;
    }
    if (complete != nullptr)
        *complete = id == kEnd;
    return true;
}

// The dictionary or model size a coder allocates; 0 for coders that need
// little memory or that this reader does not know.
std::uint64_t dictionaryOf(const Coder& coder) {
    const std::vector<unsigned char>& id = coder.id;
    const std::vector<unsigned char>& p = coder.properties;
    const bool lzma = id == std::vector<unsigned char>{0x03, 0x01, 0x01};
    const bool ppmd = id == std::vector<unsigned char>{0x03, 0x04, 0x01};
    // Both keep one byte of settings and then four bytes of size, lowest byte first. Shorter
    // properties fall through to 0.
    if ((lzma || ppmd) && p.size() >= 5)
        return little(p.data() + 1, 4);
    if (id == std::vector<unsigned char>{0x21} && !p.empty()) {
        // LZMA2 packs the size into six bits: the lowest picks 2 or 3, and the rest set the shift.
        // 24 gives 2 << 23, or 16 MiB, and 25 gives 3 << 23, or 24 MiB.
        const unsigned bits = p[0] & 0x3F;
        // Values above 40 have no meaning in the format; the highest number possible puts them
        // over any lower limit.
        if (bits > 40)
            return ~0ull;
        // 40 means 4 GiB less one byte, where the formula below would give the full 4 GiB.
        if (bits == 40)
            return 0xFFFFFFFFull;
        return static_cast<std::uint64_t>(2 | (bits & 1)) << (bits / 2 + 11);
    }
    return 0;
}

// The largest single size, not a sum over a folder's coders; 0 when there are no folders.
std::uint64_t largestOf(const StreamsInfo& info) {
    std::uint64_t largest = 0;
    for (const Folder& folder : info.folders)
        for (const Coder& coder : folder.coders)
            largest = std::max(largest, dictionaryOf(coder));
    return largest;
}

// True when a folder holds the AES coder: its data cannot be read without the
// password, here or by the archive library.
bool isEncrypted(const StreamsInfo& info) {
    const std::vector<unsigned char> aes = {0x06, 0xF1, 0x07, 0x01};
    for (const Folder& folder : info.folders)
        for (const Coder& coder : folder.coders)
            if (coder.id == aes)
                return true;
    return false;
}

// Unpacks an encoded header: one folder of a single LZMA or LZMA2 coder, as
// 7-Zip writes it. False when it is anything else or does not unpack.
bool unpackHeader(int fd, std::uint64_t fileSize, const StreamsInfo& info,
                  std::vector<unsigned char>& header, std::string& error) {
    // What is indexed below must exist first. packSizes can be empty, and a single coder can still
    // have several out streams, so each is tested by itself.
    if (info.folders.size() != 1 || info.packSizes.empty() || info.folders[0].coders.size() != 1 ||
        info.folders[0].unpackSizes.size() != 1) {
        error = "the header is packed in a way this program does not read";
        return false;
    }
    const Coder& coder = info.folders[0].coders[0];
    lzma_filter filters[2] = {};
    // liblzma finds the end of a filter chain by this id, so the second slot must hold it.
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (coder.id == std::vector<unsigned char>{0x03, 0x01, 0x01})
        filters[0].id = LZMA_FILTER_LZMA1;
    else if (coder.id == std::vector<unsigned char>{0x21})
        filters[0].id = LZMA_FILTER_LZMA2;
    else {
        error = "the header is packed in a way this program does not read";
        return false;
    }
    const std::uint64_t packSize = info.packSizes[0];
    const std::uint64_t unpackSize = info.folders[0].unpackSizes[0];
    const std::uint64_t start = 32 + info.packPosition;
    // start is compared with fileSize before it is subtracted from it, so the difference cannot
    // wrap round. The size caps come before the two buffers are allocated.
    if (packSize > kMaxHeaderBytes || unpackSize > kMaxHeaderBytes || start > fileSize ||
        packSize > fileSize - start) {
        error = "the header's sizes lie outside the file";
        return false;
    }
    std::vector<unsigned char> packed(static_cast<std::size_t>(packSize));
    if (!readAt(fd, start, packed.data(), packed.size())) {
        error = "the header cannot be read";
        return false;
    }
    // Allocates filters[0].options with malloc, as no allocator is given, so they are released
    // with free below, whether or not the decoder starts.
    if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(),
                               coder.properties.size()) != LZMA_OK) {
        error = "the header's coder properties are damaged";
        return false;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    // Takes memory for the dictionary that the properties declare, so the caller must have
    // compared that size with its limit before it gets here.
    const lzma_ret init = lzma_raw_decoder(&stream, filters);
    std::free(filters[0].options);
    if (init != LZMA_OK) {
        error = "the header cannot be unpacked";
        return false;
    }
    header.assign(static_cast<std::size_t>(unpackSize), 0);
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = header.data();
    stream.avail_out = header.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && stream.avail_out > 0) {
        // LZMA_FINISH once the input is used up: if output is still missing and nothing moves any
        // more, liblzma reports an error instead of LZMA_OK and the loop ends.
        result = lzma_code(&stream, stream.avail_in > 0 ? LZMA_RUN : LZMA_FINISH);
    }
    lzma_end(&stream);
    // Success is judged by the filled output and not by result, since the loop stops once the
    // declared size is reached, whether or not the decoder has met an end mark.
    if (stream.avail_out != 0) {
        error = "the header cannot be unpacked";
        return false;
    }
    return true;
}

// The largest dictionary in largest; false with the reason in error.
bool findLargestDictionary(int fd, std::uint64_t limit, std::uint64_t& largest, std::string& error);

} // namespace

// A file shorter than the signature gives false, as a failed read does.
bool isSevenZipFile(int fd) {
    std::array<unsigned char, 6> start{};
    return readAt(fd, 0, start.data(), start.size()) && start == kSignature;
}

// A size above limit still comes back as a success, so the caller has to compare the value itself.
// limit tells the walk when to stop unpacking and which error gives way to the size.
Result<std::uint64_t> sevenZipLargestDictionary(int fd, std::uint64_t limit) {
    std::uint64_t largest = 0;
    std::string error;
    if (!findLargestDictionary(fd, limit, largest, error))
        return failure(std::move(error));
    return largest;
}

namespace {

bool findLargestDictionary(int fd, std::uint64_t limit, std::uint64_t& largest,
                           std::string& error) {
    largest = 0;
    struct stat info {};
    unsigned char start[32];
    // The full 32 bytes are read before the signature is compared, so a shorter file is turned
    // down even when it begins correctly.
    if (::fstat(fd, &info) != 0 || !readAt(fd, 0, start, sizeof start) ||
        std::memcmp(start, kSignature.data(), kSignature.size()) != 0) {
        error = "not a 7z file";
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // Bytes 12 to 19 hold the header's distance from the end of these 32 bytes, and bytes 20 to 27
    // its length.
    const std::uint64_t offset = little(start + 12, 8);
    std::uint64_t size = little(start + 20, 8);
    if (size == 0)
        return true; // an empty archive
    // The first test keeps 32 + offset from wrapping round in the second.
    if (offset > fileSize || 32 + offset >= fileSize) {
        error = "the header lies outside the file";
        return false;
    }
    // A size running past the end is read up to the end, as the archive library
    // does; but that library trusts the declared size when it takes memory for a
    // list in the header (the names: a malloc of the declared size), so such a
    // header is refused once its dictionaries are known.
    const bool pastTheEnd = size > fileSize - 32 - offset;
    size = std::min({size, fileSize - 32 - offset, kMaxHeaderBytes});
    std::vector<unsigned char> header(static_cast<std::size_t>(size));
    if (!readAt(fd, 32 + offset, header.data(), header.size())) {
        error = "the header cannot be read";
        return false;
    }
    // An encoded header may in turn hold an encoded header; 7-Zip writes one level.
    for (int level = 0; level < 4; ++level) {
        // Built anew at each level, because it points into header, which the level before has
        // replaced.
        HeaderReader in(header.data(), header.size());
        unsigned char id = 0;
        if (!in.byte(id)) {
            error = "the header is empty";
            return false;
        }
        if (id == kEncodedHeader) {
            StreamsInfo packed;
            if (!readStreamsInfo(in, packed)) {
                error = "the header is damaged";
                return false;
            }
            // Kept across the levels, since unpacking the outer header takes memory too. The
            // comparison with limit has to come before unpackHeader, which takes that memory.
            largest = std::max(largest, largestOf(packed));
            // An encrypted header hides its coders from everyone without the password.
            if (largest > limit || isEncrypted(packed))
                return true;
            std::vector<unsigned char> unpacked;
            if (!unpackHeader(fd, fileSize, packed, unpacked, error))
                return false;
            // The reader still points at the old bytes and must not be used after this line.
            header = std::move(unpacked);
            continue;
        }
        if (id != kHeader) {
            error = "the header is damaged";
            return false;
        }
        // A plain header passes once everything in it is found sound.
        const auto accepted = [&] {
            // A size above limit passes even so, and the caller then learns the size rather than
            // this error. Later levels come whole from unpackHeader, so the flag does not concern
            // them. largest is captured by reference and read when the lambda runs, not when it is
            // made.
            if (pastTheEnd && level == 0 && largest <= limit) {
                error = "the header runs past the end of the file";
                return false;
            }
            return true;
        };
        // Running out of bytes between two parts is taken as the end of the header; running out
        // inside one is damage.
        if (!in.byte(id))
            return accepted();
        // These properties have no bearing on the dictionaries, so each is skipped by its length
        // up to the end mark.
        if (id == kArchiveProperties) {
            for (;;) {
                unsigned char type = 0;
                std::uint64_t length = 0;
                if (!in.byte(type)) {
                    error = "the header is damaged";
                    return false;
                }
                if (type == kEnd)
                    break;
                if (!in.number(length) || !in.skip(length)) {
                    error = "the header is damaged";
                    return false;
                }
            }
            if (!in.byte(id))
                return accepted();
        }
        // 7-Zip never writes additional streams, and they are not read anywhere.
        if (id == kAdditionalStreamsInfo) {
            error = "the header holds additional streams";
            return false;
        }
        // Stays 0 without main streams, and the file count is then held against the bytes left
        // alone.
        std::uint64_t streams = 0;
        if (id == kMainStreamsInfo) {
            StreamsInfo info;
            bool complete = false;
            if (!readStreamsInfo(in, info, &complete)) {
                error = "the header is damaged";
                return false;
            }
            largest = std::max(largest, largestOf(info));
            if (!complete || !in.byte(id))
                return accepted();
            streams = info.streams;
        }
        if (id == kFilesInfo) {
            // A file beyond the packed ones is empty, which a bit of the header says
            // for each: a count of files beyond that is damage (the archive library
            // would first take memory for them all).
            std::uint64_t files = 0;
            // With 3 packed streams and 20 bytes left, 100 files pass, as 100 / 8 = 12 bytes of
            // bits fit, while 1000 files would need 125 and are refused.
            if (!in.number(files) || (files > streams && files / 8 > in.left())) {
                error = "the header lists more files than it holds";
                return false;
            }
        }
        return accepted();
    }
    // Reached when four levels in a row were encoded, so up to three may surround a plain header.
    error = "the header is nested too deeply";
    return false;
}

} // namespace
