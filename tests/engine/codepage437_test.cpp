// Code page 437 to UTF-8: ASCII stays, the upper half maps to its characters.
#include "engine/codepage437.h"

#include <gtest/gtest.h>

TEST(CodePage437, AsciiStaysAndTheUpperHalfBecomesItsCharacters) {
    EXPECT_EQ(fromCodePage437("JETPAC.TAP"), "JETPAC.TAP");
    EXPECT_EQ(fromCodePage437(std::string_view("\x00\x7f", 2)), std::string("\x00\x7f", 2));
    // Two-byte and three-byte forms, first and last entries of the table.
    EXPECT_EQ(fromCodePage437("\x80"), "\u00c7");             // Ç
    EXPECT_EQ(fromCodePage437("M\x81nchen"), "M\u00fcnchen"); // ü
    EXPECT_EQ(fromCodePage437("\xe1"), "\u00df");             // ß
    EXPECT_EQ(fromCodePage437("\xb0\xdb"), "\u2591\u2588");   // ░█
    EXPECT_EQ(fromCodePage437("\x9e"), "\u20a7");             // ₧
    EXPECT_EQ(fromCodePage437("\xff"), "\u00a0");             // no-break space
}
