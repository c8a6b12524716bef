// Inlay pictures: Qt-decoded formats from memory, SevenUp and QPX pictures.
#include "engine/asciitext.h"
#include "spectrum/pictureformat.h"
#include "spectrum/qpxformat.h"
#include "spectrum/sevformat.h"
#include "spectrum/spectrumfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The folder comes in as a macro holding a string literal, which joins with the literal beside it.
// The closing slash lets the tests append bare file names.
const QString kData = QStringLiteral(SHELVIO_TEST_DATA "/spectrum/");

// Gives the 0xAARRGGBB form that the tests compare with PixelBuffer::at, with alpha fully opaque:
// rgbPixel(16, 32, 48) is 0xFF102030. Red is the high colour byte here, the reverse of ColorRef.
// Arguments must be 0 to 255, since nothing masks them and a larger one would spill into the next
// channel.
constexpr std::uint32_t rgbPixel(int red, int green, int blue) {
    return 0xFF000000u | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) |
           std::uint32_t(blue);
}

// WriteOnly empties an existing file, so a test may write the same name again. The QFile closes as
// the function returns, which puts the bytes in the file before the caller loads the path. The
// file lasts no longer than dir, so dir must outlive the use of the path.
std::string writeFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // ASSERT_TRUE works just in functions returning void, so a failed open is recorded here and
    // the function runs on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path.toStdString();
}

// A file that cannot be opened gives an empty string and records no failure. The EmptyJpeg case
// relies on this; a test that needs real content has to check for it, as GiveNoPicture does.
std::string readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// ---- Pictures made by ImageMagick ----------------------------------------------

struct ColoursCase {
    const char* name;
    const char* file;
};

class MadePictures : public ::testing::TestWithParam<ColoursCase> {};

// The three files hold the same colours without loss, so equality is exact. The size is asserted
// before the loop because at() is called up to (3, 2).
TEST_P(MadePictures, KeepEveryColour) {
    PixelBuffer picture;
    ASSERT_TRUE(LoadPictureFile((kData + QLatin1String(GetParam().file)).toStdString(), picture));
    ASSERT_EQ(picture.Width, 4);
    ASSERT_EQ(picture.Height, 3);
    const std::uint32_t expected[3][4] = {
        {rgbPixel(255, 0, 0), rgbPixel(0, 255, 0), rgbPixel(0, 0, 255), rgbPixel(255, 255, 255)},
        {rgbPixel(16, 32, 48), rgbPixel(200, 100, 50), rgbPixel(0, 0, 0), rgbPixel(128, 128, 128)},
        {rgbPixel(5, 150, 250), rgbPixel(250, 240, 230), rgbPixel(60, 70, 80),
         rgbPixel(90, 100, 110)}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.at(x, y), expected[y][x]) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MadePictures,
                         ::testing::Values(ColoursCase{"Png", "colours.png"},
                                           ColoursCase{"Bmp", "colours.bmp"},
                                           ColoursCase{"Gif", "colours.gif"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MadePictures, JpegAndTrueColourBitmap) {
    PixelBuffer picture;
    ASSERT_TRUE(LoadPictureFile((kData + QStringLiteral("flat.jpg")).toStdString(), picture));
    ASSERT_EQ(picture.Width, 40);
    ASSERT_EQ(picture.Height, 24);
    // JPEG is lossy, so the centre pixel is compared with a tolerance of 3 in each channel.
    const std::uint32_t centre = picture.at(20, 12);
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 0x30, 3);
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 0x60, 3);
    EXPECT_NEAR(int(centre & 0xFF), 0xC0, 3);

    ASSERT_TRUE(LoadPictureFile((kData + QStringLiteral("point.bmp")).toStdString(), picture));
    ASSERT_EQ(picture.Width, 12);
    // One red pixel with white to its right and below pins the position: a flip of the rows, which
    // BMP files usually store bottom up, or a shift by one would move it.
    EXPECT_EQ(picture.at(3, 4), rgbPixel(255, 0, 0));
    EXPECT_EQ(picture.at(4, 4), rgbPixel(255, 255, 255));
    EXPECT_EQ(picture.at(3, 5), rgbPixel(255, 255, 255));
}

struct RefusedCase {
    const char* name;
    const char* file; // from the data folder, copied under the name below
    const char* saveAs;
    // What LoadPictureFile must return for the copy.
    bool shown;
};

class PictureFiles : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PictureFiles, ShowOnlyRealPicturesOfTheirFormat) {
    QTemporaryDir dir;
    std::string bytes = readAll(kData + QLatin1String(GetParam().file));
    // The case is picked out by its name. Under another name the whole PNG would be written and
    // the expected refusal would not come.
    if (std::string(GetParam().name) == "TruncatedPng")
        bytes.resize(bytes.size() / 2);
    const std::string path = writeFile(dir, QLatin1String(GetParam().saveAs), bytes);
    PixelBuffer picture(5, 5, rgbPixel(9, 9, 9));
    EXPECT_EQ(LoadPictureFile(path, picture), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFiles,
    ::testing::Values(RefusedCase{"GifOnePixelWide", "line-1x100.gif", "a.gif", false},
                      RefusedCase{"PngOnePixelHigh", "line-100x1.png", "a.png", false},
                      RefusedCase{"GifTwoByTwo", "tiny-2x2.gif", "a.GIF", true},
                      RefusedCase{"TruncatedPng", "colours.png", "a.png", false},
                      RefusedCase{"PngUnderATextName", "colours.png", "a.txt", false},
                      RefusedCase{"ScreenIsNoInlay", "colours.png", "a.scr", false},
                      RefusedCase{"EmptyJpeg", "missing", "a.jpg", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A cut bitmap or GIF gives no picture: Qt's readers show one with its missing
// rows left as whatever memory held, a different picture each time.
struct CutCase {
    const char* name;
    const char* file;
    const char* saveAs;
    double keep;        // the part of the file kept
    std::size_t short_; // bytes off the end that cut the picture (a GIF's last is no pixel)
};

class CutPictures : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutPictures, GiveNoPicture) {
    QTemporaryDir dir;
    const std::string whole = readAll(kData + QLatin1String(GetParam().file));
    ASSERT_FALSE(whole.empty());
    PixelBuffer picture;
    // The whole file has to load first, otherwise the refusals below would say nothing about the
    // cut. The cut copies then replace it under the same name, so the content is the one thing
    // that changes.
    ASSERT_TRUE(LoadPictureFile(writeFile(dir, QLatin1String(GetParam().saveAs), whole), picture));
    EXPECT_EQ(picture.Width, 64);
    // The kept part is rounded down to whole bytes.
    const std::string cut = whole.substr(0, std::size_t(double(whole.size()) * GetParam().keep));
    EXPECT_FALSE(LoadPictureFile(writeFile(dir, QLatin1String(GetParam().saveAs), cut), picture));
    // The least cut is enough.
    EXPECT_FALSE(LoadPictureFile(writeFile(dir, QLatin1String(GetParam().saveAs),
                                           whole.substr(0, whole.size() - GetParam().short_)),
                                 picture));
}

// The GIF loses two bytes in its least cut because its last byte is the trailer; dropping that one
// alone would leave the picture data whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutPictures,
    ::testing::Values(CutCase{"TrueColourBmp", "scan-24bit.bmp", "a.bmp", 0.6, 1},
                      CutCase{"RunLengthBmp", "scan-rle8.bmp", "a.bmp", 0.5, 1},
                      CutCase{"Gif", "scan.gif", "a.gif", 0.7, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// An A4 page scanned at 600 dpi is above Qt's own picture limit of 128 MB and
// was shown as nothing; it loads at its size.
TEST(PictureFiles, ScanAboveQtsOwnLimitLoads) {
    // At four bytes a pixel the page takes 4961 * 7016 * 4 = 139,225,504 bytes, while 128 MB is
    // 134,217,728.
    PixelBuffer picture;
    ASSERT_TRUE(
        LoadPictureFile((kData + QStringLiteral("scan-a4-600dpi.png")).toStdString(), picture));
    ASSERT_EQ(picture.Width, 4961);
    ASSERT_EQ(picture.Height, 7016);
    EXPECT_EQ(picture.at(0, 0), rgbPixel(0x30, 0x60, 0xC0));
    EXPECT_EQ(picture.at(150, 300), rgbPixel(0xC0, 0x30, 0x60));
    // This is the bottom right corner, so rows lost at the end of so large a picture would show
    // here.
    EXPECT_EQ(picture.at(4960, 7015), rgbPixel(0x30, 0x60, 0xC0));
}

// Transparency is laid over black: half-transparent pixels at their share of
// their colour, as fully transparent ones come out black.
TEST(PictureFiles, HalfTransparentPixelsAreLaidOverBlackLikeTransparentOnes) {
    PixelBuffer picture;
    ASSERT_TRUE(
        LoadPictureFile((kData + QStringLiteral("half-transparent.png")).toStdString(), picture));
    ASSERT_EQ(picture.Width, 4);
    ASSERT_EQ(picture.Height, 2);
    // The alpha byte is left out of the comparison, and a difference of one in each channel takes
    // up the rounding of the blend.
    const auto near = [](std::uint32_t pixel, int red, int green, int blue) {
        return std::abs(int((pixel >> 16) & 0xFF) - red) <= 1 &&
               std::abs(int((pixel >> 8) & 0xFF) - green) <= 1 &&
               std::abs(int(pixel & 0xFF) - blue) <= 1;
    };
    EXPECT_TRUE(near(picture.at(0, 0), 128, 0, 0)) << std::hex << picture.at(0, 0);
    // The opaque blue pixel must come through exactly, which shows that the blend leaves full
    // opacity alone.
    EXPECT_EQ(picture.at(1, 0), rgbPixel(0, 0, 255));
    EXPECT_TRUE(near(picture.at(2, 0), 0, 64, 0)) << std::hex << picture.at(2, 0);
    EXPECT_EQ(picture.at(3, 0), rgbPixel(0, 0, 0));
}

TEST(PictureFiles, MissingFileGivesNoPicture) {
    PixelBuffer picture;
    EXPECT_FALSE(LoadPictureFile("/nonexistent/inlay.png", picture));
}

TEST(PictureFiles, RealInlayScansLoadAtTheirSize) {
    const QDir folder(QStringLiteral(SHELVIO_REALDATA "/files/inlays"));
    const QStringList scans = folder.entryList({QStringLiteral("*.jpg")}, QDir::Files);
    // QDir lists nothing for a folder that does not exist, so a machine without the scans skips
    // the test instead of failing it.
    if (scans.isEmpty())
        GTEST_SKIP() << "no real inlay scans here";
    for (const QString& name : scans) {
        PixelBuffer picture;
        ASSERT_TRUE(LoadPictureFile(folder.filePath(name).toStdString(), picture))
            << name.toStdString();
        QImageReader reader(folder.filePath(name));
        // Qt's reader ignores the orientation stored in a JPEG unless told otherwise. A scan
        // marked as turned by 90 degrees would then have width and height swapped against the
        // loaded picture.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        EXPECT_EQ(picture.Width, image.width());
        EXPECT_EQ(picture.Height, image.height());
        // The point lies off the middle row, so a picture turned upside down would read another
        // place. Alpha is set by hand because the loaded pixels are expected to be opaque.
        EXPECT_EQ(picture.at(picture.Width / 2, picture.Height / 3),
                  0xFF000000u | (image.pixel(picture.Width / 2, picture.Height / 3) & 0xFFFFFFu));
    }
}

TEST(PictureBlocks, ReducedIntoThePresentSizeWithoutNaturalSize) {
    TSpectrumFile list;
    QFile file(kData + QStringLiteral("point.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The block goes into the list first; BlockValues and BlockToBitmap then address it by its
    // position, 0.
    ASSERT_EQ(ReadPictureFile(list, file, 33), kPictureOk);
    std::string values;
    ASSERT_TRUE(list.BlockValues(0, values));
    EXPECT_EQ(values, "64\001BMP-picture\001BMP");
    PixelBuffer target(6, 5);
    // With false as the last argument the 6 by 5 target keeps its size and the 12 pixel wide
    // picture is reduced into it, two source columns to each target column. The mask in the
    // SevenUp test passes true and starts from an empty buffer instead.
    ASSERT_TRUE(BlockToBitmap(target, list, 0, false));
    EXPECT_EQ(target.Width, 6);
    EXPECT_EQ(target.Height, 5);
    // The red point lands in box (1, 2) with three white pixels: a pink mix.
    EXPECT_EQ((target.at(1, 2) >> 16) & 0xFF, 254u);
    // With equal weights blue would be 3 * 255 / 4, about 191. The test asks just that the red
    // point has pulled it below 254.
    EXPECT_LT(target.at(1, 2) & 0xFF, 254u);
}

// ---- SevenUp -------------------------------------------------------------------

// A SevenUp file: header, then per frame a colour map whose cells are all
// attribute (ink colour = frame number) with pixel byte 0xF0, and with map kinds 2
// a transparency map.
std::string sevenUp(int major, int minor, int mapKinds, int frames, int width, int height,
                    int cut = 0) {
    // The length is given because the identifier ends in a zero byte, which a plain literal would
    // lose. The header is 14 bytes: 4 of identifier, 2 of version and four words.
    std::string bytes("Sev\0", 4);
    bytes += char(major);
    bytes += char(minor);
    // Words are stored low byte first, and the frame count as one less than the number: 2 frames
    // are written as 1.
    for (const int word : {mapKinds, frames - 1, width, height}) {
        bytes += char(word & 0xFF);
        bytes += char(word >> 8);
    }
    // Sizes are rounded up to whole cells of 8 by 8: 9 by 17 needs 2 * 3 = 6. Width 0 still gives
    // one cell, as -1 / 8 is 0 in C++.
    const int cells = ((width - 1) / 8 + 1) * ((height - 1) / 8 + 1);
    for (int frame = 1; frame <= frames; ++frame) {
        for (int cell = 0; cell < cells; ++cell) {
            bytes += std::string(8, '\xF0');
            // Above 7 the ink wraps to frame & 7 and the paper stays white, as 0x38 already has
            // those bits set: frame 33 gives ink 1.
            bytes += char(0x38 | frame); // white paper, ink = frame number
        }
        if (mapKinds == 2)
            bytes += std::string(std::size_t(cells) * 8, '\x0F');
    }
    // cut must not exceed the length built so far; the unsigned subtraction would wrap and resize
    // would throw.
    bytes.resize(bytes.size() - std::size_t(cut));
    return bytes;
}

// The 82 bytes are 14 of header plus, for each of 2 frames, 2 cells of 9 bytes and 2 cells of 8
// mask bytes: 14 + 2 * (18 + 16). The bytes are first loaded as a picture file, then read again
// into a block list.
TEST(SevenUp, TwoFramesWithMasksNeed82BytesAndShowTheFirstColourMap) {
    const std::string bytes = sevenUp(0, 8, 2, 2, 16, 8);
    ASSERT_EQ(bytes.size(), 82u);
    QTemporaryDir dir;
    PixelBuffer picture;
    ASSERT_TRUE(LoadPictureFile(writeFile(dir, QStringLiteral("game.sev"), bytes), picture));
    EXPECT_EQ(picture.Width, 16);
    EXPECT_EQ(picture.Height, 8);
    // Pixel byte 0xF0 sets the left four pixels of a cell to ink. Blue is the ink of frame 1; the
    // second frame would give red here.
    EXPECT_EQ(picture.at(0, 0), rgbPixel(0, 0, 0xA0));       // ink 1 of frame 1
    EXPECT_EQ(picture.at(4, 7), rgbPixel(0xC8, 0xC8, 0xC8)); // white paper
    EXPECT_EQ(picture.at(8, 3), rgbPixel(0, 0, 0xA0));

    QBuffer stream;
    stream.setData(QByteArray::fromStdString(bytes));
    stream.open(QIODevice::ReadOnly);
    TSpectrumFile list;
    ASSERT_EQ(ReadSevenUpFile(list, stream), kSevenUpOk);
    ASSERT_EQ(list.BlockCount(), 5);
    // One block of type 154 comes first, then a 155 and a 156 for each frame, the colour map
    // before its mask.
    const int types[] = {154, 155, 156, 155, 156};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.BlockType(i), types[i]);
        EXPECT_EQ(list.BlockGroup(i), i + 1);
    }
    std::string values;
    ASSERT_TRUE(list.BlockValues(3, values));
    // An octal escape ends after three digits, so the digit behind \001 is text: the fields are
    // 155, 2, 2 and 1, parted by a byte of value 1. A hexadecimal escape would swallow the digits
    // that follow.
    EXPECT_EQ(values, "155\0012\0012\0011");
    // Two cells of 9 bytes, eight of pixels and one attribute.
    EXPECT_EQ(list.BlockLength(3), 18);
    ASSERT_TRUE(list.BlockValues(0, values));
    EXPECT_EQ(values, "154\00116\0018");
    // The transparency map alone draws black on white.
    PixelBuffer mask;
    // Mask byte 0x0F leaves the left four pixels white and makes the right four black.
    ASSERT_TRUE(BlockToBitmap(mask, list, 2, true));
    EXPECT_EQ(mask.at(0, 0), rgbPixel(255, 255, 255));
    EXPECT_EQ(mask.at(7, 0), rgbPixel(0, 0, 0));
}

struct SevenUpCase {
    const char* name;
    // A std::string, since the files contain zero bytes that would end a C string.
    std::string bytes;
    int result;
    bool shown;
};

class SevenUpFiles : public ::testing::TestWithParam<SevenUpCase> {};

// Each case goes through both routes, because a file can be read without being shown:
// Version00GivesNoPicture returns kSevenUpOk, yet LoadPictureFile refuses it.
TEST_P(SevenUpFiles, AreCheckedBeforeShowing) {
    QBuffer stream;
    stream.setData(QByteArray::fromStdString(GetParam().bytes));
    stream.open(QIODevice::ReadOnly);
    TSpectrumFile list;
    EXPECT_EQ(ReadSevenUpFile(list, stream), GetParam().result);
    QTemporaryDir dir;
    PixelBuffer picture;
    EXPECT_EQ(LoadPictureFile(writeFile(dir, QStringLiteral("p.sev"), GetParam().bytes), picture),
              GetParam().shown);
}

// Works on its own copy of the bytes, which must not be empty. With 's' it shows that the
// identifier is compared with regard to case.
std::string withIdentifier(std::string bytes, char c) {
    bytes[0] = c;
    return bytes;
}

// Cases sit on both sides of the limits: 256 by 192 passes, 257 or 193 fails; 32 frames pass, 33
// fail. Width0 cuts the 9 cell bytes and leaves the bare 14 byte header, yet expects
// kSevenUpHeader, so the size must be judged before missing data. HeaderOnly has the same length
// but a valid size, and expects kSevenUpShort.
INSTANTIATE_TEST_SUITE_P(
    Files, SevenUpFiles,
    ::testing::Values(
        SevenUpCase{"Version06", sevenUp(0, 6, 1, 1, 256, 192), kSevenUpOk, true},
        SevenUpCase{"Version08OddSize", sevenUp(0, 8, 1, 3, 9, 17), kSevenUpOk, true},
        SevenUpCase{"Version00GivesNoPicture", sevenUp(0, 0, 1, 1, 16, 8), kSevenUpOk, false},
        SevenUpCase{"Version00TwoFrames", sevenUp(0, 0, 1, 2, 16, 8), kSevenUpHeader, false},
        SevenUpCase{"Version10", sevenUp(1, 0, 1, 1, 16, 8), kSevenUpVersion, false},
        SevenUpCase{"Version07", sevenUp(0, 7, 1, 1, 16, 8), kSevenUpVersion, false},
        SevenUpCase{"Width257", sevenUp(0, 8, 1, 1, 257, 8), kSevenUpHeader, false},
        SevenUpCase{"Width0", sevenUp(0, 8, 1, 1, 0, 8, 9), kSevenUpHeader, false},
        SevenUpCase{"Height193", sevenUp(0, 8, 1, 1, 8, 193), kSevenUpHeader, false},
        SevenUpCase{"MapKinds3", sevenUp(0, 8, 3, 1, 8, 8), kSevenUpHeader, false},
        SevenUpCase{"Frames32", sevenUp(0, 8, 1, 32, 8, 8), kSevenUpOk, true},
        SevenUpCase{"Frames33", sevenUp(0, 8, 1, 33, 8, 8), kSevenUpHeader, false},
        SevenUpCase{"OneByteShort", sevenUp(0, 8, 2, 2, 16, 8, 1), kSevenUpShort, false},
        SevenUpCase{"HeaderOnly", sevenUp(0, 8, 1, 1, 8, 8, 9), kSevenUpShort, false},
        SevenUpCase{"ShortHeader", std::string("Sev\0\0\x08", 6), kSevenUpShort, false},
        SevenUpCase{"WrongIdentifier", withIdentifier(sevenUp(0, 8, 1, 1, 8, 8), 's'),
                    kSevenUpIdentifier, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- QPX -----------------------------------------------------------------------

// A QPX text: 16 pixel columns; line y has ink in its first (y + 1) pixels.
std::string qpx(int pixelLines, const std::vector<std::string>& attributeLines,
                const std::string& palette = {}, const std::string& margin = {},
                const char* newline = "\r\n") {
    // The parts are separated by empty lines: header, pixel lines, attribute lines, then the
    // palette if one is given. The cases below replace exact pieces of this text, so a change of
    // layout here changes what they test.
    std::string text = std::string("Chromadel image") + newline + newline;
    for (int y = 0; y < pixelLines; ++y) {
        std::string line(16, '0');
        // The ink stops at 16 pixels, so lines from the sixteenth on are full of ink.
        std::fill(line.begin(), line.begin() + std::min(y + 1, 16), '1');
        text += margin + line + margin + newline;
    }
    text += newline;
    for (const std::string& line : attributeLines)
        text += "  " + line + newline;
    if (!palette.empty())
        text += std::string(newline) + newline + palette + newline;
    return text;
}

TEST(Qpx, CellHeightFollowsTheAttributeLines) {
    // 2 attribute lines for 16 pixel lines: cells 8 lines high.
    PixelBuffer tall;
    ASSERT_EQ(ParseQpxText(splitLines(qpx(16, {"38 0F", "16 29"})), tall), kQpxOk);
    ASSERT_EQ(tall.Width, 16);
    ASSERT_EQ(tall.Height, 16);
    EXPECT_EQ(tall.at(0, 7), rgbPixel(0, 0, 0));        // 38: black ink
    EXPECT_EQ(tall.at(8, 7), rgbPixel(0, 0, 0xA0));     // 0F: blue paper
    EXPECT_EQ(tall.at(8, 8), rgbPixel(0, 0, 0xA0));     // 29: blue ink
    EXPECT_EQ(tall.at(15, 8), rgbPixel(0, 0xD4, 0xD4)); // 29: cyan paper
    EXPECT_EQ(tall.at(0, 8), rgbPixel(0xD0, 0xD0, 0));  // 16: yellow ink
    EXPECT_EQ(tall.at(0, 4), rgbPixel(0, 0, 0));        // 38: black ink
    // 4 attribute lines: cells 4 lines high, so line 4 takes the second row's attributes.
    PixelBuffer shorter;
    ASSERT_EQ(ParseQpxText(splitLines(qpx(16, {"38 0F", "16 29", "07 00", "3F 3F"})), shorter),
              kQpxOk);
    EXPECT_EQ(shorter.at(0, 4), rgbPixel(0xD0, 0xD0, 0));
    EXPECT_EQ(shorter.at(0, 8), rgbPixel(0xC8, 0xC8, 0xC8));
    EXPECT_EQ(shorter.at(15, 12), rgbPixel(0xC8, 0xC8, 0xC8));
}

TEST(Qpx, OwnPaletteReplacesTheDefaultOne) {
    std::string palette;
    // Just two entries differ from black, so a wrong index shows at once. The lower case e3 also
    // has to be accepted as hexadecimal.
    for (int i = 0; i < 64; ++i)
        palette += i == 7 ? "1C " : i == 9 ? "e3 " : "00 ";
    PixelBuffer picture;
    ASSERT_EQ(ParseQpxText(splitLines(qpx(16, {"0F 0F", "0F 0F"}, palette)), picture), kQpxOk);
    // Attribute 0F is ink 7 on paper 1, and paper lies 8 further on, at index 9. Palette bytes are
    // read as GGGRRRBB: E3 is 111 000 11, green 0xE0 and blue 0xC0.
    EXPECT_EQ(picture.at(0, 0), rgbPixel(0xE0, 0, 0));    // ink index 7: 1C
    EXPECT_EQ(picture.at(8, 7), rgbPixel(0, 0xE0, 0xC0)); // paper index 9: E3
}

TEST(Qpx, LoadsFromAFile) {
    QTemporaryDir dir;
    PixelBuffer picture;
    // The upper case extension must be recognised too, and the line breaks split by the loader
    // itself.
    ASSERT_TRUE(
        LoadPictureFile(writeFile(dir, QStringLiteral("pic.QPX"), qpx(8, {"38 0F"})), picture));
    EXPECT_EQ(picture.Width, 16);
    EXPECT_EQ(picture.Height, 8);
}

struct QpxCase {
    const char* name;
    std::string text;
    int result;
};

class QpxTexts : public ::testing::TestWithParam<QpxCase> {};

TEST_P(QpxTexts, AreCheckedBeforeShowing) {
    // Width 3 cannot come from a parsed text here, as the texts built by qpx are at least 16
    // pixels wide; it tells an untouched target from a rewritten one.
    PixelBuffer picture(3, 3);
    EXPECT_EQ(ParseQpxText(splitLines(GetParam().text), picture), GetParam().result);
    if (GetParam().result != kQpxOk) {
        EXPECT_EQ(picture.Width, 3) << "the target stays as it was";
    }
}

// Changes the first occurrence and no other. The piece must be present: find would otherwise
// return npos, and replace would throw std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// One attribute line for two cells, which matches the 16 pixel columns without a margin.
const std::string kAttributes2 = "38 0F";

// The star margins add 4 columns on either side, 24 in all, hence three attributes in those cases.
// Cell height is pixel lines divided by attribute lines: 8 / 1 and 2 / 2 are accepted, while 12 /
// 2 = 6, 16 / 1 = 16 and the uneven 16 / 3 give kQpxGeometry.
INSTANTIATE_TEST_SUITE_P(
    Texts, QpxTexts,
    ::testing::Values(
        QpxCase{"Plain", qpx(8, {kAttributes2}), kQpxOk},
        QpxCase{"LineFeedsOnly", qpx(8, {kAttributes2}, {}, {}, "\n"), kQpxOk},
        QpxCase{"ExtendedHeader",
                replaced(qpx(8, {kAttributes2}), "Chromadel image", "Chromadel extended image"),
                kQpxOk},
        QpxCase{"SeveralEmptyLinesSeparateOnce",
                replaced(qpx(8, {kAttributes2}), "\r\n\r\n", "\r\n \r\n\r\n"), kQpxOk},
        QpxCase{"TextAfterThePaletteIgnored",
                qpx(8, {kAttributes2},
                    [] {
                        // 64 values of a single digit make a complete palette, so the text behind
                        // it must be left unread.
                        std::string p;
                        for (int i = 0; i < 64; ++i)
                            p += "1 ";
                        return p;
                    }()) +
                    "\r\nanything at all\r\n",
                kQpxOk},
        QpxCase{"CellsOneLineHigh", qpx(2, {kAttributes2, kAttributes2}), kQpxOk},
        QpxCase{"OtherHeader",
                replaced(qpx(8, {kAttributes2}), "Chromadel image", "Chromadel picture"),
                kQpxHeader},
        QpxCase{"StarMargin", qpx(8, {"38 0F 38"}, {}, "****"), kQpxNotShown},
        QpxCase{"TransparentRow",
                replaced(qpx(8, {kAttributes2}), "1000000000000000", "****************"),
                kQpxNotShown},
        QpxCase{"Monochrome", qpx(8, {}), kQpxNotShown},
        QpxCase{"OtherPixelCharacter",
                replaced(qpx(8, {kAttributes2}), "1100000000000000", "1120000000000000"),
                kQpxPixels},
        QpxCase{"UnevenPixelLines",
                replaced(qpx(8, {kAttributes2}), "1100000000000000", "110000000000000"),
                kQpxPixels},
        QpxCase{"UnevenMargins", replaced(qpx(8, {"38 0F 38"}, {}, "****"), "****11", "***11"),
                kQpxPixels},
        QpxCase{"NotHexadecimal", qpx(8, {"38 0G"}), kQpxAttributes},
        QpxCase{"ByteAbove255", qpx(8, {"38 100"}), kQpxAttributes},
        QpxCase{"UnevenAttributeLines", qpx(16, {"38 0F", "38"}), kQpxAttributes},
        QpxCase{"Palette63Bytes",
                qpx(8, {kAttributes2},
                    [] {
                        // One value fewer than a full palette, which must be refused and not
                        // filled up.
                        std::string p;
                        for (int i = 0; i < 63; ++i)
                            p += "1 ";
                        return p;
                    }()),
                kQpxPalette},
        QpxCase{"SixLinesPerCell", qpx(12, {kAttributes2, kAttributes2}), kQpxGeometry},
        QpxCase{"ThreeAttributeLinesFor16", qpx(16, {kAttributes2, kAttributes2, kAttributes2}),
                kQpxGeometry},
        QpxCase{"AttributeLineTooShort", qpx(8, {"38"}), kQpxGeometry},
        QpxCase{"SixteenLinesPerCell", qpx(16, {kAttributes2}), kQpxGeometry}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Every cut of a valid file, and random bytes, end in a failure code without
// harm; only the whole file gives a picture.
TEST(DamagedPictures, EveryTruncationOfASevenUpFileFails) {
    // The loop runs from 0 to 81 bytes and leaves out the whole 82. Any code but kSevenUpOk will
    // do, since a cut may fall in the header or in the maps.
    const std::string whole = sevenUp(0, 8, 2, 2, 16, 8);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        QBuffer stream;
        stream.setData(QByteArray::fromStdString(whole.substr(0, size)));
        stream.open(QIODevice::ReadOnly);
        TSpectrumFile list;
        EXPECT_NE(ReadSevenUpFile(list, stream), kSevenUpOk) << size;
    }
}

TEST(DamagedPictures, RandomBytesGiveNoPictureOrAProperOne) {
    // The fixed start value makes each run use the same bytes, so a failure can be repeated. The
    // multiplication wraps, as unsigned arithmetic defines, and bits 16 to 23 are taken because
    // the low bits of such a generator repeat after short periods.
    std::uint32_t state = 1982;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return char((state >> 16) & 0xFF);
    };
    QTemporaryDir dir;
    for (const char* name : {"r.sev", "r.qpx", "r.png", "r.gif", "r.jpg", "r.bmp"}) {
        for (int round = 0; round < 20; ++round) {
            // Lengths run from 0 to 19 * 37 = 703 bytes, so round 0 covers the empty file.
            std::string bytes(std::size_t(round * 37), '\0');
            for (char& c : bytes)
                c = next();
            // Even rounds get a valid start so that the random bytes reach the checks behind the
            // identifier. In round 0 nothing is there to replace, and the four bytes are inserted.
            if (round % 2 == 0 && std::string(name) == "r.sev")
                bytes.replace(0, std::min<std::size_t>(4, bytes.size()), std::string("Sev\0", 4));
            if (round % 2 == 0 && std::string(name) == "r.qpx")
                bytes = "Chromadel image\n\n" + bytes;
            PixelBuffer picture;
            if (LoadPictureFile(writeFile(dir, QLatin1String(name), bytes), picture)) {
                // Random bytes may happen to form a picture; it must then be wider than one pixel
                // and hold exactly width times height pixels. The factors are widened before the
                // multiplication so that it cannot overflow an int.
                EXPECT_GT(picture.Width, 1) << name << " " << round;
                EXPECT_EQ(picture.Pixels.size(),
                          std::size_t(picture.Width) * std::size_t(picture.Height));
            }
        }
    }
}

} // namespace
