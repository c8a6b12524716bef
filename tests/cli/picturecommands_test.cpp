// shelvio-cli render-screen and render-picture run as a user runs them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "clirun.h"
#include "fifo.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends with a slash, so the tests append a bare file name.
const QString kPictures = QStringLiteral(SHELVIO_TEST_DATA "/spectrum/");

// Sorted by name, so each run picks the same file. The result is empty when the folder is missing
// or holds no .scr file, and the caller then has to use a made screen.
QString firstRealScreen() {
    const QDir folder(QStringLiteral(SHELVIO_REALDATA "/files/scr"));
    const QStringList names = folder.entryList({QStringLiteral("*.scr")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : folder.filePath(names.front());
}

// A file that cannot be opened reads as empty, so the comparisons that follow fail on their own.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A screen whose first cell flashes (bright blue ink on yellow paper) with its
// top-left pixel set, the rest black on white.
QString writeScreen(const QTemporaryDir& dir) {
    // 6912 bytes are 256 * 192 / 8 = 6144 bytes of pixels and then 32 * 24 = 768 bytes of
    // attributes, one for each cell of 8 by 8 pixels. The attribute 56 is 7 << 3: paper 7 (white)
    // and ink 0 (black).
    QByteArray screen(6912, '\0');
    for (int i = 6144; i < 6912; ++i)
        screen[i] = char(56);
    // The highest bit is the leftmost pixel, so pixel (0, 0) shows ink and (1, 0) shows paper. The
    // colour checks rely on this pair.
    screen[0] = char(0x80);
    // Flash, bright, paper 6 (yellow) and ink 1 (blue): 128 + 64 + 48 + 1 = 241. The conversion to
    // char keeps the bits.
    screen[6144] = char(0x80 | 0x40 | (6 << 3) | 1);
    const QString path = dir.filePath(QStringLiteral("flash.scr"));
    // Closed by its destructor on return, so the content is on disk before the caller starts a
    // command. A second call for the same directory writes the same file again.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(screen);
    return path;
}

// The pixels of a binary PPM as an image; null when it is not one.
QImage readPpm(const QString& path) {
    const QByteArray bytes = readAll(path);
    // "P6" marks the binary form. The null image returned otherwise has the size 0 by 0, so a size
    // check in the caller catches it.
    if (!bytes.startsWith("P6\n"))
        return {};
    QImage image;
    image.loadFromData(bytes, "PPM");
    return image;
}

TEST(RenderScreen, WritesPpmAndPngOfTheSamePixels) {
    QTemporaryDir dir;
    const QString screen = firstRealScreen().isEmpty() ? writeScreen(dir) : firstRealScreen();
    // The capital letters check that the format follows from the suffix whatever its case.
    const QString ppm = dir.filePath(QStringLiteral("out.PPM"));
    const QString png = dir.filePath(QStringLiteral("out.png"));
    ASSERT_EQ(runCli({"render-screen", screen, ppm}).status, 0);
    const CliRun run = runCli({"render-screen", screen, png});
    ASSERT_EQ(run.status, 0) << run.err;
    // The header is 3 + 8 + 4 = 15 bytes: "P6\n", "256 192\n" and "255\n". After it come three
    // bytes for each pixel, 147,456 in all.
    const QByteArray header = readAll(ppm).left(15);
    EXPECT_EQ(header, QByteArray("P6\n256 192\n255\n"));
    EXPECT_EQ(readAll(ppm).size(), 15 + 256 * 192 * 3);
    QImage fromPng;
    ASSERT_TRUE(fromPng.load(png, "PNG"));
    const QImage fromPpm = readPpm(ppm);
    ASSERT_EQ(fromPng.size(), QSize(256, 192));
    // Both are brought to one format first, because the two loaders may return different ones and
    // the comparison is meant for the pixels.
    EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGB32),
              fromPpm.convertToFormat(QImage::Format_RGB32));
}

TEST(RenderScreen, OptionsChangeWhatIsDrawn) {
    QTemporaryDir dir;
    const QString screen = writeScreen(dir);
    struct Case {
        QStringList options;
        QSize size;
        // A topLeft of plain 0 means that the colours are not checked. It cannot be confused with
        // black, because qRgb sets the alpha byte: qRgb(0, 0, 0) is 0xFF000000.
        QRgb topLeft, second; // pixels (0, 0) and (1, 0)
    };
    // --flash swaps ink and paper. --no-colours and --grid draw dark on light grey, and with
    // --grid the flash has no effect on these two pixels. At 200 % each source pixel covers two,
    // so both are blue. Sizes round down: at 30 % 256 gives 76.8, hence 76, and 192 gives 57.6,
    // hence 57.
    const Case cases[] = {
        {{}, {256, 192}, qRgb(0, 0, 0xAC), qRgb(0xFC, 0xFC, 0)},
        {{"--flash"}, {256, 192}, qRgb(0xFC, 0xFC, 0), qRgb(0, 0, 0xAC)},
        {{"--no-colours"}, {256, 192}, qRgb(0, 0, 0), qRgb(0xC8, 0xC8, 0xC8)},
        {{"--grid", "--flash"}, {256, 192}, qRgb(0, 0, 0), qRgb(0xC8, 0xC8, 0xC8)},
        {{"--zoom", "200"}, {512, 384}, qRgb(0, 0, 0xAC), qRgb(0, 0, 0xAC)},
        {{"--zoom", "150"},
         {384, 288},
         qRgb(0, 0, 0xAC),
         qRgb(0, 0, 0xAC)}, // nearest pixel: 1 * 256 / 384 = 0
        {{"--zoom", "30"}, {76, 57}, 0, 0},
    };
    for (const Case& c : cases) {
        const QString out = dir.filePath(QStringLiteral("out.ppm"));
        const CliRun run = runCli(QStringList{"render-screen", screen, out} + c.options);
        // Every case writes the same out.ppm, so a failed run must end the test; otherwise the
        // picture of the case before would be examined.
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage image = readPpm(out);
        EXPECT_EQ(image.size(), c.size) << c.options.join(' ').toStdString();
        if (c.topLeft != 0) {
            EXPECT_EQ(image.pixel(0, 0), c.topLeft) << c.options.join(' ').toStdString();
            EXPECT_EQ(image.pixel(1, 0), c.second) << c.options.join(' ').toStdString();
        }
    }
}

TEST(RenderScreen, RefusesWhatIsNoScreen) {
    QTemporaryDir dir;
    const QString longer = dir.filePath(QStringLiteral("long.scr"));
    QFile file(longer);
    file.open(QIODevice::WriteOnly);
    // One byte more than a screen has, so the length is the only thing wrong with it.
    file.write(QByteArray(6913, '\0'));
    // Closed here because the object lives on to the end of the test, and the command must find
    // all the bytes on disk.
    file.close();
    const QString out = dir.filePath(QStringLiteral("out.png"));
    struct Case {
        QStringList arguments;
        int status;
    };
    // Status 1 is for files that cannot be read, drawn or written, and 2 for a wrong command line:
    // a zoom of 0 or "big", a missing output, or --zoom without its value.
    const Case cases[] = {
        {{"render-screen", longer, out}, 1},
        {{"render-screen", dir.filePath("missing.scr"), out}, 1},
        {{"render-screen", writeScreen(dir), out, "--zoom", "0"}, 2},
        {{"render-screen", writeScreen(dir), out, "--zoom", "big"}, 2},
        {{"render-screen", writeScreen(dir)}, 2},
        {{"render-screen", writeScreen(dir), dir.filePath("no/such/folder/out.png")}, 1},
        {{"render-picture", kPictures + "line-1x100.gif", out}, 1},
        {{"render-picture", writeScreen(dir), out}, 1},
        {{"render-picture", dir.filePath("missing.png"), out}, 1},
        {{"render-picture", kPictures + "colours.png", out, "--zoom"}, 2},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.empty()) << c.arguments.join(' ').toStdString();
        // The cases share this path, and none may create it, not even one that fails after reading
        // its input.
        EXPECT_FALSE(QFile::exists(out)) << c.arguments.join(' ').toStdString();
    }
    EXPECT_NE(
        runCli({"render-picture", kPictures + "line-1x100.gif", out}).err.find("gives no picture"),
        std::string::npos);
}

// A named pipe as the input would never end: it is refused at once.
TEST(RenderScreen, APipeAsTheInputIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.png"));
    for (const char* command : {"render-screen", "render-picture"}) {
        const QString pipe = dir.filePath(QStringLiteral("pipe.scr"));
        const QString picture = dir.filePath(QStringLiteral("pipe.png"));
        // Compared as std::string, because == on two char pointers would compare addresses. The
        // suffix fits the command, so the name gives no other reason for a refusal.
        const QString input = std::string(command) == "render-screen" ? pipe : picture;
        ASSERT_TRUE(makeFifo(input.toStdString()));
        CliRun run;
        // The lambda stores its result through the reference, so the status and message can be
        // checked after the call.
        EXPECT_TRUE(finishesBesideFifo(input.toStdString(), [&] {
            run = runCli({command, input, out});
        })) << command;
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(RenderPicture, WritesThePictureAtItsOwnSize) {
    QTemporaryDir dir;
    for (const char* name : {"colours.png", "colours.gif", "colours.bmp"}) {
        const QString out = dir.filePath(QStringLiteral("out.ppm"));
        const CliRun run = runCli({"render-picture", kPictures + name, out});
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage image = readPpm(out);
        // Checked before pixel() is called, because coordinates outside the image are not valid
        // there. The exact colours below are possible as these three files keep their pixels
        // without loss.
        ASSERT_EQ(image.size(), QSize(4, 3)) << name;
        EXPECT_EQ(image.pixel(1, 1), qRgb(200, 100, 50)) << name;
        EXPECT_EQ(image.pixel(0, 2), qRgb(5, 150, 250)) << name;
    }
    const QString jpeg = dir.filePath(QStringLiteral("flat.png"));
    ASSERT_EQ(runCli({"render-picture", kPictures + "flat.jpg", jpeg}).status, 0);
    QImage image;
    ASSERT_TRUE(image.load(jpeg, "PNG"));
    EXPECT_EQ(image.size(), QSize(40, 24));
    // JPEG is lossy, so the blue of a pixel in the middle may differ from 192 by up to 3.
    EXPECT_NEAR(qBlue(image.pixel(20, 12)), 0xC0, 3);
}

} // namespace

namespace {

// An output that is no regular file is left as it is; "-" is standard output.
TEST(RenderOutputs, RefuseWhatIsNoRegularFileAndWriteDashToStandardOutput) {
    QTemporaryDir dir;
    const QString screen = writeScreen(dir);
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // QFile::encodeName turns the path into the bytes that the system calls expect.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.png"));
    // The target is relative and is resolved from the directory of the link, so it leads to the
    // pipe beside it. The command must see what the link leads to and refuse that too.
    ASSERT_EQ(symlink("pipe.png", QFile::encodeName(link).constData()), 0);
    for (const QString& output : {fifo, link}) {
        for (const QStringList& arguments :
             {QStringList{"render-screen", screen, output},
              QStringList{"render-picture", kPictures + "colours.png", output}}) {
            const CliRun run = runCli(arguments);
            EXPECT_EQ(run.status, 1) << arguments.join(' ').toStdString();
            EXPECT_EQ(run.err, "shelvio-cli: " + QFile::encodeName(output).toStdString() +
                                   ": is not a regular file; left as it is\n");
        }
    }
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it. Together the two checks show
    // that neither the link nor the pipe was replaced by a regular file.
    ASSERT_EQ(lstat(QFile::encodeName(link).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // The same screen written to a file, as the picture to compare standard output with.
    const QString file = dir.filePath(QStringLiteral("file.png"));
    ASSERT_EQ(runCli({"render-screen", screen, file}).status, 0);
    for (const QStringList& arguments :
         {QStringList{"render-screen", screen, "-"},
          QStringList{"render-picture", kPictures + "colours.png", "-"}}) {
        const CliRun run = runCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        QImage image;
        // Standard output must hold the PNG alone, as loading starts at its first byte. With no
        // suffix to go by, "-" gives PNG. The conversion keeps zero bytes, since a std::string
        // knows its length.
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(run.out), "PNG"));
        if (arguments.front() == "render-screen") {
            EXPECT_EQ(image, QImage(file));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("-"))));
}

} // namespace
