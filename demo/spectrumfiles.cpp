/*
 * Builds small Spectrum files in memory and writes them to disk. A game is made of a BASIC loader,
 * a screen and a machine-code title program; gameTapeBlocks wraps them into checksummed blocks,
 * which tapImage or tzxImage then frames as a tape file. z80Snapshot skips the tape and lays the
 * screen and program straight into a memory image. The parts depend on each other: the loader
 * expects the blocks in their order, and the screen leaves room where the program prints.
 */
#include "spectrumfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void put16(ByteVector& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(ByteVector& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void append(ByteVector& bytes, const ByteVector& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void appendText(ByteVector& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A number in a BASIC line: its digits, then the hidden five-byte small-integer form.
void appendNumber(ByteVector& bytes, std::uint16_t value) {
    appendText(bytes, std::to_string(value));
    bytes.push_back(0x0E);
    bytes.push_back(0x00);
    bytes.push_back(0x00);
    put16(bytes, value);
    bytes.push_back(0x00);
}

// The bitmap offset of pixel line y (0..191), byte column x (0..31).
std::size_t pixelOffset(int y, int x) {
    // Screen memory runs by thirds, then by pixel line within the cell, then by text row: y = 1
    // gives 256, y = 8 gives 32, y = 64 gives 2048. The last byte, y 191 and x 31, is 4096 + 1792
    // + 224 + 31 = 6143.
    return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | x);
}

// The screen address of character cell (row, col).
std::uint16_t cellAddress(int row, int col) {
    return static_cast<std::uint16_t>(0x4000 + ((row & 0x18) << 8) + ((row & 0x07) << 5) + col);
}

constexpr std::uint8_t kTokenClear = 0xFD, kTokenLoad = 0xEF, kTokenScreen = 0xAA,
                       kTokenCode = 0xAF, kTokenRandomize = 0xF9, kTokenUsr = 0xC0,
                       kTokenPause = 0xF2;

// Two loads of 6 bytes, the routine of 30 and an ending of 2 make 38. A change in the length of
// the code in titleProgram must change this too, or HL misses the text.
constexpr std::size_t kTitleOffset = 38; // where the text follows the routine

} // namespace

ByteVector tapeBlock(std::uint8_t flag, const ByteVector& data) {
    ByteVector block;
    block.reserve(data.size() + 2);
    block.push_back(flag);
    // Starting from the flag makes the XOR over the complete block 0: flag FF with data 01 02 ends
    // in FC.
    std::uint8_t checksum = flag;
    for (std::uint8_t b : data) {
        block.push_back(b);
        checksum ^= b;
    }
    block.push_back(checksum);
    return block;
}

ByteVector tapeHeader(std::uint8_t type, const std::string& name, std::uint16_t length,
                      std::uint16_t parameter1, std::uint16_t parameter2) {
    ByteVector header;
    header.push_back(type);
    std::string padded = name.substr(0, 10);
    padded.resize(10, ' ');
    appendText(header, padded);
    put16(header, length);
    put16(header, parameter1);
    put16(header, parameter2);
    return header;
}

ByteVector basicLoader() {
    ByteVector body;
    body.push_back(kTokenClear);
    appendNumber(body, kCodeStart - 1);
    for (std::uint8_t kind : {kTokenScreen, kTokenCode}) {
        body.push_back(':');
        body.push_back(kTokenLoad);
        body.push_back('"');
        body.push_back('"');
        body.push_back(kind);
    }
    body.push_back(':');
    body.push_back(kTokenRandomize);
    body.push_back(kTokenUsr);
    appendNumber(body, kCodeStart);
    body.push_back(':');
    body.push_back(kTokenPause);
    appendNumber(body, 0);
    body.push_back(0x0D);

    ByteVector program;
    program.push_back(0x00); // line 10, stored high byte first
    program.push_back(10);
    put16(program, static_cast<std::uint16_t>(body.size()));
    append(program, body);
    return program;
}

// The result is 6144 bitmap bytes followed by 768 attributes, one per cell. hue must not be
// negative, since it goes into the index of paper.
ByteVector loadingScreen(int hue) {
    ByteVector screen(6912, 0);
    // Diagonal stripes over the whole picture, left clear around the title row.
    for (int y = 0; y < 192; ++y) {
        const int row = y / 8;
        if (row >= kTitleRow - 1 && row <= kTitleRow + 1)
            continue;
        for (int x = 0; x < 32; ++x) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int px = x * 8 + bit;
                // px + y is the same along a diagonal, and one step in three is inked: stripes 6
                // pixels wide with gaps of 12. With hue 1 the sums 12 to 17 are set, as 12 / 6 + 1
                // = 3.
                if (((px + y) / 6 + hue) % 3 == 0)
                    bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
            }
            screen[pixelOffset(y, x)] = bits;
        }
    }
    // Bands in red, yellow, green and cyan (shifted by hue) on black ink; the
    // title row white on blue.
    static const std::uint8_t paper[] = {2, 6, 4, 5};
    for (int row = 0; row < 24; ++row) {
        std::uint8_t attribute;
        if (row >= kTitleRow - 1 && row <= kTitleRow + 1)
            attribute = 0x40 | (1 << 3) | 7;
        else
            attribute = static_cast<std::uint8_t>(0x40 | (paper[(row / 3 + hue) % 4] << 3));
        for (int col = 0; col < 32; ++col)
            screen[6144 + static_cast<std::size_t>(row * 32 + col)] = attribute;
    }
    return screen;
}

ByteVector titleProgram(const std::string& title, bool returnToBasic) {
    std::string text;
    // At most 30 characters, so the centring below cannot go under zero and the text stays within
    // one row of 32 cells. Bytes outside printable ASCII become ?, which also keeps out a 0 that
    // would end the printing early.
    for (char c : title.substr(0, 30))
        text += (c >= 32 && c < 127) ? c : '?';
    const std::uint16_t textAddress = static_cast<std::uint16_t>(kCodeStart + kTitleOffset);
    const std::uint16_t screenAddress =
        cellAddress(kTitleRow, static_cast<int>(32 - text.size()) / 2);
    ByteVector code;
    code.push_back(0x21); // ld hl,text
    put16(code, textAddress);
    code.push_back(0x11); // ld de,screen cell
    put16(code, screenAddress);
    // Prints a character per pass until the 0 byte. HL walks the text and DE the cells; both are
    // stacked because the inner loop moves them. Code times 8 plus 3C00h finds the glyph: A is 65,
    // so 520 further, at 3E08h. The jumps are relative, so adding or removing an instruction means
    // recounting 0x1A, 0xFA and 0xE2.
    const std::uint8_t routine[] = {
        0x7E,             // next: ld a,(hl)
        0xB7,             //       or a
        0x28, 0x1A,       //       jr z,done
        0xE5, 0xD5,       //       push hl / push de
        0x6F, 0x26, 0x00, //       ld l,a / ld h,0
        0x29, 0x29, 0x29, //       add hl,hl (x8)
        0x01, 0x00, 0x3C, //       ld bc,3C00h: the ROM font of character 0
        0x09,             //       add hl,bc
        0x06, 0x08,       //       ld b,8
        0x7E, 0x12,       // line: ld a,(hl) / ld (de),a
        0x23, 0x14,       //       inc hl / inc d (next pixel line of the cell)
        0x10, 0xFA,       //       djnz line
        0xD1, 0xE1,       //       pop de / pop hl
        0x23, 0x1C,       //       inc hl / inc e (next cell)
        0x18, 0xE2,       //       jr next
    };
    code.insert(code.end(), std::begin(routine), std::end(routine));
    // Both endings take two bytes, so the text address holds for either. The snapshot has no BASIC
    // caller to return to and therefore loops on the spot.
    if (returnToBasic) {
        code.push_back(0xC9); // done: ret
        code.push_back(0x00);
    } else {
        code.push_back(0x18); // done: jr done
        code.push_back(0xFE);
    }
    appendText(code, text);
    code.push_back(0x00);
    return code;
}

std::vector<ByteVector> gameTapeBlocks(const std::string& title, int hue) {
    const ByteVector loader = basicLoader();
    const ByteVector screen = loadingScreen(hue);
    const ByteVector code = titleProgram(title, true);
    std::vector<ByteVector> blocks;
    const auto size = [](const ByteVector& data) {
        return static_cast<std::uint16_t>(data.size());
    };
    blocks.push_back(tapeBlock(0x00, tapeHeader(0, title, size(loader), 10, size(loader))));
    blocks.push_back(tapeBlock(0xFF, loader));
    blocks.push_back(tapeBlock(0x00, tapeHeader(3, "screen", size(screen), 16384, 32768)));
    blocks.push_back(tapeBlock(0xFF, screen));
    blocks.push_back(tapeBlock(0x00, tapeHeader(3, "code", size(code), kCodeStart, 32768)));
    blocks.push_back(tapeBlock(0xFF, code));
    return blocks;
}

ByteVector tapImage(const std::vector<ByteVector>& blocks) {
    ByteVector image;
    for (const ByteVector& block : blocks) {
        // The length covers flag and checksum: a header block is 17 + 2 = 19 bytes, stored as 13
        // 00.
        put16(image, static_cast<std::uint16_t>(block.size()));
        append(image, block);
    }
    return image;
}

ByteVector tzxImage(const std::vector<ByteVector>& blocks, const std::string& description) {
    ByteVector image;
    appendText(image, "ZXTape!");
    image.push_back(0x1A);
    image.push_back(1); // version 1.20
    image.push_back(20);
    // Cut to 255 because the length field below is a single byte.
    const std::string text = description.substr(0, 255);
    image.push_back(0x30); // text description
    image.push_back(static_cast<std::uint8_t>(text.size()));
    appendText(image, text);
    for (const ByteVector& block : blocks) {
        image.push_back(0x10); // standard speed data
        put16(image, 1000);
        put16(image, static_cast<std::uint16_t>(block.size()));
        append(image, block);
    }
    return image;
}

ByteVector z80Snapshot(const std::string& title, int hue) {
    ByteVector header(30, 0);
    header[6] = kCodeStart & 0xFF; // PC (not 0: a version 1 file)
    header[7] = kCodeStart >> 8;
    header[8] = 0x00; // SP FF00h
    header[9] = 0xFF;
    header[10] = 0x3F;   // I
    header[12] = 1 << 1; // border blue, memory not compressed
    header[23] = 0x3A;   // IY 5C3Ah, as BASIC keeps it
    header[24] = 0x5C;
    header[27] = 0; // interrupts off
    header[28] = 0;
    header[29] = 1; // interrupt mode 1

    // RAM from 0x4000 to 0xFFFF, so an address minus 0x4000 is its index and the screen goes to
    // the very beginning.
    ByteVector memory(49152, 0);
    const ByteVector screen = loadingScreen(hue);
    std::copy(screen.begin(), screen.end(), memory.begin());
    const ByteVector code = titleProgram(title, false);
    std::copy(code.begin(), code.end(), memory.begin() + (kCodeStart - 0x4000));

    ByteVector image = header;
    append(image, memory);
    return image;
}

ByteVector inlayBitmap(int width, int height, int hue) {
    // BMP rows are filled up to a multiple of 4 bytes: width 3 needs 9 and gets 12, width 320 has
    // 960 and needs no padding.
    const int rowBytes = (width * 3 + 3) & ~3;
    const auto imageSize = static_cast<std::uint32_t>(rowBytes * height);
    ByteVector bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(bmp, 54 + imageSize);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, static_cast<std::uint32_t>(width));
    put32(bmp, static_cast<std::uint32_t>(height));
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, imageSize);
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    // Spectrum colours (bright): blue, red, magenta, green, cyan, yellow, white.
    static const std::uint8_t colours[][3] = {{0, 0, 255},    {255, 0, 0},   {255, 0, 255},
                                              {0, 255, 0},    {0, 255, 255}, {255, 255, 0},
                                              {255, 255, 255}};
    for (int y = height - 1; y >= 0; --y) { // bottom-up rows
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3] = {0, 0, 0};
            const bool frame = x < 6 || y < 6 || x >= width - 6 || y >= height - 6;
            if (!frame) {
                // The lower half gets diagonal bands 24 pixels wide, the upper half one colour at
                // a third of its strength, 255 becoming 85. In a picture 200 high, x 6 and y 100
                // with hue 1 give 4 + 1 = 5, yellow.
                const int band = ((x + y) / 24 + hue) % 7;
                const bool sky = y < height / 2;
                const auto& c = colours[sky ? hue % 7 : band];
                for (int i = 0; i < 3; ++i)
                    rgb[i] = sky ? static_cast<std::uint8_t>(c[i] / 3) : c[i];
            }
            bmp.push_back(rgb[2]);
            bmp.push_back(rgb[1]);
            bmp.push_back(rgb[0]);
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            bmp.push_back(0);
    }
    return bmp;
}

bool writeFileBytes(const std::string& path, const ByteVector& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes the
    // buffer, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}
