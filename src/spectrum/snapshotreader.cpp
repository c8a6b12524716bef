/*
 * Reads a snapshot from memory into its machine, memory pages and shown screen. Packed data is
 * unpacked first and goes through readSnapshot again under its inner name. Plain data is
 * identified by libspectrum, and Z80 and SP files then pass length checks of their own before
 * libspectrum parses them. What is needed is copied out of the library's snapshot object, which is
 * freed on return. The screen is taken from the copied pages last, as its bank depends on the
 * machine and its paging port.
 */
#include "spectrum/snapshotreader.h"

#include "spectrum/libspectrumcalls.h"
#include "spectrum/unpackedfile.h"

#include <libspectrum.h>

#include <cstring>
#include <memory>

namespace {

// Lets a unique_ptr own the snapshot, so that each return of readSnapshot frees it.
struct SnapDeleter {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};

constexpr std::size_t kPageSize = 0x4000;

std::string formatName(libspectrum_id_t type) {
    switch (type) {
    case LIBSPECTRUM_ID_SNAPSHOT_SNA:
        return "SNA";
    case LIBSPECTRUM_ID_SNAPSHOT_Z80:
        return "Z80";
    case LIBSPECTRUM_ID_SNAPSHOT_SZX:
        return "SZX";
    case LIBSPECTRUM_ID_SNAPSHOT_SP:
        return "SP";
    case LIBSPECTRUM_ID_SNAPSHOT_SNP:
        return "SNP";
    case LIBSPECTRUM_ID_SNAPSHOT_ZXS:
        return "ZXS";
    case LIBSPECTRUM_ID_SNAPSHOT_PLUSD:
        return "+D";
    // Snapshot types without a case of their own get this general word.
    default:
        return "snapshot";
    }
}

// Fuse's --machine name of each machine libspectrum knows.
std::string fuseMachine(libspectrum_machine machine) {
    switch (machine) {
    case LIBSPECTRUM_MACHINE_16:
        return "16";
    case LIBSPECTRUM_MACHINE_48:
        return "48";
    case LIBSPECTRUM_MACHINE_48_NTSC:
        return "48_ntsc";
    case LIBSPECTRUM_MACHINE_128:
        return "128";
    case LIBSPECTRUM_MACHINE_128E:
        return "128e";
    case LIBSPECTRUM_MACHINE_PLUS2:
        return "plus2";
    case LIBSPECTRUM_MACHINE_PLUS2A:
        return "plus2a";
    case LIBSPECTRUM_MACHINE_PLUS3:
        return "plus3";
    case LIBSPECTRUM_MACHINE_PLUS3E:
        return "plus3e";
    case LIBSPECTRUM_MACHINE_TC2048:
        return "2048";
    case LIBSPECTRUM_MACHINE_TC2068:
        return "2068";
    case LIBSPECTRUM_MACHINE_TS2068:
        return "ts2068";
    case LIBSPECTRUM_MACHINE_PENT:
        return "pentagon";
    case LIBSPECTRUM_MACHINE_PENT512:
        return "pentagon512";
    case LIBSPECTRUM_MACHINE_PENT1024:
        return "pentagon1024";
    case LIBSPECTRUM_MACHINE_SCORP:
        return "scorpion";
    case LIBSPECTRUM_MACHINE_SE:
        return "se";
    default:
        // An empty name tells the caller that there is no machine to pass on.
        return {};
    }
}

// Banks of 16 KiB to ask for: 64 make 1024K, 32 make 512K, 16 make 256K and 8 make 128K. A 48K
// machine is asked for 8 too; the banks it lacks come back as null and are skipped.
int bankCount(libspectrum_machine machine) {
    switch (machine) {
    case LIBSPECTRUM_MACHINE_PENT1024:
        return 64;
    case LIBSPECTRUM_MACHINE_PENT512:
        return 32;
    case LIBSPECTRUM_MACHINE_SCORP:
        return 16;
    default:
        return 8;
    }
}

// The length an RLE-packed Z80 memory block unpacks to ("ED ED count byte"
// stands for count bytes), reading at most size bytes; the 48K form ends with
// 00 ED ED 00.
std::size_t unpackedZ80Length(const std::uint8_t* data, std::size_t size, bool endMarker) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < size;) {
        // The end marker has to be tested before the run: its 00 would otherwise count as a data
        // byte and its ED ED as the start of a run.
        if (endMarker && i + 4 <= size && data[i] == 0 && data[i + 1] == 0xed &&
            data[i + 2] == 0xed && data[i + 3] == 0)
            break;
        // 00 ED ED 05 AA counts 1 + 5 = 6 bytes. An ED ED with fewer than two bytes after it can't
        // be a run, and its bytes count singly.
        if (i + 4 <= size && data[i] == 0xed && data[i + 1] == 0xed) {
            length += data[i + 2];
            i += 4;
        } else {
            ++length;
            ++i;
        }
    }
    return length;
}

// libspectrum keeps a Z80 memory page as long as it unpacked, even when that
// is short of 16 KiB, so a Z80 file is checked here first: every page whole.
bool z80PagesWhole(const std::uint8_t* data, std::size_t size) {
    if (size < 30)
        return false;
    // A program counter other than 0 in bytes 6 and 7 marks version 1 of the format: a 30-byte
    // header, then the 48K memory as one piece. Later versions store 0 here and have a second
    // header.
    if (data[6] != 0 || data[7] != 0) {
        // By the format's convention a flag byte of 255 is read as 1, which leaves the packed bit
        // 0x20 clear.
        const std::uint8_t flags = data[12] == 0xff ? 1 : data[12];
        if (!(flags & 0x20))
            return size >= 30 + 49152;
        return unpackedZ80Length(data + 30, size - 30, true) >= 49152;
    }
    if (size < 32)
        return false;
    // Bytes 30 and 31 hold the length of the second header, counted from byte 32. With a length of
    // 23 the first memory block starts at 55.
    std::size_t at = 32 + std::size_t(data[30] | data[31] << 8);
    if (at > size)
        return false;
    // Each block has a 3-byte head: two bytes of length and the page number, which plays no part
    // here. One or two bytes left at the end are no block and are ignored.
    while (at + 3 <= size) {
        const std::size_t length = std::size_t(data[at] | data[at + 1] << 8);
        at += 3;
        // Length 0xFFFF marks a page stored unpacked, so 16384 bytes follow.
        const std::size_t stored = length == 0xffff ? 16384 : length;
        if (at + stored > size)
            return false;
        if (length != 0xffff && unpackedZ80Length(data + at, stored, false) != 16384)
            return false;
        at += stored;
    }
    return true;
}

} // namespace

Result<SnapshotContents> readSnapshot(std::string_view name, const std::uint8_t* data,
                                      std::size_t size) {
    // Packed files are unpacked here, never by libspectrum.
    Result<std::optional<UnpackedFile>> unpacked = unpackNamedSpectrumFile(name, data, size);
    if (!unpacked)
        return failure(unpacked.errorString());
    if (*unpacked)
        return readSnapshot((*unpacked)->name, (*unpacked)->data(), (*unpacked)->size());
    libspectrumcalls::ensureReady();
    // libspectrum wants a zero-terminated name, which a string_view doesn't promise.
    const std::string fileName(name);
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    libspectrumcalls::clearReport();
    if (libspectrum_identify_file_with_class(&type, &kind, fileName.c_str(), data, size) !=
            LIBSPECTRUM_ERROR_NONE ||
        kind != LIBSPECTRUM_CLASS_SNAPSHOT)
        return failure("not a snapshot this program can read");

    // libspectrum reads a Z80 file's header and pages without checking their
    // lengths, so they are checked here (a packed file was unpacked above:
    // these are the snapshot's own bytes, whatever they begin with).
    if (type == LIBSPECTRUM_ID_SNAPSHOT_Z80 && !z80PagesWhole(data, size))
        return failure("the snapshot is damaged or cut short");
    // libspectrum copies an SP file's memory by its header without checking
    // it: only the SP files of a 48K machine are read, the whole 48K at 16384.
    if (type == LIBSPECTRUM_ID_SNAPSHOT_SP) {
        // The size test comes first, so the header bytes are read only when they exist. A file
        // that passes has at least 38 + 49152 = 49190 bytes.
        const bool header = size >= 38 && data[0] == 'S' && data[1] == 'P';
        const std::size_t length = header ? std::size_t(data[2] | data[3] << 8) : 0;
        const std::size_t start = header ? std::size_t(data[4] | data[5] << 8) : 0;
        if (!header || length != 49152 || start != 0x4000 || size < 38 + length)
            return failure("only SP snapshots of the whole 48K memory are read");
    }
    std::unique_ptr<libspectrum_snap, SnapDeleter> snap(libspectrum_snap_alloc());
    // Clears what identifying the file may have reported, so that the text used on failure belongs
    // to this read.
    libspectrumcalls::clearReport();
    if (libspectrum_snap_read(snap.get(), data, size, LIBSPECTRUM_ID_UNKNOWN, fileName.c_str()) !=
        LIBSPECTRUM_ERROR_NONE) {
        const std::string why = libspectrumcalls::report();
        return failure(why.empty() ? std::string("the snapshot is damaged") : why);
    }
    SnapshotContents contents;
    contents.format = formatName(type);
    const libspectrum_machine machine = libspectrum_snap_machine(snap.get());
    const char* machineName = libspectrum_machine_name(machine);
    // A std::string must not be made from a null pointer, hence the substitute name.
    contents.machineName = machineName != nullptr ? machineName : "unknown machine";
    contents.machine = fuseMachine(machine);
    for (int bank = 0; bank < bankCount(machine); ++bank) {
        const libspectrum_byte* page = libspectrum_snap_pages(snap.get(), bank);
        if (page == nullptr)
            continue;
        // The page belongs to the library's snapshot and goes away with it, so its bytes are
        // copied. Exactly kPageSize bytes are read, which is why short pages must be refused
        // beforehand.
        contents.pages.push_back({bank, std::vector<std::uint8_t>(page, page + kPageSize)});
    }
    const int capabilities = libspectrum_machine_capabilities(machine);
    const bool pages128 = (capabilities & (LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY |
                                           LIBSPECTRUM_MACHINE_CAPABILITY_PLUS3_MEMORY |
                                           LIBSPECTRUM_MACHINE_CAPABILITY_SCORP_MEMORY)) != 0;
    // Bit 3 of the 128K paging port selects the shadow screen. The port value counts only on
    // machines with such paging; others always show bank 5.
    const bool shadow = pages128 && (libspectrum_snap_out_128_memoryport(snap.get()) & 0x08) != 0;
    const int wanted = shadow ? 7 : 5;
    // When the snapshot doesn't hold the wanted bank, screen stays empty and screenBank stays -1.
    for (const SnapshotPage& page : contents.pages) {
        if (page.bank == wanted) {
            ScreenBytes screen;
            // The display memory lies at the very start of its bank.
            std::memcpy(screen.data(), page.bytes.data(), screen.size());
            contents.screen = screen;
            contents.screenBank = wanted;
        }
    }
    return contents;
}
