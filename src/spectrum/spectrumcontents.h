#pragma once
// What is inside a Spectrum file: its blocks as a TSpectrumFile (one block per
// tape block, a header and its data block sharing a group; a snapshot's
// machine and one block per memory page; a disk's catalogue and one block per
// file), the screen it shows first, and the machine it needs.
//
// Tapes and snapshots are read by libspectrum (tapereader.h,
// snapshotreader.h), disks by this program's own catalogue readers
// (diskcatalogue.h). A member of an archive is read from its bytes in memory.

#include "engine/result.h"
#include "spectrum/spectrumfile.h"
#include "spectrum/tapereader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The block types this program's readers create, beside the tape block IDs
// (0x10 to 0x5A, and 0x100 to 0x102 for CSW and PZX pulses and data).
enum SpectrumBlockKind : int {
    kBlockProgramHeader = 1,
    kBlockNumberArrayHeader = 2,
    kBlockCharacterArrayHeader = 3,
    kBlockBytesHeader = 4,
    kBlockSnapshot = 260,
    kBlockMemoryPage = 261,
    kBlockDiskCatalogue = 264,
    kBlockDiskFile = 265,
    kBlockScreenFile = 270,
};

enum class ContentsKind { Tape, Snapshot, Disk, Screen };

struct SpectrumContents {
    ContentsKind kind = ContentsKind::Tape;
    std::string format; // "TAP", "TZX", "Z80", "TR-DOS", "SCR", ...
    std::shared_ptr<TSpectrumFile> blocks = std::make_shared<TSpectrumFile>();
    // The screen of each block that holds one (a tape's 6912-byte data block,
    // a snapshot's screen bank, a disk's screen file), by block index.
    std::vector<std::optional<ScreenBytes>> blockScreens;
    // The screen the file shows first; -1 and none when it holds none.
    int screenBlock = -1;
    std::optional<ScreenBytes> screen;
    // The machine the file asks for as Fuse's --machine takes it ("128",
    // "plus3", ...), and its name for the user; empty when it asks for none.
    std::string machine;
    std::string machineName;
    // Why the file was read only in part; empty when it was read whole.
    std::string problem;

    // "tape", "snapshot", "disk", "screen file": for "Screen from the tape NAME".
    std::string kindName() const;
};

// Reads the bytes of a file named name (its own name, or an archive member's).
Result<SpectrumContents> readSpectrumContents(std::string_view name, const std::uint8_t* data,
                                              std::size_t size);

// Reads the file at path, or with a member the member of the archive at path
// (into memory, never through the temporary folder). Files above 64 MiB are
// refused.
Result<SpectrumContents> readSpectrumFile(const std::string& path, const std::string& member = {});
// The bytes alone, as readSpectrumFile takes them.
Result<std::string> readSpectrumBytes(const std::string& path, const std::string& member = {});

// Whether a file of this name can hold a screen this program reads: a tape,
// snapshot, TR-DOS or +3 disk or screen file, also inside .gz or .bz2.
bool mayHoldScreen(std::string_view name);

// The machine a file name's tag asks for: "(128K)", "[128k]", "(+2)", "(+2A)",
// "(+3)", "(Pentagon)", "(48K)", ...; empty when it has none.
std::string machineOfName(std::string_view name);
// The machine a "Model" cell names ("128k", "ZX Spectrum +3", "48K/128K", ...):
// the first machine named; empty when the cell names none.
std::string machineOfModel(std::string_view model);
// The user's name of a Fuse machine id ("128" -> "Spectrum 128K").
std::string machineDisplayName(std::string_view machine);
