/*
 * Maps a table's language driver byte to a code page number and decodes table texts with that
 * page. The constructor opens one iconv handle, which every toUtf8() call reuses and the
 * destructor closes; a null handle selects the built-in conversion for 437. Because the handle
 * carries conversion state, toUtf8() resets it before each text, although the method is const.
 */
#include "dbasecodepage.h"

#include "engine/codepage437.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

int dbaseCodePageOfDriver(std::uint8_t driver) {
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
    // 0 lets the caller tell an unknown byte from a real page; readHeader() in the table reader
    // then uses 437.
    default:
        return 0;
    }
}

DbaseCodePage::DbaseCodePage(int codePage) {
    if (codePage == 437 || codePage <= 0)
        return;
    const std::string name = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
    // iconv_open() takes the target first and the source second, so 1252 opens a conversion from
    // "CP1252" to "UTF-8".
    iconv_t handle = ::iconv_open("UTF-8", name.c_str());
    // Failure is reported as -1, not null. Returning before the assignments keeps 437 and the null
    // handle together, so codePage() matches what toUtf8() really does.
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
    if (!m_iconv)
        return fromCodePage437(bytes);
    // The reset below drops any shift state left over from the previous text.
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
        // Success means the input is used up and the loop ends. E2BIG only means the 256 bytes are
        // full: they were just appended, and the next round starts with an empty buffer.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut at the end): one byte becomes U+FFFD.
        text += kReplacement;
        // Skipping exactly one byte guarantees progress and lets decoding resume at the next one.
        ++in;
        --inLeft;
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input flushes whatever the converter still holds back.
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    ::iconv(handle, nullptr, nullptr, &out, &outLeft);
    text.append(buffer, static_cast<std::size_t>(out - buffer));
    return text;
}
