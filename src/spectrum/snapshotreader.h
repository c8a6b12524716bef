#pragma once
// Snapshots read through libspectrum: SNA, Z80, SZX, SP, SNP, ZXS, SLT, +D
// snapshots, each also inside .gz or .bz2. A snapshot gives its machine, the
// 16 KiB memory pages it holds and the screen the machine was showing.

#include "engine/result.h"
#include "spectrum/tapereader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SnapshotPage {
    int bank = 0; // the RAM bank number (5, 2, 0 hold 0x4000, 0x8000, 0xC000 of a 48K machine)
    std::vector<std::uint8_t> bytes; // 16384 bytes
};

struct SnapshotContents {
    std::string format;      // "SNA", "Z80", "SZX", ...
    std::string machineName; // as libspectrum names it: "Spectrum 128K"
    // The machine as Fuse's --machine takes it: "48", "128", "plus3", "pentagon", ...
    std::string machine;
    // The memory pages in bank order.
    std::vector<SnapshotPage> pages;
    // The shown screen: bank 5, or bank 7 when a 128K machine has its shadow
    // screen switched in.
    int screenBank = -1;
    std::optional<ScreenBytes> screen;
};

Result<SnapshotContents> readSnapshot(std::string_view name, const std::uint8_t* data,
                                      std::size_t size);
