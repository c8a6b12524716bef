/*
 * Decides whether bytes are UTF-8 and turns other bytes into UTF-8 by reading them as
 * Windows-1252. The choice is made for a whole text at once: a single invalid byte makes toUtf8()
 * read all of it as Windows-1252, including any well-formed sequences in it.
 */
#include "engine/utf8text.h"

namespace {

// Windows-1252 code points for 0x80..0x9F; the rest of the page equals Latin-1.
// Bytes that the code page leaves undefined map to the C1 control of that value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, its own payload bits and the smallest code that
        // needs this length. E2 82 AC starts with code 2, becomes 0x82 and then 0x20AC, which is
        // above the minimum 0x800.
        int length;
        char32_t minimum;
        char32_t code;
        if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = c & 0x07;
        } else {
            // A continuation byte without a lead byte (0x80 to 0xBF) and bytes from 0xF8 up end
            // here.
            return false;
        }
        // A sequence cut off by the end of the text is invalid; the check also keeps the loop
        // below inside the view.
        if (i + static_cast<std::size_t>(length) > n)
            return false;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Rejects overlong forms (C0 80 gives 0, below 0x80), codes past the Unicode range and
        // UTF-16 surrogates.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

char32_t windows1252Character(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

std::string toUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes))
        return std::string(bytes);
    // Every Windows-1252 character lies below U+10000: two or three bytes.
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        const char32_t c = windows1252Character(static_cast<unsigned char>(b));
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            // 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
