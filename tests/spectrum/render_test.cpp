// Drawing screens and character cells, and the reduction filter.
#include "spectrum/zxdisplay.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

// Packs an opaque pixel as 0xAARRGGBB, so rgbPixel(0xC8, 0xC8, 0xC8) is 0xFFC8C8C8. Components
// must lie in 0 to 255: nothing masks them, and a larger one would spill into the channel above.
constexpr std::uint32_t rgbPixel(int red, int green, int blue) {
    return 0xFF000000u | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) |
           std::uint32_t(blue);
}
constexpr std::uint32_t kWhite = rgbPixel(0xC8, 0xC8, 0xC8);
constexpr std::uint32_t kBrightWhite = rgbPixel(0xFC, 0xFC, 0xFC);
constexpr std::uint32_t kBlack = rgbPixel(0, 0, 0);

// The screen's colour for pixel (x, y), found the way the hardware addresses
// video memory (the bits of y shuffled into the address), not by character rows.
std::uint32_t hardwarePixel(const std::string& screen, int x, int y, bool flashPhase) {
    // Bits 6-7 of y go to address bits 11-12, bits 0-2 to 8-10 and bits 3-5 to 5-7, with the byte
    // column below. So y = 1 starts at 256, y = 8 at 32 and y = 64 at 2048, while (255, 191) gives
    // 6143, the last byte before the attributes.
    const int address = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | (x >> 3);
    const auto attribute =
        static_cast<std::uint8_t>(screen[std::size_t(6144 + (y / 8) * 32 + x / 8)]);
    // The top bit of a byte is its leftmost pixel, hence the mask moves right as x grows.
    bool ink = (static_cast<std::uint8_t>(screen[std::size_t(address)]) & (0x80 >> (x & 7))) != 0;
    // Only cells with attribute bit 7 take part in the flash phase; the others look the same in
    // both phases.
    if (flashPhase && (attribute & 0x80) != 0)
        ink = !ink;
    // The expected colours are spelled out here rather than taken from FillDefault, so a wrong
    // entry in the drawing code's palette shows up as a mismatch.
    static constexpr int normal[8][3] = {{0, 0, 0},       {0, 0, 0xA0},      {0xDC, 0, 0},
                                         {0xE4, 0, 0xB4}, {0, 0xD4, 0},      {0, 0xD4, 0xD4},
                                         {0xD0, 0xD0, 0}, {0xC8, 0xC8, 0xC8}};
    static constexpr int bright[8][3] = {{0, 0, 0},       {0, 0, 0xAC},      {0xF0, 0, 0},
                                         {0xFC, 0, 0xDC}, {0, 0xF0, 0},      {0, 0xFC, 0xFC},
                                         {0xFC, 0xFC, 0}, {0xFC, 0xFC, 0xFC}};
    // Ink is in bits 0-2 and paper in bits 3-5, while bit 6 selects the bright table for both.
    // Attribute 56 (0x38) therefore means ink 0 on paper 7, black on kWhite.
    const int colour = ink ? attribute & 7 : (attribute >> 3) & 7;
    const auto& rgb = (attribute & 0x40) != 0 ? bright[colour] : normal[colour];
    return rgbPixel(rgb[0], rgb[1], rgb[2]);
}

// Gives the paths sorted by name, so files.front() is the same screen on each run with the same
// folder. A missing or empty folder gives an empty list, which callers answer by skipping or by
// using flashingScreen. SHELVIO_REALDATA must be a string literal, as it is joined to the path at
// compile time.
std::vector<QString> realScreens() {
    const QDir folder(QStringLiteral(SHELVIO_REALDATA "/files/scr"));
    std::vector<QString> files;
    for (const QString& name : folder.entryList({QStringLiteral("*.scr")}, QDir::Files, QDir::Name))
        files.push_back(folder.filePath(name));
    return files;
}

// A file that cannot be opened gives an empty string, just like an empty file; the size check in
// the RealScreens test turns that into a failure.
std::string readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// A screen with a flashing cell at (row 0, column 0) showing ink in its top-left pixel.
std::string flashingScreen(std::uint8_t attribute) {
    // Zero pixel bytes make the whole screen paper, and attribute 56 gives each cell steady black
    // on white. Only cell (0, 0) then differs. It flashes only if bit 7 of the argument is set:
    // 0xE2 does, 0x45 and 0x38 do not.
    std::string screen(kScreenDataSize, '\0');
    std::fill(screen.begin() + kScreenPixelBytes, screen.end(), char(56));
    screen[0] = char(0x80);
    screen[6144] = char(attribute);
    return screen;
}

TEST(RealScreens, RenderAsTheHardwareAddressesThem) {
    const std::vector<QString> files = realScreens();
    if (files.empty())
        GTEST_SKIP() << "no real screens here";
    for (const QString& file : files) {
        const std::string screen = readAll(file);
        // This has to stop the test before the pixel loops, because hardwarePixel indexes the
        // string up to byte 6911 without checking its length.
        ASSERT_EQ(screen.size(), std::size_t(kScreenDataSize)) << file.toStdString();
        for (const bool flash : {false, true}) {
            const PixelBuffer picture = renderScreenPicture(screen, 100, false, true, flash);
            ASSERT_EQ(picture.Width, 256);
            ASSERT_EQ(picture.Height, 192);
            // Differences are counted and reported once per picture; a check on each pixel could
            // print up to 49152 failures for one screen.
            int mismatches = 0;
            for (int y = 0; y < 192; ++y) {
                for (int x = 0; x < 256; ++x)
                    mismatches += picture.at(x, y) != hardwarePixel(screen, x, y, flash);
            }
            EXPECT_EQ(mismatches, 0) << file.toStdString() << " flash " << flash;
        }
    }
}

TEST(RenderCell, FlashPhaseExchangesInkAndPaperOfFlashingCells) {
    PaletteEntries palette{};
    FillDefault(palette);
    // Only the leftmost pixel of the top line is ink, so in each cell x = 0 shows the ink colour
    // and x = 1 the paper colour.
    const std::uint8_t pixels[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    PixelBuffer target(16, 8);
    // 0xC7 is flash (0x80) and bright (0x40) with paper 0 and ink 7. The two calls differ in
    // column and phase only, so the steady cell fills x 0-7 and the exchanged one x 8-15 of the
    // same target.
    RenderCell(pixels, 0xC7, 0, 0, 1, palette, false, target);
    RenderCell(pixels, 0xC7, 1, 0, 1, palette, true, target);
    // Steady: bright white ink (index 55) on black paper (index 56).
    EXPECT_EQ(target.at(0, 0), kBrightWhite);
    EXPECT_EQ(target.at(1, 0), kBlack);
    // Flash phase: black ink on bright white paper.
    EXPECT_EQ(target.at(8, 0), kBlack);
    EXPECT_EQ(target.at(9, 0), kBrightWhite);
    // A steady cell ignores the phase.
    RenderCell(pixels, 0x47, 1, 0, 1, palette, true, target);
    // 0x47 is 0xC7 without the flash bit. It is drawn over the exchanged cell with the phase still
    // on, so this pixel must go from black back to bright white.
    EXPECT_EQ(target.at(8, 0), kBrightWhite);
}

TEST(RenderCell, ScalesEachPixelToASquare) {
    PaletteEntries palette{};
    FillDefault(palette);
    // Ink sits in two opposite corners, the first pixel of the first line and the last pixel of
    // the last line, which pins both ends of the scaled cell.
    const std::uint8_t pixels[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
    PixelBuffer target(48, 48);
    // At scale 3 a cell is 24 pixels wide, so cell (1, 1) covers 24 to 47 both ways and ends
    // exactly at the buffer's edge. Its first pixel fills 24-26 and its last 45-47, which is why
    // 27 and 44 are checked as paper.
    RenderCell(pixels, 56, 1, 1, 3, palette, false, target);
    for (int y = 24; y < 27; ++y) {
        for (int x = 24; x < 27; ++x)
            EXPECT_EQ(target.at(x, y), kBlack);
    }
    EXPECT_EQ(target.at(27, 24), kWhite);
    EXPECT_EQ(target.at(47, 47), kBlack); // the last pixel of the last line
    EXPECT_EQ(target.at(44, 47), kWhite);
    EXPECT_EQ(target.at(23, 23), kBlack); // untouched fill outside the cell
}

// The expected sizes are cut down, not rounded: 30% of 256 x 192 is 76.8 x 57.6 and gives 76 x 57,
// and 90% is 230.4 x 172.8 and gives 230 x 172.
struct ZoomCase {
    const char* name;
    int zoom;
    int width, height;
};

class ScreenZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ScreenZoom, PaintBoxHasTheZoomedSize) {
    std::string screen = flashingScreen(0x38);
    const PixelBuffer picture = renderScreenPicture(screen, GetParam().zoom, false, true, false);
    EXPECT_EQ(picture.Width, GetParam().width);
    EXPECT_EQ(picture.Height, GetParam().height);
}

// The lambda makes the case name part of the test name, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Zooms, ScreenZoom,
    ::testing::Values(ZoomCase{"Zoom30", 30, 76, 57}, ZoomCase{"Zoom90", 90, 230, 172},
                      ZoomCase{"Zoom100", 100, 256, 192}, ZoomCase{"Zoom150", 150, 384, 288},
                      ZoomCase{"Zoom200", 200, 512, 384}, ZoomCase{"Zoom800", 800, 2048, 1536}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain TEST may share the fixture's name, because the parameterized tests are registered under
// the prefixed suite Zooms/ScreenZoom. At 200% each source pixel becomes a 2 x 2 block, so target
// (5, 3) must equal source (2, 1).
TEST(ScreenZoom, MultiplesOf100DrawCellsAtScaleAndCopyOneToOne) {
    const std::vector<QString> files = realScreens();
    std::string screen = files.empty() ? flashingScreen(0x45) : readAll(files.front());
    const PixelBuffer normal = renderScreenPicture(screen, 100, false, true, false);
    const PixelBuffer doubled = renderScreenPicture(screen, 200, false, true, false);
    ASSERT_EQ(doubled.Width, 512);
    for (int y = 0; y < 384; ++y) {
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(doubled.at(x, y), normal.at(x / 2, y / 2)) << x << "," << y;
    }
}

// Compares with stretchCopy and Downscale called directly on the 100% picture. This fixes which
// method each zoom selects and that it starts from the unzoomed picture; the arithmetic of
// Downscale is covered by its own tests below.
TEST(ScreenZoom, BetweenMultiplesStretchesAndBelow100Downscales) {
    const std::vector<QString> files = realScreens();
    std::string screen = files.empty() ? flashingScreen(0x45) : readAll(files.front());
    const PixelBuffer normal = renderScreenPicture(screen, 100, false, true, false);

    PixelBuffer stretched(384, 288);
    stretchCopy(normal, stretched);
    EXPECT_EQ(renderScreenPicture(screen, 150, false, true, false), stretched);

    PixelBuffer reduced(76, 57);
    Downscale(normal, reduced);
    EXPECT_EQ(renderScreenPicture(screen, 30, false, true, false), reduced);
}

TEST(ScreenRenderer, GridAndColoursOffReplaceTheAttributes) {
    const std::string screen = flashingScreen(0xE2); // flashing bright red on green
    ScreenRenderer renderer;
    renderer.SetScreenData(screen);
    EXPECT_TRUE(renderer.hasFlashingCells());
    EXPECT_EQ(renderer.bitmap().at(1, 0), rgbPixel(0, 0xF0, 0));

    // The grid replaces attributes but keeps the pixel bits, so the ink at (0, 0) survives. A cell
    // is even or odd by column plus row: (8, 0) is cell (1, 0) and odd, while (8, 8) is cell (1,
    // 1) and even again.
    renderer.setGrid(true);
    EXPECT_FALSE(renderer.rebuild()) << "the grid has no flashing cells";
    EXPECT_EQ(renderer.bitmap().at(0, 0), kBlack);       // ink of cell (0, 0)
    EXPECT_EQ(renderer.bitmap().at(1, 0), kWhite);       // attribute 56 on even cells
    EXPECT_EQ(renderer.bitmap().at(8, 0), kBrightWhite); // attribute 120 on odd cells
    EXPECT_EQ(renderer.bitmap().at(8, 8), kWhite);

    // The grid goes off first so that the colour switch is tested alone. Each cell then uses
    // attribute 56, and (8, 0), bright white under the grid, must turn plain white.
    renderer.setGrid(false);
    renderer.setColours(false);
    EXPECT_FALSE(renderer.rebuild());
    EXPECT_EQ(renderer.bitmap().at(0, 0), kBlack);
    EXPECT_EQ(renderer.bitmap().at(8, 0), kWhite);
    EXPECT_EQ(renderer.bitmap().at(1, 0), kWhite);
}

TEST(ScreenRenderer, BlankScreenIsBlackOnWhite) {
    ScreenRenderer renderer;
    renderer.ShowBlankScreen();
    EXPECT_EQ(renderer.screenData()[6144], 56);
    EXPECT_EQ(renderer.screenData()[0], 0);
    EXPECT_FALSE(renderer.hasFlashingCells());
    // All pixel bytes are zero, so no ink shows and the entire bitmap is the paper of attribute
    // 56.
    for (const std::uint32_t pixel : renderer.bitmap().Pixels)
        ASSERT_EQ(pixel, kWhite);
}

TEST(ScreenRenderer, StretchOnDownscalesIntoSmallerBoxesAndStretchesOtherwise) {
    const std::vector<QString> files = realScreens();
    std::string screen = files.empty() ? flashingScreen(0x45) : readAll(files.front());
    ScreenRenderer renderer;
    renderer.SetScreenData(screen);
    // A new renderer must have stretching on without being told; both compose calls below rely on
    // it.
    ASSERT_TRUE(renderer.stretch());
    PixelBuffer scratch;
    // 200 x 150 is smaller than 256 x 192 both ways, so the reduction filter applies. In the 300 x
    // 100 box one larger side is enough to choose stretching.
    PixelBuffer expected(200, 150);
    Downscale(renderer.bitmap(), expected);
    EXPECT_EQ(renderer.compose(200, 150, scratch), expected);
    // Wider than the bitmap but lower: stretched, not reduced.
    PixelBuffer wide(300, 100);
    stretchCopy(renderer.bitmap(), wide);
    EXPECT_EQ(renderer.compose(300, 100, scratch), wide);
}

// ---- Downscale -----------------------------------------------------------------

struct BoxCase {
    const char* name;
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
};

class WhiteBoxes : public ::testing::TestWithParam<BoxCase> {};

// The averaging factor is 65525 divided by the box's pixel count, slightly under 65536, so white
// loses one level: for 2 x 2 boxes 4 x 255 x 16381 >> 16 = 254. Sharpening leaves an even area
// alone, as (12 x 254 - 4 x 254) / 8 is 254 again.
TEST_P(WhiteBoxes, AverageTo254) {
    const BoxCase& c = GetParam();
    const PixelBuffer source(c.sourceWidth, c.sourceHeight, 0xFFFFFFFFu);
    PixelBuffer target(c.targetWidth, c.targetHeight);
    Downscale(source, target);
    for (const std::uint32_t pixel : target.Pixels)
        ASSERT_EQ(pixel, rgbPixel(254, 254, 254));
}

// The 4 x 2 to 4 x 1 case keeps its width and must still be averaged: an equal side does not cause
// the fallback to stretching, which would leave 255.
INSTANTIATE_TEST_SUITE_P(Sizes, WhiteBoxes,
                         ::testing::Values(BoxCase{"OnePixelHighBoxes", 4, 2, 4, 1},
                                           BoxCase{"TwoByTwo", 4, 4, 2, 2},
                                           BoxCase{"ThreeByThree", 9, 9, 3, 3},
                                           BoxCase{"ScreenAt30", 256, 192, 76, 57},
                                           BoxCase{"ScreenAt90", 256, 192, 230, 172}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Downscale, BoxEdgesRoundHalvesToEven) {
    // 5 columns into 2: the edge 2.5 rounds to 2, so the boxes are 2 and 3 wide.
    PixelBuffer source(5, 2, kBlack);
    // Columns 2 to 4 are white, right from the expected edge. Rounding 2.5 up to 3 would put one
    // white column into the left box and make it 84 instead of black.
    for (int y = 0; y < 2; ++y) {
        for (int x = 2; x < 5; ++x)
            source.Row(y)[x] = 0xFFFFFFFFu;
    }
    PixelBuffer target(2, 1);
    Downscale(source, target);
    EXPECT_EQ(target.at(0, 0), kBlack);
    EXPECT_EQ(target.at(1, 0), rgbPixel(254, 254, 254)); // 6 x 255 x (65525 / 6) >> 16
}

TEST(Downscale, SharpensInPlaceAndClamps) {
    // 2 x 2 boxes of grey 127 with one box of 160 at (1, 1); target 5 x 4.
    PixelBuffer source(10, 8, rgbPixel(128, 128, 128));
    // Source pixels 2-3 both ways are exactly target box (1, 1). The source values are one above
    // the wanted averages because averaging loses one level.
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 4; ++x)
            source.Row(y)[x] = rgbPixel(161, 161, 161);
    }
    PixelBuffer target(5, 4);
    Downscale(source, target);
    // Box averages: 128 x 4 x 16381 >> 16 = 127 and 161 x 4 x 16381 >> 16 = 160.
    EXPECT_EQ(target.at(0, 0), rgbPixel(127, 127, 127));
    // (12 x 160 - 4 x 127) / 8 = 176.
    EXPECT_EQ(target.at(1, 1), rgbPixel(176, 176, 176));
    // Sharpening subtracts the four diagonal neighbours only, so the pixel directly beside the
    // bright box keeps its 127.
    EXPECT_EQ(target.at(2, 1), rgbPixel(127, 127, 127));
    // Its lower diagonal neighbour sees the sharpened 176, not 160:
    // (12 x 127 - (176 + 3 x 127)) / 8 = 120.
    EXPECT_EQ(target.at(2, 2), rgbPixel(120, 120, 120));
    // The outermost rows and columns stay unsharpened.
    EXPECT_EQ(target.at(0, 2), rgbPixel(127, 127, 127));
    EXPECT_EQ(target.at(4, 3), rgbPixel(127, 127, 127));

    // A white spot on black clamps at 255, black on white at 0.
    PixelBuffer spot(6, 6, kBlack);
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 4; ++x)
            spot.Row(y)[x] = 0xFFFFFFFFu;
    }
    PixelBuffer small(3, 3);
    Downscale(spot, small);
    // The centre averages 254 and its diagonals 0, so sharpening gives 12 x 254 / 8 = 381, which
    // must be held at 255 and not wrap around.
    EXPECT_EQ(small.at(1, 1), rgbPixel(255, 255, 255));
    PixelBuffer hole(6, 6, 0xFFFFFFFFu);
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 4; ++x)
            hole.Row(y)[x] = kBlack;
    }
    Downscale(hole, small);
    EXPECT_EQ(small.at(1, 1), kBlack) << "(0 - 4 x 254) / 8 clamps at 0";
    EXPECT_EQ(small.at(1, 0), rgbPixel(254, 254, 254));
}

TEST(Downscale, FallsBackToStretchingWhenNotSmaller) {
    PixelBuffer source(4, 4, kBlack);
    source.Row(0)[0] = 0xFFFFFFFFu;
    source.Row(3)[3] = rgbPixel(1, 2, 3);
    // One larger side is enough for the fallback, and so is an equal size. At 4 x 4, averaging
    // boxes of one pixel would turn the white 255 into 254.
    for (const auto& [width, height] :
         {std::pair{8, 2}, std::pair{2, 8}, std::pair{8, 8}, std::pair{4, 4}}) {
        PixelBuffer target(width, height);
        PixelBuffer stretched(width, height);
        Downscale(source, target);
        stretchCopy(source, stretched);
        EXPECT_EQ(target, stretched) << width << "x" << height;
    }
}

// ---- Character blocks ------------------------------------------------------------

struct BlocksCase {
    const char* name;
    int columns, rows;
    bool monochrome;
    std::size_t size;
    bool accepted;
};

class CharacterBlocks : public ::testing::TestWithParam<BlocksCase> {};

TEST_P(CharacterBlocks, NeedExactlyTheirBytes) {
    const BlocksCase& c = GetParam();
    // The odd size and colour make any change visible: refused data must leave the target's size
    // and pixels as they were.
    PixelBuffer target(3, 3, rgbPixel(1, 2, 3));
    EXPECT_EQ(
        RenderCharacterBlocks(std::string(c.size, '\x38'), target, c.columns, c.rows, c.monochrome),
        c.accepted);
    if (c.accepted) {
        EXPECT_EQ(target.Width, 8 * c.columns);
        EXPECT_EQ(target.Height, 8 * c.rows);
    } else {
        EXPECT_EQ(target, PixelBuffer(3, 3, rgbPixel(1, 2, 3)));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CharacterBlocks,
                         ::testing::Values(BlocksCase{"TwoColoured18", 2, 1, false, 18, true},
                                           BlocksCase{"TwoColoured17", 2, 1, false, 17, false},
                                           BlocksCase{"TwoColoured19", 2, 1, false, 19, false},
                                           BlocksCase{"TwoMonochrome16", 2, 1, true, 16, true},
                                           BlocksCase{"TwoMonochrome18", 2, 1, true, 18, false},
                                           BlocksCase{"ThreeByTwo54", 3, 2, false, 54, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterBlocks, DrawCellsRowByRowWithoutFlashing) {
    // Two cells: the first all ink, flashing bright blue on red; the second monochrome-like.
    std::string data(18, '\0');
    std::fill(data.begin(), data.begin() + 8, '\xFF');
    // 0xC0 sets flash and bright, with paper 2 and ink 1. The attribute follows its own cell's 8
    // pixel bytes, so the second cell occupies bytes 9-16 and has its attribute at 17.
    data[8] = char(0xC0 | (2 << 3) | 1);
    data[9] = char(0x80);
    data[17] = char(56);
    PixelBuffer target;
    ASSERT_TRUE(RenderCharacterBlocks(data, target, 2, 1, false));
    EXPECT_EQ(target.at(7, 7), rgbPixel(0, 0, 0xAC));
    EXPECT_EQ(target.at(8, 0), kBlack);
    EXPECT_EQ(target.at(9, 0), kWhite);

    ASSERT_TRUE(RenderCharacterBlocks(data.substr(0, 16), target, 2, 1, true));
    EXPECT_EQ(target.at(0, 0), kBlack);
    EXPECT_EQ(target.at(9, 1), rgbPixel(255, 255, 255));
}

} // namespace
