#include "spectrum/snapshotreader.h"

#include "spectrum/libspectrumcalls.h"

#include <libspectrum.h>

#include <cstring>
#include <memory>

namespace {

struct SnapDeleter {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};

constexpr std::size_t kPageSize = 0x4000;

std::string formatName(libspectrum_id_t type) {
    switch (type) {
    case LIBSPECTRUM_ID_SNAPSHOT_SNA: return "SNA";
    case LIBSPECTRUM_ID_SNAPSHOT_Z80: return "Z80";
    case LIBSPECTRUM_ID_SNAPSHOT_SZX: return "SZX";
    case LIBSPECTRUM_ID_SNAPSHOT_SP: return "SP";
    case LIBSPECTRUM_ID_SNAPSHOT_SNP: return "SNP";
    case LIBSPECTRUM_ID_SNAPSHOT_ZXS: return "ZXS";
    case LIBSPECTRUM_ID_SNAPSHOT_PLUSD: return "+D";
    default: return "snapshot";
    }
}

// Fuse's --machine name of each machine libspectrum knows.
std::string fuseMachine(libspectrum_machine machine) {
    switch (machine) {
    case LIBSPECTRUM_MACHINE_16: return "16";
    case LIBSPECTRUM_MACHINE_48: return "48";
    case LIBSPECTRUM_MACHINE_48_NTSC: return "48_ntsc";
    case LIBSPECTRUM_MACHINE_128: return "128";
    case LIBSPECTRUM_MACHINE_128E: return "128e";
    case LIBSPECTRUM_MACHINE_PLUS2: return "plus2";
    case LIBSPECTRUM_MACHINE_PLUS2A: return "plus2a";
    case LIBSPECTRUM_MACHINE_PLUS3: return "plus3";
    case LIBSPECTRUM_MACHINE_PLUS3E: return "plus3e";
    case LIBSPECTRUM_MACHINE_TC2048: return "2048";
    case LIBSPECTRUM_MACHINE_TC2068: return "2068";
    case LIBSPECTRUM_MACHINE_TS2068: return "ts2068";
    case LIBSPECTRUM_MACHINE_PENT: return "pentagon";
    case LIBSPECTRUM_MACHINE_PENT512: return "pentagon512";
    case LIBSPECTRUM_MACHINE_PENT1024: return "pentagon1024";
    case LIBSPECTRUM_MACHINE_SCORP: return "scorpion";
    case LIBSPECTRUM_MACHINE_SE: return "se";
    default: return {};
    }
}

int bankCount(libspectrum_machine machine) {
    switch (machine) {
    case LIBSPECTRUM_MACHINE_PENT1024: return 64;
    case LIBSPECTRUM_MACHINE_PENT512: return 32;
    case LIBSPECTRUM_MACHINE_SCORP: return 16;
    default: return 8;
    }
}

} // namespace

Result<SnapshotContents> readSnapshot(std::string_view name, const std::uint8_t* data,
                                      std::size_t size) {
    libspectrumcalls::ensureReady();
    const std::string fileName(name);
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    libspectrumcalls::clearReport();
    if (libspectrum_identify_file_with_class(&type, &kind, fileName.c_str(), data, size) !=
            LIBSPECTRUM_ERROR_NONE ||
        kind != LIBSPECTRUM_CLASS_SNAPSHOT)
        return failure("not a snapshot this program can read");

    std::unique_ptr<libspectrum_snap, SnapDeleter> snap(libspectrum_snap_alloc());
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
    contents.machineName = machineName != nullptr ? machineName : "unknown machine";
    contents.machine = fuseMachine(machine);
    for (int bank = 0; bank < bankCount(machine); ++bank) {
        const libspectrum_byte* page = libspectrum_snap_pages(snap.get(), bank);
        if (page == nullptr)
            continue;
        contents.pages.push_back({bank, std::vector<std::uint8_t>(page, page + kPageSize)});
    }
    const int capabilities = libspectrum_machine_capabilities(machine);
    const bool pages128 = (capabilities & (LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY |
                                           LIBSPECTRUM_MACHINE_CAPABILITY_PLUS3_MEMORY |
                                           LIBSPECTRUM_MACHINE_CAPABILITY_SCORP_MEMORY)) != 0;
    const bool shadow = pages128 && (libspectrum_snap_out_128_memoryport(snap.get()) & 0x08) != 0;
    const int wanted = shadow ? 7 : 5;
    for (const SnapshotPage& page : contents.pages) {
        if (page.bank == wanted) {
            ScreenBytes screen;
            std::memcpy(screen.data(), page.bytes.data(), screen.size());
            contents.screen = screen;
            contents.screenBank = wanted;
        }
    }
    return contents;
}
