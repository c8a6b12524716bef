// The Spectrum palette: default colours, ULAplus bytes, attribute indices.
#include "spectrum/spectrumcolors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TDefaultColour {
    const char* name;
    int index;
    ColorRef colour;
};

class DefaultPalette : public ::testing::TestWithParam<TDefaultColour> {};

TEST_P(DefaultPalette, HoldsTheColourAtItsIndex) {
    PaletteEntries entries{};
    FillDefault(entries);
    EXPECT_EQ(entries[std::size_t(GetParam().index)], GetParam().colour);
    // Flashing entries repeat the steady ones.
    EXPECT_EQ(entries[std::size_t(GetParam().index) ^ 32u], GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, DefaultPalette,
    ::testing::Values(TDefaultColour{"BlackInk", 0, MakeColorRef(0, 0, 0)},
                      TDefaultColour{"BlueInk", 1, MakeColorRef(0, 0, 0xA0)},
                      TDefaultColour{"RedInk", 2, MakeColorRef(0xDC, 0, 0)},
                      TDefaultColour{"MagentaPaper", 8 + 3, MakeColorRef(0xE4, 0, 0xB4)},
                      TDefaultColour{"GreenPaper", 8 + 4, MakeColorRef(0, 0xD4, 0)},
                      TDefaultColour{"CyanInk", 5, MakeColorRef(0, 0xD4, 0xD4)},
                      TDefaultColour{"YellowInk", 6, MakeColorRef(0xD0, 0xD0, 0)},
                      TDefaultColour{"WhitePaper", 15, MakeColorRef(0xC8, 0xC8, 0xC8)},
                      TDefaultColour{"BrightBlueInk", 17, MakeColorRef(0, 0, 0xAC)},
                      TDefaultColour{"BrightRedPaper", 26, MakeColorRef(0xF0, 0, 0)},
                      TDefaultColour{"BrightMagentaInk", 19, MakeColorRef(0xFC, 0, 0xDC)},
                      TDefaultColour{"BrightGreenInk", 20, MakeColorRef(0, 0xF0, 0)},
                      TDefaultColour{"BrightCyanPaper", 29, MakeColorRef(0, 0xFC, 0xFC)},
                      TDefaultColour{"BrightYellowInk", 22, MakeColorRef(0xFC, 0xFC, 0)},
                      TDefaultColour{"BrightWhiteInk", 23, MakeColorRef(0xFC, 0xFC, 0xFC)},
                      TDefaultColour{"BrightBlackPaper", 24, MakeColorRef(0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultPalette, InkAndPaperHalvesAreTheSameColours) {
    PaletteEntries entries{};
    FillDefault(entries);
    for (int base : {0, 16, 32, 48}) {
        for (int colour = 0; colour < 8; ++colour)
            EXPECT_EQ(entries[std::size_t(base + colour)], entries[std::size_t(base + 8 + colour)])
                << base + colour;
    }
}

struct TUlaPlusCase {
    const char* name;
    std::uint8_t byte;
    int red, green, blue;
};

class UlaPlus : public ::testing::TestWithParam<TUlaPlusCase> {};

TEST_P(UlaPlus, SpreadsTheBitsOverTheChannels) {
    const ColorRef colour = ULAplusToColor(GetParam().byte);
    EXPECT_EQ(int(colour & 0xFF), GetParam().red);
    EXPECT_EQ(int((colour >> 8) & 0xFF), GetParam().green);
    EXPECT_EQ(int((colour >> 16) & 0xFF), GetParam().blue);
    EXPECT_EQ(colour >> 24, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bytes, UlaPlus,
                         ::testing::Values(TUlaPlusCase{"AllSet", 0xFF, 0xE0, 0xE0, 0xC0},
                                           TUlaPlusCase{"Nothing", 0x00, 0, 0, 0},
                                           TUlaPlusCase{"RedOnly", 0x1C, 0xE0, 0, 0},
                                           TUlaPlusCase{"GreenOnly", 0xE0, 0, 0xE0, 0},
                                           TUlaPlusCase{"BlueOnly", 0x03, 0, 0, 0xC0},
                                           TUlaPlusCase{"LowBitEach", 0x25, 0x20, 0x20, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRefToPixel, ExchangesRedAndBlueAndDropsTheTopByte) {
    EXPECT_EQ(ColorRefToPixel(0xFF123456u), 0x563412u);
    EXPECT_EQ(ColorRefToPixel(MakeColorRef(0xDC, 0, 0)), 0xDC0000u);
}

struct TAttributeCase {
    const char* name;
    std::uint8_t attribute;
    int ink, paper;
};

class Attributes : public ::testing::TestWithParam<TAttributeCase> {};

TEST_P(Attributes, GiveInkAndPaperIndices) {
    int ink = -1;
    int paper = -1;
    AttributeIndices(GetParam().attribute, ink, paper);
    EXPECT_EQ(ink, GetParam().ink);
    EXPECT_EQ(paper, GetParam().paper);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Attributes,
                         ::testing::Values(TAttributeCase{"FlashBrightWhiteOnBlack", 0xC7, 55, 56},
                                           TAttributeCase{"BlackOnWhite", 56, 0, 15},
                                           TAttributeCase{"BlackOnBrightWhite", 120, 16, 31},
                                           TAttributeCase{"FlashRedOnBlue", 0x8A, 34, 41},
                                           TAttributeCase{"Zero", 0, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColoursFromText, TakesOnlyTextsOfExactly64Bytes) {
    PaletteEntries entries{};
    FillDefault(entries);
    const PaletteEntries before = entries;
    EXPECT_FALSE(ColoursFromText(entries, std::string(63, '\xFF')));
    EXPECT_FALSE(ColoursFromText(entries, std::string(65, '\xFF')));
    EXPECT_EQ(entries, before);

    std::string text(64, '\0');
    text[0] = '\xFF';
    text[63] = '\x1C';
    EXPECT_TRUE(ColoursFromText(entries, text));
    EXPECT_EQ(entries[0], MakeColorRef(0xE0, 0xE0, 0xC0));
    EXPECT_EQ(entries[1], 0u);
    EXPECT_EQ(entries[63], MakeColorRef(0xE0, 0, 0));
}

TEST(ColourAt, IsBlackOutsideThePalette) {
    PaletteEntries entries{};
    FillDefault(entries);
    EXPECT_EQ(ColourAt(entries, 64), 0u);
    EXPECT_EQ(ColourAt(entries, -1), 0u);
    EXPECT_EQ(ColourAt(entries, 63), MakeColorRef(0xFC, 0xFC, 0xFC));
}

TEST(ULAColorPalette, ReportsChangesOnceOutsideAnUpdate) {
    TULAColorPalette palette;
    int changes = 0;
    palette.OnChange = [&] { ++changes; };
    palette.ResetToDefault();
    EXPECT_EQ(changes, 1);
    palette.BeginUpdate();
    palette.ResetToDefault();
    palette.SetEntries(palette.Entries());
    EXPECT_EQ(changes, 1);
    palette.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(palette[23], MakeColorRef(0xFC, 0xFC, 0xFC));
}

} // namespace
