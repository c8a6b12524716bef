// Bytes to QString and back: cell text typed in a window and bytes passed through unchanged.
#include "engine/textcodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCodecTest, CellBytesAreUtf8) {
    const QString typed = QStringLiteral("Manic Miner \u00A9 1983 \u20AC");
    const std::string bytes = cellBytes(typed);
    EXPECT_EQ(bytes, "Manic Miner \xC2\xA9 1983 \xE2\x82\xAC");
    EXPECT_TRUE(isValidUtf8(bytes));
    EXPECT_EQ(displayString(bytes), typed);
}

TEST(TextCodecTest, PassThroughKeepsEveryByte) {
    // Each byte b becomes the character U+0000 + b and back, zero byte included, so the length
    // stays 256.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const QString text = passThroughString(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text.at(b).unicode(), b);
    EXPECT_EQ(passThroughBytes(text), all);
}

TEST(TextCodecTest, PassThroughLeavesInvalidUtf8Alone) {
    // The literal is split because "c" would otherwise count as a hex digit of \xE9.
    const std::string name = "sp\xE9"
                             "cial\xFF.tap";
    EXPECT_EQ(passThroughBytes(passThroughString(name)), name);
    EXPECT_NE(utf8Bytes(utf8String(name)), name);
}

TEST(TextCodecTest, PassThroughBytesMarkWhatLatin1CannotHold) {
    // U+0100 is the first character beyond one byte, so it becomes a question mark.
    EXPECT_EQ(passThroughBytes(QStringLiteral("a\u0100b")), "a?b");
}

} // namespace
