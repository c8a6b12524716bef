#include "engine/crc32.h"

#include <zlib.h>

#include <algorithm>

// zlib's crc32 keeps the complemented value between calls; this class keeps the
// raw register (starting at all ones) and complements once in value().

void Crc32Accumulator::update(const void* data, std::size_t length) {
    if (data == nullptr) {
        return;
    }
    const auto* p = static_cast<const Bytef*>(data);
    uLong crc = ~m_state;
    while (length > 0) {
        // zlib takes lengths as unsigned int.
        const auto piece = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
        crc = ::crc32(crc, p, piece);
        p += piece;
        length -= piece;
    }
    m_state = ~static_cast<std::uint32_t>(crc);
}

std::uint32_t Crc32(const void* data, std::int64_t length) {
    if (data == nullptr || length <= 0) {
        return 0;
    }
    Crc32Accumulator crc;
    crc.update(data, static_cast<std::size_t>(length));
    return crc.value();
}

std::string crc32Hex(std::uint32_t crc) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[crc & 0xF];
        crc >>= 4;
    }
    return text;
}
