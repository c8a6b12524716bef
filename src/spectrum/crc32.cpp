/*
 * Computes the reflected CRC-32 with the polynomial 0xEDB88320 from tables built at compile time,
 * and writes such a value as eight hexadecimal digits. TCrc32 carries its state from one Update to
 * the next, so data may come in pieces; Crc32 does the same for a single buffer.
 */
#include "spectrum/crc32.h"

#include <array>

namespace {

// Eight tables let the loop take eight bytes per step ("slicing by 8"): archive
// listings run every member's data through here.
using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr TCrcTables MakeTables() {
    TCrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][n] = c;
    }
    // Table t gives the effect of a byte with t more zero bytes behind it. Each entry is one byte
    // step on from the table before, and table 0 must be complete first because every step looks
    // it up.
    for (std::uint32_t n = 0; n < 256; ++n) {
        for (std::size_t t = 1; t < tables.size(); ++t) {
            const std::uint32_t previous = tables[t - 1][n];
            tables[t][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr TCrcTables kTables = MakeTables();

// Putting the bytes together by shifts gives the same number on any byte order and needs no
// alignment of p.
std::uint32_t ReadLittleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

void TCrc32::Update(const void* data, std::size_t length) {
    if (data == nullptr) {
        return;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = m_state;
    while (length >= 8) {
        // The state is 32 bits wide, so it meets only the first four bytes. The first byte has
        // seven behind it in this step and takes table 7; the last has none and takes table 0.
        const std::uint32_t low = ReadLittleEndian32(p) ^ c;
        const std::uint32_t high = ReadLittleEndian32(p + 4);
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
            kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
            kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
            kTables[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) {
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    }
    m_state = c;
}

std::uint32_t Crc32(const void* data, std::int64_t length) {
    // A negative length has to stop here, as the cast to std::size_t would make a huge count of
    // it.
    if (data == nullptr || length <= 0) {
        return 0;
    }
    TCrc32 crc;
    crc.Update(data, static_cast<std::size_t>(length));
    return crc.Value();
}

std::string Crc32Hex(std::uint32_t crc) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    // Filled from the right, lowest four bits first, so leading zeros stay: 0x1A gives "0000001A".
    for (int i = 7; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[crc & 0xF];
        crc >>= 4;
    }
    return text;
}
