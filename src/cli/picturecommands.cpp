// shelvio-cli render-screen and render-picture: Spectrum screens and inlay
// pictures written as PNG or binary PPM, drawn by the same code as the windows.

#include "cli/commands.h"
#include "engine/regularfile.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "spectrum/pictureformat.h"
#include "spectrum/spectrumcontents.h"
#include "spectrum/zxdisplay.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace cli {
namespace {

// Qt's image readers come as plugins, which are found through an application object.
std::unique_ptr<QCoreApplication> ensureApplication() {
    // Qt allows one application object at a time, so an existing one is used and the caller gets
    // null, with nothing to own.
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    // QCoreApplication keeps a reference to argc and the argv pointers for its whole life, and the
    // object outlives this call, so these have static storage.
    static int argc = 1;
    static char name[] = "shelvio-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Case is folded, so "A.PPM" counts too. The length test comes first because size() - 4 is
// unsigned and would wrap for a shorter name.
bool endsWithPpm(const std::string& file) {
    return file.size() >= 4 &&
           sameTextAscii(std::string_view(file).substr(file.size() - 4), ".ppm");
}

// Binary PPM (P6, 8 bits per channel) for names ending in ".ppm", else PNG.
// The file appears only when it was written whole.
// "-" writes the PNG to standard output. An existing output that is no
// regular file (a FIFO, a device) is refused and left as it is: the saved file
// would take its place.
int writePicture(const PixelBuffer& picture, const std::string& out) {
    // Tested before any file check, so a file really named "-" has to be given as "./-".
    if (out == "-") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Encoded in memory first: a failed encoding leaves standard output empty instead of
        // holding half a picture.
        if (!wrapImage(picture).save(&buffer, "PNG"))
            return failure("standard output: cannot make the PNG picture");
        writeOut(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return kOk;
    }
    if (const std::string reason = notRegularFileReason(out); !reason.empty())
        return fileError(out, reason + "; left as it is");
    // QSaveFile writes to a temporary file beside the target. Each return before commit() drops it
    // and leaves an earlier output as it was.
    QSaveFile file(pathString(out));
    if (!file.open(QIODevice::WriteOnly))
        return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    if (endsWithPpm(out)) {
        // A 256 by 192 picture gets the header "P6", "256 192", "255", each ended by a line feed;
        // the pixel bytes must follow directly.
        std::string bytes = "P6\n" + std::to_string(picture.Width) + " " +
                            std::to_string(picture.Height) + "\n255\n";
        bytes.reserve(bytes.size() + picture.Pixels.size() * 3);
        for (const std::uint32_t pixel : picture.Pixels) {
            // Red lies in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the top byte is
            // dropped. 0xFF102030 is written as 10 20 30.
            bytes.push_back(char((pixel >> 16) & 0xFF));
            bytes.push_back(char((pixel >> 8) & 0xFF));
            bytes.push_back(char(pixel & 0xFF));
        }
        if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    } else if (!wrapImage(picture).save(&file, "PNG")) {
        return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    }
    // Only here does the output take its final name; an earlier write error also makes commit()
    // fail.
    if (!file.commit())
        return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    return kOk;
}

} // namespace

int renderScreenCommand(CommandLine& line) {
    const std::vector<std::string> files = line.operands();
    const bool grid = line.isSet(kGridOption);
    const bool colours = !line.isSet(kNoColoursOption);
    const bool flash = line.isSet(kFlashOption);
    const std::string zoomText = line.value(kZoomOption);
    // The default -1 lies outside the range, so empty text, "abc" and "801" all end in the same
    // usage error. "$64" passes as 100.
    const int zoom = StrToIntDefTrim(zoomText, -1);
    if (zoom < 1 || zoom > 800)
        return usageError("--zoom takes a percentage from 1 to 800, not " + zoomText);
    if (files.size() != 2)
        return usageError("render-screen needs a file and an output file");
    const std::string member = line.value(kMemberOption);
    // Messages name the member after a bar, as in "games.zip|title.scr".
    const std::string shown = member.empty() ? files[0] : files[0] + "|" + member;
    Result<SpectrumContents> contents = readSpectrumFile(files[0], member);
    if (!contents)
        return fileError(shown, "gives no picture: " + contents.errorString());
    if (!contents->screen)
        return fileError(shown,
                         "gives no picture: this " + contents->kindName() + " holds no screen" +
                             (contents->problem.empty() ? "" : " (" + contents->problem + ")"));
    // A screen was found despite the problem, so this is only a warning and the picture is still
    // drawn. It goes to standard error because standard output may carry the PNG.
    if (!contents->problem.empty())
        std::fprintf(stderr, "shelvio-cli: %s: %s\n", shown.c_str(), contents->problem.c_str());
    const ScreenBytes& screen = *contents->screen;
    const PixelBuffer picture = renderScreenPicture(
        std::string_view(reinterpret_cast<const char*>(screen.data()), screen.size()), zoom, grid,
        colours, flash);
    // Kept in a named variable so that the application lives until writePicture has returned.
    const auto application = ensureApplication();
    return writePicture(picture, files[1]);
}

int renderPictureCommand(CommandLine& line) {
    const std::vector<std::string> files = line.operands();
    if (files.size() != 2)
        return usageError("render-picture needs a picture file and an output file");
    // Made before the loading, unlike in renderScreenCommand, because here Qt's plugins may be
    // needed to read the input as well.
    const auto application = ensureApplication();
    if (!QFile::exists(pathString(files[0])))
        return fileError(files[0], "no such file");
    // Opened only to learn whether it can be read as a regular file. The descriptor is closed at
    // once, since LoadPictureFile takes the name.
    if (const Result<int> input = openRegularFile(files[0]); !input)
        return fileError(files[0], "cannot read the file: " + input.errorString());
    else
        ::close(*input);
    PixelBuffer picture;
    if (!LoadPictureFile(files[0], picture))
        return fileError(
            files[0], "gives no picture (BMP, GIF, JPEG, PNG, QPX and SevenUp pictures are read)");
    return writePicture(picture, files[1]);
}

} // namespace cli
