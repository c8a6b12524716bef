#pragma once
// Small writers for genuine ZX Spectrum files, used by the demo maker: tape
// blocks with a tokenised BASIC loader, a 6912-byte screen and a machine-code
// program that prints a title with the ROM's character set; .tap and .tzx
// images of those blocks; a 48K .z80 snapshot; a 24-bit Windows bitmap.

#include <cstdint>
#include <string>
#include <vector>

using ByteVector = std::vector<std::uint8_t>;

// One tape block as it travels on tape: flag byte, data, XOR checksum.
ByteVector tapeBlock(std::uint8_t flag, const ByteVector& data);
// The 17-byte header block's data (type 0 program, 3 code), name cut or padded to 10.
ByteVector tapeHeader(std::uint8_t type, const std::string& name, std::uint16_t length,
                      std::uint16_t parameter1, std::uint16_t parameter2);

// The BASIC loader: 10 CLEAR 32767: LOAD ""SCREEN$ : LOAD ""CODE : RANDOMIZE USR 32768: PAUSE 0
ByteVector basicLoader();

// A loading screen: bitmap and attributes; the title row (kTitleRow) light on
// blue so that the printed title stands out. hue (0..7) varies the stripes.
inline constexpr int kTitleRow = 11;
ByteVector loadingScreen(int hue);

// The program loaded at 32768: prints title (ASCII 32..127, at most 30
// characters) centred on kTitleRow with the ROM font at 3D00h; then returns to
// BASIC (tape) or stops in a loop with interrupts off (snapshot).
inline constexpr std::uint16_t kCodeStart = 32768;
ByteVector titleProgram(const std::string& title, bool returnToBasic);

// The four blocks of a game: loader header and data, screen header and data,
// code header and data, each as TapeBlock gives it.
std::vector<ByteVector> gameTapeBlocks(const std::string& title, int hue);

ByteVector tapImage(const std::vector<ByteVector>& blocks);
// A TZX 1.20 image: a text description block, then one standard-speed block
// per tape block with a pause of one second.
ByteVector tzxImage(const std::vector<ByteVector>& blocks, const std::string& description);

// A version 1 .z80 snapshot of a 48K Spectrum (uncompressed memory) with the
// screen in place and the title program running.
ByteVector z80Snapshot(const std::string& title, int hue);

// A width x height 24-bit bitmap: an inlay card with coloured bands; hue varies them.
ByteVector inlayBitmap(int width, int height, int hue);

bool writeFileBytes(const std::string& path, const ByteVector& bytes, std::string& error);
