#pragma once
// The character sets of dBase tables: the language driver byte of a table's
// header names a DOS or Windows code page, and texts read from the table are
// converted from it to UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

// The code page a dBase language driver byte stands for, or 0 when the byte is
// unknown. The byte 0 (no driver written, as dBase III did) stands for 437.
int dbaseCodePageOfDriver(std::uint8_t driver);

// Converts texts from one code page to UTF-8. Code page 437 is converted by a
// table of its own, every other one through iconv; a code page iconv does not
// know falls back to 437 (codePage() then says 437). Bytes that are not a
// character of the code page become U+FFFD. Not shared between threads.
class DbaseCodePage final {
public:
    explicit DbaseCodePage(int codePage = 437);
    ~DbaseCodePage();
    DbaseCodePage(const DbaseCodePage&) = delete;
    DbaseCodePage& operator=(const DbaseCodePage&) = delete;

    int codePage() const { return m_codePage; }
    std::string toUtf8(std::string_view bytes) const;

private:
    int m_codePage = 437;
    void* m_iconv = nullptr; // iconv_t, or null for the own table of 437
};
