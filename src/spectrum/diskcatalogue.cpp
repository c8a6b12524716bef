/*
 * Turns the bytes of a TR-DOS, SCL or +3 disk image into a DiskCatalogue: the files in the order
 * the disk lists them, each with a copy of its bytes. readDiskCatalogue picks the reader; the two
 * TR-DOS forms share one entry decoder, while the +3 reader first maps the image's sectors and
 * then follows the directory's block numbers through that map. An image that can't be recognised,
 * or whose catalogue can't be read, gives a failure; damage found later is noted in the
 * catalogue's problem text and the files are still listed. Each reader ends by looking for a
 * loading screen among the files it collected.
 */
#include "spectrum/diskcatalogue.h"

#include "engine/asciitext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace {

constexpr std::size_t kTrdosSector = 256;

// Low byte first: the bytes 00 1B give 0x1B00, which is 6912. The caller must have checked that
// two bytes are there.
int word(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Drops blanks and zeros at the end only, so those inside a name stay. The +3 directory passes
// 0x7f as the mask, because the top bits of its name characters are attribute flags and not text.
std::string trimmed(const std::uint8_t* bytes, std::size_t length, std::uint8_t mask = 0xff) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(char(bytes[i] & mask));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::string trdosKind(char type) {
    switch (type) {
    case 'B':
        return "BASIC";
    case 'C':
        return "Code";
    case 'D':
        return "Data";
    case '#':
        return "Print";
    default:
        return "File";
    }
}

// Takes the first file that loads at 16384 with 6912 bytes, the address and size of the Spectrum's
// display memory. The data size is tested as well as the stated length, since a damaged file can
// keep its length and hold fewer bytes; without that test the copy would read past the end.
void findScreen(DiskCatalogue& disk) {
    for (std::size_t i = 0; i < disk.files.size(); ++i) {
        const DiskFile& file = disk.files[i];
        if (file.start == 16384 && file.length == 6912 && file.data.size() >= 6912) {
            ScreenBytes screen;
            std::memcpy(screen.data(), file.data.data(), screen.size());
            disk.screen = screen;
            disk.screenFile = int(i);
            return;
        }
    }
}

// Reads no further than byte 12 of the entry, the part that TRD's 16-byte and SCL's 14-byte
// entries have in common. Where the data lies is left to the callers.
DiskFile trdosFile(const std::uint8_t* entry) {
    DiskFile file;
    const char type = char(entry[8]);
    // The type letter becomes the extension, so "demo" of type C is listed as "demo.C". A type
    // outside printable ASCII shows as "?".
    file.name = trimmed(entry, 8) + "." + std::string(1, type >= 32 && type < 127 ? type : '?');
    file.kind = trdosKind(type);
    file.length = word(entry + 11);
    // Bytes 9 and 10 are taken as a load address for code files only; the other types leave start
    // at its initial value.
    if (type == 'C')
        file.start = word(entry + 9);
    return file;
}

// Keeps the first problem reported; later ones don't replace it.
void addProblem(DiskCatalogue& disk, const std::string& text) {
    if (disk.problem.empty())
        disk.problem = text;
}

} // namespace

Result<DiskCatalogue> readTrdosDisk(const std::uint8_t* data, std::size_t size) {
    // Track 0: sectors 0 to 7 hold 128 catalogue entries, sector 8 the disk's own data.
    if (size < 9 * kTrdosSector)
        return failure("too short for a TR-DOS disk");
    const std::uint8_t* info = data + 8 * kTrdosSector;
    if (info[0xe7] != 0x10)
        return failure("no TR-DOS disk (its system sector lacks the TR-DOS mark)");
    DiskCatalogue disk;
    disk.format = "TR-DOS";
    disk.label = trimmed(info + 0xf5, 8);
    disk.freeSectors = word(info + 0xe5);
    for (int i = 0; i < 128; ++i) {
        const std::uint8_t* entry = data + 16 * i;
        if (entry[0] == 0x00)
            break; // the end of the catalogue
        if (entry[0] == 0x01)
            continue; // a deleted file
        DiskFile file = trdosFile(entry);
        // Byte 15 is the track and byte 14 the sector, with 16 sectors to a track: track 1, sector
        // 0 gives (1 * 16 + 0) * 256 = 4096.
        const std::size_t offset = (std::size_t(entry[15]) * 16 + entry[14]) * kTrdosSector;
        const std::size_t length = std::size_t(entry[13]) * kTrdosSector;
        // The length in bytes is capped by the sectors the entry claims, so a length of 7000 with
        // 27 sectors yields 27 * 256 = 6912 bytes.
        const std::size_t used = std::min<std::size_t>(
            file.kind == "BASIC" ? std::size_t(word(entry + 11)) : std::size_t(file.length),
            length);
        // A file that reaches past the image is still listed, with its data left empty.
        if (offset + used > size)
            addProblem(disk, "the file " + file.name + " lies beyond the end of the image");
        else
            file.data.assign(data + offset, data + offset + used);
        disk.files.push_back(std::move(file));
    }
    findScreen(disk);
    return disk;
}

Result<DiskCatalogue> readSclFile(const std::uint8_t* data, std::size_t size) {
    if (size < 9 || std::memcmp(data, "SINCLAIR", 8) != 0)
        return failure("no SCL file (it does not begin with SINCLAIR)");
    const int count = data[8];
    if (9 + std::size_t(count) * 14 > size)
        return failure("the SCL catalogue is cut short");
    DiskCatalogue disk;
    disk.format = "SCL";
    // SCL entries carry no position: the files' sectors follow the catalogue one after another in
    // entry order, so the running offset is the only way to find them.
    std::size_t offset = 9 + std::size_t(count) * 14;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + 9 + 14 * i;
        DiskFile file = trdosFile(entry);
        const std::size_t length = std::size_t(entry[13]) * kTrdosSector;
        const std::size_t used = std::min<std::size_t>(std::size_t(file.length), length);
        if (offset + used > size)
            addProblem(disk, "the file " + file.name + " is cut short");
        else
            file.data.assign(data + offset, data + offset + used);
        // Advances by whole sectors, not by the bytes used: a file of 300 bytes in two sectors
        // moves the offset by 512. This is done for a cut file too, so that later files keep their
        // places.
        offset += length;
        disk.files.push_back(std::move(file));
    }
    findScreen(disk);
    return disk;
}

namespace {

// A CPC-style disk image as a map of (track, side, sector ID) to bytes.
struct SectorMap {
    int tracks = 0;
    int sides = 0;
    // The pointers lead into the caller's image, which must outlive the map.
    std::map<std::tuple<int, int, int>, std::pair<const std::uint8_t*, std::size_t>> sectors;
    std::map<std::pair<int, int>, int> lowestId;
    std::string problem;

    // A sector shorter than length counts as missing, so the caller can read length bytes from the
    // result. A longer one is accepted.
    const std::uint8_t* sector(int track, int side, int id, std::size_t length) const {
        const auto found = sectors.find({track, side, id});
        if (found == sectors.end() || found->second.second < length)
            return nullptr;
        return found->second.first;
    }
};

Result<SectorMap> readSectors(const std::uint8_t* data, std::size_t size) {
    const bool extended = size >= 34 && std::memcmp(data, "EXTENDED CPC DSK File", 21) == 0;
    const bool plain = size >= 8 && std::memcmp(data, "MV - CPC", 8) == 0;
    if (!extended && !plain)
        return failure("no +3 disk image (it begins with neither MV - CPC nor EXTENDED CPC DSK)");
    if (size < 256)
        return failure("the disk image is cut short in its header");
    SectorMap map;
    map.tracks = data[0x30];
    map.sides = data[0x31];
    if (map.sides < 1 || map.sides > 2)
        return failure("the disk image claims " + std::to_string(map.sides) + " sides");
    // The 256-byte disk header comes first, then the tracks; on a two-sided disk t counts both
    // sides.
    std::size_t at = 256;
    for (int t = 0; t < map.tracks * map.sides; ++t) {
        const std::size_t trackSize =
            extended ? std::size_t(data[0x34 + t]) * 256 : std::size_t(word(data + 0x32));
        // Such a track takes no room in the image, so the position stays where it is.
        if (trackSize == 0)
            continue; // an unformatted track
        // Ends the reading but isn't a failure: the sectors mapped so far remain usable.
        if (at + 256 > size || std::memcmp(data + at, "Track-Info", 10) != 0) {
            map.problem = "track " + std::to_string(t) + " is missing or damaged";
            break;
        }
        const std::uint8_t* info = data + at;
        // The sector list starts at 0x18 with 8 bytes an entry, so 29 entries end at 24 + 29 * 8 =
        // 256, exactly the track header's size. A larger count would read beyond the block checked
        // above.
        const int count = std::min<int>(info[0x15], 29);
        std::size_t sectorAt = at + 256;
        for (int s = 0; s < count; ++s) {
            const std::uint8_t* entry = info + 0x18 + 8 * s;
            // Extended images store each sector's length in bytes; plain ones give a size code for
            // the whole track, where 2 means 128 << 2 = 512.
            const std::size_t length = extended ? std::size_t(word(entry + 6))
                                                : std::size_t(128) << std::min<int>(info[0x14], 6);
            if (sectorAt + length > size) {
                map.problem = "track " + std::to_string(t) + " is cut short";
                break;
            }
            // The key comes from the IDs recorded for the sector, not its place in the image, so
            // interleaved sectors are found by number. When an ID is repeated, emplace keeps the
            // first.
            const std::tuple key{int(entry[0]), int(entry[1]), int(entry[2])};
            map.sectors.emplace(key, std::pair{data + sectorAt, length});
            auto [low, fresh] =
                map.lowestId.emplace(std::pair{int(entry[0]), int(entry[1])}, int(entry[2]));
            if (!fresh)
                low->second = std::min(low->second, int(entry[2]));
            sectorAt += length;
        }
        at += trackSize;
    }
    return map;
}

const char* plus3Kind(int type) {
    static const char* const kinds[] = {"Program", "Number array", "Character array", "Bytes"};
    return type >= 0 && type <= 3 ? kinds[type] : "File";
}

} // namespace

Result<DiskCatalogue> readPlus3Disk(const std::uint8_t* data, std::size_t size) {
    Result<SectorMap> read = readSectors(data, size);
    if (!read)
        return failure(read.errorString());
    const SectorMap& map = *read;
    // The disk's format: the +3 standard, or what its boot sector says.
    int firstId = 1;
    if (auto low = map.lowestId.find({0, 0}); low != map.lowestId.end())
        firstId = low->second;
    // These defaults mean 9 sectors of 128 << 2 = 512 bytes, one reserved track, blocks of 128 <<
    // 3 = 1024 bytes and two directory blocks, which is room for 64 entries. A boot sector
    // replaces them only if its values pass the range checks below, so one filled with other data
    // leaves them alone.
    int sectorsPerTrack = 9, sectorShift = 2, reserved = 1, blockShift = 3, directoryBlocks = 2;
    if (firstId == 0x41) {
        reserved = 2; // CPC system format
    } else if (firstId == 0xc1) {
        reserved = 0; // CPC data format
    } else if (const std::uint8_t* boot = map.sector(0, 0, firstId, 16);
               boot && (boot[0] == 0 || boot[0] == 3) && boot[3] >= 1 && boot[3] <= 18 &&
               boot[4] <= 3 && boot[6] >= 1 && boot[6] <= 4 && boot[7] >= 1 && boot[7] <= 16) {
        sectorsPerTrack = boot[3];
        sectorShift = boot[4];
        reserved = boot[5];
        blockShift = boot[6];
        directoryBlocks = boot[7];
    }
    const std::size_t sectorSize = std::size_t(128) << sectorShift;
    const std::size_t blockSize = std::size_t(128) << blockShift;
    // The lower bound of 1 matters when a block is smaller than a sector, as 256 / 1024 would give
    // 0 and totalBlocks divides by this number.
    const int sectorsPerBlock = int(std::max<std::size_t>(1, blockSize / sectorSize));
    const int sides = map.sides;

    DiskCatalogue disk;
    disk.format = "+3";
    disk.problem = map.problem;
    // The bytes of one block, or none when the image lacks one of its sectors.
    auto block = [&](int number, std::vector<std::uint8_t>& out) {
        for (int k = 0; k < sectorsPerBlock; ++k) {
            const long logical = long(number) * sectorsPerBlock + k;
            const long track = reserved + logical / sectorsPerTrack;
            const int id = firstId + int(logical % sectorsPerTrack);
            const std::uint8_t* bytes =
                map.sector(int(track / sides), int(track % sides), id, sectorSize);
            if (bytes == nullptr)
                return false;
            out.insert(out.end(), bytes, bytes + sectorSize);
        }
        return true;
    };
    std::vector<std::uint8_t> directory;
    for (int b = 0; b < directoryBlocks; ++b) {
        if (!block(b, directory))
            return failure("the disk's directory cannot be read");
    }
    const long totalBlocks =
        long(map.tracks - reserved / sides) * sectorsPerTrack * sides / sectorsPerBlock;
    // Block numbers above 255 don't fit a byte, so the 16 bytes of an entry then hold eight
    // two-byte numbers. One side of 40 tracks gives 39 * 9 / 2 = 175 blocks and keeps single
    // bytes.
    const bool wideBlocks = totalBlocks > 255;

    // The extents of each file (user and name), in extent order.
    struct Extent {
        int number;
        int records;
        std::vector<int> blocks;
    };
    std::map<std::string, std::vector<Extent>> files;
    std::vector<std::string> order;
    for (std::size_t at = 0; at + 32 <= directory.size(); at += 32) {
        const std::uint8_t* entry = directory.data() + at;
        if (entry[0] > 15)
            continue; // deleted (0xE5), a label or a time stamp
        const std::string base = trimmed(entry + 1, 8, 0x7f);
        const std::string extension = trimmed(entry + 9, 3, 0x7f);
        const std::string name = extension.empty() ? base : base + "." + extension;
        // The user number goes in front as exactly one character, so equal names of different
        // users stay separate files and substr(1) later recovers the name.
        const std::string key = std::string(1, char('0' + entry[0])) + name;
        // Byte 12 counts extents up to 31 and byte 14 carries on from there: 1 and 1 make extent
        // 33.
        Extent extent{entry[12] + 32 * entry[14], entry[15], {}};
        for (int i = 0; i < 16; i += wideBlocks ? 2 : 1) {
            const int number = wideBlocks ? word(entry + 16 + i) : entry[16 + i];
            // Zero marks an unused slot; block 0 belongs to the directory.
            if (number != 0)
                extent.blocks.push_back(number);
        }
        // The map sorts by key, so order remembers where each file first appeared in the
        // directory.
        if (!files.count(key))
            order.push_back(key);
        files[key].push_back(std::move(extent));
    }
    for (const std::string& key : order) {
        std::vector<Extent>& extents = files[key];
        std::sort(extents.begin(), extents.end(),
                  [](const Extent& a, const Extent& b) { return a.number < b.number; });
        DiskFile file;
        file.name = key.substr(1);
        std::vector<std::uint8_t> bytes;
        bool whole = true;
        // Reading stops at the first bad block, since whole is tested before block is called. What
        // was read until then stays in bytes, so a damaged file keeps its beginning. Numbers below
        // directoryBlocks are refused because they would take the directory for file contents.
        for (const Extent& extent : extents)
            for (const int number : extent.blocks)
                whole = whole && number >= directoryBlocks && number < totalBlocks &&
                        block(number, bytes);
        if (!whole)
            addProblem(disk, "the file " + file.name + " lies beyond what the image holds");
        // Records of 128 bytes: the last extent's count, 128 for each full one before it.
        std::size_t records = 0;
        for (std::size_t i = 0; i < extents.size(); ++i)
            records += i + 1 < extents.size() ? blockSize / 128 * 16 / (wideBlocks ? 2 : 1)
                                              : std::size_t(extents[i].records);
        // A +3DOS header takes the first 128 bytes and states the exact length, which replaces the
        // record count. A screen ends at 128 + 6912 = 7040, so the last 128 bytes of its seven
        // 1024-byte blocks are dropped.
        if (bytes.size() >= 128 && std::memcmp(bytes.data(), "PLUS3DOS\x1a", 9) == 0) {
            const int type = bytes[15];
            file.kind = plus3Kind(type);
            file.length = word(bytes.data() + 16);
            if (type == 3)
                file.start = word(bytes.data() + 18);
            const std::size_t end = std::min(bytes.size(), std::size_t(128 + file.length));
            file.data.assign(bytes.begin() + 128, bytes.begin() + std::ptrdiff_t(end));
        } else {
            file.kind = "File";
            // Without a header the length is only known in records of 128 bytes: 10 records give
            // 1280 bytes, even if the text in them ends sooner.
            const std::size_t end = std::min(bytes.size(), records * 128);
            file.length = int(end);
            file.data.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
        }
        disk.files.push_back(std::move(file));
    }
    findScreen(disk);
    return disk;
}

// The signature goes before the name, so an SCL or DSK image with a wrong extension is still read.
// A TR-DOS image has no mark at its start and is tried only for the extension TRD, in upper or
// lower case.
Result<DiskCatalogue> readDiskCatalogue(std::string_view name, const std::uint8_t* data,
                                        std::size_t size) {
    if (size >= 8 && std::memcmp(data, "SINCLAIR", 8) == 0)
        return readSclFile(data, size);
    if (size >= 8 &&
        (std::memcmp(data, "MV - CPC", 8) == 0 || std::memcmp(data, "EXTENDED", 8) == 0))
        return readPlus3Disk(data, size);
    const std::size_t dot = name.rfind('.');
    const std::string extension =
        dot == std::string_view::npos ? std::string() : upperCaseAscii(name.substr(dot + 1));
    if (extension == "TRD")
        return readTrdosDisk(data, size);
    if (extension == "SCL")
        return readSclFile(data, size);
    if (extension == "DSK")
        return readPlus3Disk(data, size);
    return failure("no TR-DOS or +3 disk");
}
