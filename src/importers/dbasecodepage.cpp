#include "dbasecodepage.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

// The upper half of code page 437, the character set of DOS in the USA and of
// every dBase table that names no other.
constexpr std::array<char16_t, 128> kUpper437 = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, // 80
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5, // 88
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, // 90
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, // 98
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba, // a0
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, // a8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // b0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, // b8
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, // c0
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567, // c8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, // d0
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580, // d8
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4, // e0
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, // e8
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248, // f0
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0, // f8
};

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

int DbaseCodePageOfDriver(std::uint8_t driver) {
    switch (driver) {
    case 0x00: // none written
    case 0x01: // DOS USA
    case 0x09: // Dutch
    case 0x0B: // Finnish
    case 0x0D: // French
    case 0x0F: // German
    case 0x11: // Italian
    case 0x15: // Swedish
    case 0x18: // Spanish
    case 0x19: // English (Great Britain)
    case 0x1B: // English (US)
        return 437;
    case 0x02: // DOS Multilingual
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
        return 850;
    case 0x1F: // Czech
    case 0x22: // Hungarian
    case 0x23: // Polish
    case 0x40: // Romanian
    case 0x64: // Eastern European
    case 0x87: // Slovenian
        return 852;
    case 0x26: // Russian
    case 0x65:
        return 866;
    case 0x08:
    case 0x17:
    case 0x66: // Danish, Norwegian, Nordic
        return 865;
    case 0x24: // Portuguese
        return 860;
    case 0x67: // Icelandic
        return 861;
    case 0x1C:
    case 0x6C: // French Canadian
        return 863;
    case 0x6A:
    case 0x86: // Greek
        return 737;
    case 0x6B:
    case 0x88: // Turkish
        return 857;
    case 0x03: // Windows ANSI
    case 0x57: // the current ANSI page, taken as Western European
    case 0x58: // Western European
    case 0x59: // Spanish
        return 1252;
    case 0xC8:
        return 1250;
    case 0xC9:
        return 1251;
    case 0xCA:
        return 1254;
    case 0xCB:
        return 1253;
    case 0xCC:
        return 1257;
    case 0x7D:
        return 1255;
    case 0x7E:
        return 1256;
    case 0x50:
    case 0x7C:
        return 874;
    case 0x13:
    case 0x7B:
        return 932;
    case 0x4D:
    case 0x7A:
        return 936;
    case 0x4E:
    case 0x79:
        return 949;
    case 0x4F:
    case 0x78:
        return 950;
    case 0xF0:
        return 65001; // UTF-8
    default:
        return 0;
    }
}

DbaseCodePage::DbaseCodePage(int codePage) {
    if (codePage == 437 || codePage <= 0)
        return;
    const std::string name = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
    iconv_t handle = ::iconv_open("UTF-8", name.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        return;
    m_codePage = codePage;
    m_iconv = handle;
}

DbaseCodePage::~DbaseCodePage() {
    if (m_iconv)
        ::iconv_close(static_cast<iconv_t>(m_iconv));
}

std::string DbaseCodePage::toUtf8(std::string_view bytes) const {
    std::string text;
    text.reserve(bytes.size() * 2);
    if (!m_iconv) {
        for (const char b : bytes) {
            const auto c = static_cast<unsigned char>(b);
            AppendUtf8(text, c < 0x80 ? char32_t(c) : char32_t(kUpper437[c - 0x80]));
        }
        return text;
    }
    const auto handle = static_cast<iconv_t>(m_iconv);
    ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = ::iconv(handle, &in, &inLeft, &out, &outLeft);
        text.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut at the end): one byte becomes U+FFFD.
        text += kReplacement;
        ++in;
        --inLeft;
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    ::iconv(handle, nullptr, nullptr, &out, &outLeft);
    text.append(buffer, static_cast<std::size_t>(out - buffer));
    return text;
}
