#pragma once
// Tapes read block by block through libspectrum: TAP (and Warajevo TAP), TZX,
// PZX, CSW and the other tape kinds it reads, each also inside .gz or .bz2. One
// TapeBlock per block of the tape in the tape's order, as tzxlist counts them;
// jump and loop blocks are listed, never followed.
//
// A tape damaged or cut short after some blocks gives the blocks before the
// damage and says where it stopped in `problem`; only a tape with no readable
// block at all is a failure.

#include "engine/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using ScreenBytes = std::array<std::uint8_t, 6912>;

// The kinds of the header block a standard-speed block can hold.
enum class TapeHeaderKind { None, Program, NumberArray, CharacterArray, Bytes };

struct TapeHeader {
    TapeHeaderKind kind = TapeHeaderKind::None;
    std::string name;   // the ten characters, trailing blanks removed
    int length = 0;     // of the data block it announces
    int parameter1 = 0; // autostart line (Program), start address (Bytes)
    int parameter2 = 0; // program length (Program)
    char variable = 0;  // the array's letter (arrays)
};

struct TapeBlock {
    // libspectrum's block type: the TZX block ID (0x10 standard speed data,
    // 0x11 turbo, 0x32 archive info, ...), 0x100 a pulse recording (CSW),
    // 0x101 a pulse sequence and 0x102 a data block (PZX).
    int id = 0;
    // The block's data bytes, in the tape's order: for standard-speed, turbo,
    // pure and PZX data blocks with their flag and checksum bytes, the samples
    // of a direct recording, the bytes of a custom-info block; empty for
    // blocks that hold no data.
    std::vector<std::uint8_t> data;
    int pause = -1;               // ms after the block; -1 when the block has none
    TapeHeader header;            // standard-speed header blocks
    bool announcedScreen = false; // the data block a "Bytes" header announces as a screen
    // The block in this program's own words.
    std::string title;
    std::string details;
};

struct TapeContents {
    std::string format; // "TAP", "TZX", "PZX", "CSW", ...
    std::vector<TapeBlock> blocks;
    // Why reading stopped early; empty when the whole tape was read.
    std::string problem;
    // The loading screen: the data block a "Bytes" header announces as 6912
    // bytes at 16384, else the first headerless 6912-byte data block, else the
    // first 6912 bytes of code loaded at another address (which the loader
    // then copies to the screen).
    int screenBlock = -1;
    std::optional<ScreenBytes> screen;
    // The machine the hardware-information block names first as running the
    // tape, as Fuse's --machine takes it ("128", "plus3", ...); empty when none.
    std::string machine;
};

// Reads the tape in data; name (the file's or member's name) helps tell its kind.
Result<TapeContents> readTape(std::string_view name, const std::uint8_t* data, std::size_t size);

// The 6912 screen bytes a tape data block carries between its flag and its
// checksum (a block of 6914 bytes); none for any other length.
std::optional<ScreenBytes> screenOfTapeData(const std::vector<std::uint8_t>& data);
