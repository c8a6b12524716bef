// The Spectrum palette: default colours, ULAplus bytes, attribute indices.
#include "spectrum/spectrumcolors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DefaultColour {
    const char* name;
    // Within the steady half an index is the colour 0 to 7, plus 8 for paper, plus 16 for bright:
    // bright red paper is 2 + 8 + 16 = 26. The cases stay below 32, so that the XOR in the test
    // leads to the flashing twin.
    int index;
    ColorRef colour;
};

class DefaultPalette : public ::testing::TestWithParam<DefaultColour> {};

TEST_P(DefaultPalette, HoldsTheColourAtItsIndex) {
    PaletteEntries entries{};
    FillDefault(entries);
    EXPECT_EQ(entries[std::size_t(GetParam().index)], GetParam().colour);
    // Flashing entries repeat the steady ones.
    EXPECT_EQ(entries[std::size_t(GetParam().index) ^ 32u], GetParam().colour);
}

// Each name becomes part of a test name, so it must be unique in the list and hold just letters,
// digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Colours, DefaultPalette,
    ::testing::Values(DefaultColour{"BlackInk", 0, makeColorRef(0, 0, 0)},
                      DefaultColour{"BlueInk", 1, makeColorRef(0, 0, 0xA0)},
                      DefaultColour{"RedInk", 2, makeColorRef(0xDC, 0, 0)},
                      DefaultColour{"MagentaPaper", 8 + 3, makeColorRef(0xE4, 0, 0xB4)},
                      DefaultColour{"GreenPaper", 8 + 4, makeColorRef(0, 0xD4, 0)},
                      DefaultColour{"CyanInk", 5, makeColorRef(0, 0xD4, 0xD4)},
                      DefaultColour{"YellowInk", 6, makeColorRef(0xD0, 0xD0, 0)},
                      DefaultColour{"WhitePaper", 15, makeColorRef(0xC8, 0xC8, 0xC8)},
                      DefaultColour{"BrightBlueInk", 17, makeColorRef(0, 0, 0xAC)},
                      DefaultColour{"BrightRedPaper", 26, makeColorRef(0xF0, 0, 0)},
                      DefaultColour{"BrightMagentaInk", 19, makeColorRef(0xFC, 0, 0xDC)},
                      DefaultColour{"BrightGreenInk", 20, makeColorRef(0, 0xF0, 0)},
                      DefaultColour{"BrightCyanPaper", 29, makeColorRef(0, 0xFC, 0xFC)},
                      DefaultColour{"BrightYellowInk", 22, makeColorRef(0xFC, 0xFC, 0)},
                      DefaultColour{"BrightWhiteInk", 23, makeColorRef(0xFC, 0xFC, 0xFC)},
                      DefaultColour{"BrightBlackPaper", 24, makeColorRef(0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST does not use the parameterised fixture of the same name; it is listed under
// DefaultPalette, the cases above under Colours/DefaultPalette.
TEST(DefaultPalette, InkAndPaperHalvesAreTheSameColours) {
    PaletteEntries entries{};
    FillDefault(entries);
    // The bases are steady, bright, flashing and flashing bright. The last comparison is 48 + 7 =
    // 55 against 63, the end of the 64 entries.
    for (int base : {0, 16, 32, 48}) {
        for (int colour = 0; colour < 8; ++colour)
            EXPECT_EQ(entries[std::size_t(base + colour)], entries[std::size_t(base + 8 + colour)])
                << base + colour;
    }
}

struct UlaPlusCase {
    const char* name;
    std::uint8_t byte;
    int red, green, blue;
};

class UlaPlus : public ::testing::TestWithParam<UlaPlusCase> {};

// The byte is laid out as GGGRRRBB. 0x25 is 001 001 01: green 1 and red 1 give 0x20 each, blue 1
// gives 0x40. With the bits all set, green and red reach 7 * 0x20 = 0xE0 and blue 3 * 0x40 = 0xC0.
TEST_P(UlaPlus, SpreadsTheBitsOverTheChannels) {
    const ColorRef colour = ULAplusToColor(GetParam().byte);
    // A ColorRef keeps red in the lowest byte, then green, then blue; the top byte has to stay
    // zero.
    EXPECT_EQ(int(colour & 0xFF), GetParam().red);
    EXPECT_EQ(int((colour >> 8) & 0xFF), GetParam().green);
    EXPECT_EQ(int((colour >> 16) & 0xFF), GetParam().blue);
    EXPECT_EQ(colour >> 24, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bytes, UlaPlus,
                         ::testing::Values(UlaPlusCase{"AllSet", 0xFF, 0xE0, 0xE0, 0xC0},
                                           UlaPlusCase{"Nothing", 0x00, 0, 0, 0},
                                           UlaPlusCase{"RedOnly", 0x1C, 0xE0, 0, 0},
                                           UlaPlusCase{"GreenOnly", 0xE0, 0, 0xE0, 0},
                                           UlaPlusCase{"BlueOnly", 0x03, 0, 0, 0xC0},
                                           UlaPlusCase{"LowBitEach", 0x25, 0x20, 0x20, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

// 0xFF123456 has red 0x56, green 0x34 and blue 0x12. The pixel has red as its high colour byte,
// hence 0x563412.
TEST(ColorRefToPixel, ExchangesRedAndBlueAndDropsTheTopByte) {
    EXPECT_EQ(ColorRefToPixel(0xFF123456u), 0x563412u);
    EXPECT_EQ(ColorRefToPixel(makeColorRef(0xDC, 0, 0)), 0xDC0000u);
}

struct AttributeCase {
    const char* name;
    std::uint8_t attribute;
    int ink, paper;
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, GiveInkAndPaperIndices) {
    // Both start at -1, which no case expects, so an index left unwritten fails the comparison.
    int ink = -1;
    int paper = -1;
    AttributeIndices(GetParam().attribute, ink, paper);
    EXPECT_EQ(ink, GetParam().ink);
    EXPECT_EQ(paper, GetParam().paper);
}

// Flash adds 32 and bright 16 to both indices, paper a further 8. 0x8A is flash, paper 1 and ink
// 2: ink 32 + 2 = 34, paper 32 + 8 + 1 = 41.
INSTANTIATE_TEST_SUITE_P(Bytes, Attributes,
                         ::testing::Values(AttributeCase{"FlashBrightWhiteOnBlack", 0xC7, 55, 56},
                                           AttributeCase{"BlackOnWhite", 56, 0, 15},
                                           AttributeCase{"BlackOnBrightWhite", 120, 16, 31},
                                           AttributeCase{"FlashRedOnBlue", 0x8A, 34, 41},
                                           AttributeCase{"Zero", 0, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColoursFromText, TakesOnlyTextsOfExactly64Bytes) {
    PaletteEntries entries{};
    FillDefault(entries);
    const PaletteEntries before = entries;
    // 0xFF bytes stand for a colour the default palette lacks, so entries filled before the length
    // is checked would show in the comparison with the copy.
    EXPECT_FALSE(ColoursFromText(entries, std::string(63, '\xFF')));
    EXPECT_FALSE(ColoursFromText(entries, std::string(65, '\xFF')));
    EXPECT_EQ(entries, before);

    // Zero bytes count as data, not as an end of text: entry 1 goes from its default blue to
    // black.
    std::string text(64, '\0');
    text[0] = '\xFF';
    text[63] = '\x1C';
    EXPECT_TRUE(ColoursFromText(entries, text));
    EXPECT_EQ(entries[0], makeColorRef(0xE0, 0xE0, 0xC0));
    EXPECT_EQ(entries[1], 0u);
    EXPECT_EQ(entries[63], makeColorRef(0xE0, 0, 0));
}

TEST(ColourAt, IsBlackOutsideThePalette) {
    PaletteEntries entries{};
    FillDefault(entries);
    EXPECT_EQ(ColourAt(entries, 64), 0u);
    EXPECT_EQ(ColourAt(entries, -1), 0u);
    // The last valid index is 32 + 16 + 8 + 7 = 63, flashing bright white paper.
    EXPECT_EQ(ColourAt(entries, 63), makeColorRef(0xFC, 0xFC, 0xFC));
}

TEST(ULAColorPalette, ReportsChangesOnceOutsideAnUpdate) {
    TULAColorPalette palette;
    int changes = 0;
    palette.OnChange = [&] { ++changes; };
    palette.ResetToDefault();
    EXPECT_EQ(changes, 1);
    // The two calls inside the update are held back: the count stays at 1 until endUpdate reports
    // them as a single change, making 2.
    palette.beginUpdate();
    palette.ResetToDefault();
    palette.setEntries(palette.entries());
    EXPECT_EQ(changes, 1);
    palette.endUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(palette[23], makeColorRef(0xFC, 0xFC, 0xFC));
}

} // namespace
