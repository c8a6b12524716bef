// shelvio-cli render-screen and render-picture: Spectrum screens and inlay
// pictures written as PNG or binary PPM, drawn by the same code as the windows.

#include "cli/commands.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "spectrum/pictureformat.h"
#include "spectrum/spectrumcontents.h"
#include "spectrum/zxdisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cli {
namespace {

// Qt's image readers come as plugins, which are found through an application object.
std::unique_ptr<QCoreApplication> ensureApplication() {
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 1;
    static char name[] = "shelvio-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

bool endsWithPpm(const std::string& file) {
    return file.size() >= 4 &&
           sameTextAscii(std::string_view(file).substr(file.size() - 4), ".ppm");
}

// Binary PPM (P6, 8 bits per channel) for names ending in ".ppm", else PNG.
// The file appears only when it was written whole.
int writePicture(const PixelBuffer& picture, const std::string& out) {
    QSaveFile file(pathString(out));
    if (!file.open(QIODevice::WriteOnly))
        return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    if (endsWithPpm(out)) {
        std::string bytes = "P6\n" + std::to_string(picture.Width) + " " +
                            std::to_string(picture.Height) + "\n255\n";
        bytes.reserve(bytes.size() + picture.Pixels.size() * 3);
        for (const std::uint32_t pixel : picture.Pixels) {
            bytes.push_back(char((pixel >> 16) & 0xFF));
            bytes.push_back(char((pixel >> 8) & 0xFF));
            bytes.push_back(char(pixel & 0xFF));
        }
        if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    } else if (!wrapImage(picture).save(&file, "PNG")) {
        return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    }
    if (!file.commit())
        return fileError(out, "cannot write the file: " + utf8Bytes(file.errorString()));
    return kOk;
}

} // namespace

int renderScreenCommand(CommandLine& line) {
    const Option zoomOption("zoom", "draw at this percentage (1 to 800)", "N", "100");
    const Option gridOption("grid", "draw the colour grid instead of the colours");
    const Option noColoursOption("no-colours", "draw black on white");
    const Option flashOption("flash", "draw flashing cells in their second phase");
    const Option memberOption("member", "take the screen of this member of the archive FILE",
                              "NAME");
    for (const Option* option :
         {&zoomOption, &gridOption, &noColoursOption, &flashOption, &memberOption})
        line.addOption(*option);
    if (!line.parse())
        return line.parseError();
    const std::vector<std::string> files = line.operands();
    const bool grid = line.isSet(gridOption);
    const bool colours = !line.isSet(noColoursOption);
    const bool flash = line.isSet(flashOption);
    const std::string zoomText = line.value(zoomOption);
    const int zoom = StrToIntDefTrim(zoomText, -1);
    if (zoom < 1 || zoom > 800)
        return usageError("--zoom takes a percentage from 1 to 800, not " + zoomText);
    if (files.size() != 2)
        return usageError("render-screen needs a file and an output file");
    const std::string member = line.value(memberOption);
    const std::string shown = member.empty() ? files[0] : files[0] + "|" + member;
    Result<SpectrumContents> contents = readSpectrumFile(files[0], member);
    if (!contents)
        return fileError(shown, "gives no picture: " + contents.errorString());
    if (!contents->screen)
        return fileError(shown,
                         "gives no picture: this " + contents->kindName() + " holds no screen" +
                             (contents->problem.empty() ? "" : " (" + contents->problem + ")"));
    if (!contents->problem.empty())
        std::fprintf(stderr, "shelvio-cli: %s: %s\n", shown.c_str(), contents->problem.c_str());
    const ScreenBytes& screen = *contents->screen;
    const PixelBuffer picture = renderScreenPicture(
        std::string_view(reinterpret_cast<const char*>(screen.data()), screen.size()), zoom, grid,
        colours, flash);
    const auto application = ensureApplication();
    return writePicture(picture, files[1]);
}

int renderPictureCommand(CommandLine& line) {
    if (!line.parse())
        return line.parseError();
    const std::vector<std::string> files = line.operands();
    if (files.size() != 2)
        return usageError("render-picture needs a picture file and an output file");
    const auto application = ensureApplication();
    if (!QFile::exists(pathString(files[0])))
        return fileError(files[0], "no such file");
    PixelBuffer picture;
    if (!LoadPictureFile(files[0], picture))
        return fileError(
            files[0], "gives no picture (BMP, GIF, JPEG, PNG, QPX and SevenUp pictures are read)");
    return writePicture(picture, files[1]);
}

} // namespace cli
