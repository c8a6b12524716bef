// shelvio-cli render-screen and render-picture: Spectrum screens and inlay
// pictures written as PNG or binary PPM, drawn by the same code as the windows.

#include "cli/commands.h"
#include "engine/velmora.h"
#include "spectrum/pictureformat.h"
#include "spectrum/zxdisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kBadUsage = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s\nTry 'shelvio-cli --help'.\n", message.c_str());
    return kBadUsage;
}

int FileError(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s: %s\n", file.c_str(), message.c_str());
    return kBadFile;
}

// Qt's image readers come as plugins, which are found through an application object.
std::unique_ptr<QCoreApplication> EnsureApplication() {
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 1;
    static char name[] = "shelvio-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

bool EndsWithPpm(const std::string& file) {
    return file.size() >= 4 && SameTextAscii(std::string_view(file).substr(file.size() - 4), ".ppm");
}

// Binary PPM (P6, 8 bits per channel) for names ending in ".ppm", else PNG.
// The file appears only when it was written whole.
int WritePicture(const TPixelBuffer& picture, const std::string& out) {
    QSaveFile file(QString::fromStdString(out));
    if (!file.open(QIODevice::WriteOnly))
        return FileError(out, "cannot write the file: " + file.errorString().toStdString());
    if (EndsWithPpm(out)) {
        std::string bytes = "P6\n" + std::to_string(picture.Width) + " " + std::to_string(picture.Height) + "\n255\n";
        bytes.reserve(bytes.size() + picture.Pixels.size() * 3);
        for (const std::uint32_t pixel : picture.Pixels) {
            bytes.push_back(char((pixel >> 16) & 0xFF));
            bytes.push_back(char((pixel >> 8) & 0xFF));
            bytes.push_back(char(pixel & 0xFF));
        }
        if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return FileError(out, "cannot write the file: " + file.errorString().toStdString());
    } else if (!WrapImage(picture).save(&file, "PNG")) {
        return FileError(out, "cannot write the file: " + file.errorString().toStdString());
    }
    if (!file.commit())
        return FileError(out, "cannot write the file: " + file.errorString().toStdString());
    return kOk;
}

bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

int CommandRenderScreen(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    int zoom = 100;
    bool grid = false;
    bool colours = true;
    bool flash = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (argument == "--grid") {
            grid = true;
        } else if (argument == "--no-colours") {
            colours = false;
        } else if (argument == "--flash") {
            flash = true;
        } else if (argument == "--zoom") {
            if (i + 1 >= args.size())
                return UsageError("--zoom needs a percentage");
            zoom = StrToIntDefTrim(args[++i], -1);
            if (zoom < 1 || zoom > 800)
                return UsageError("--zoom takes a percentage from 1 to 800, not " + args[i]);
        } else if (IsOption(argument)) {
            return UsageError("unknown option " + argument);
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
        return UsageError("render-screen needs a screen file and an output file");
    QFile file(QString::fromStdString(files[0]));
    if (!file.open(QIODevice::ReadOnly))
        return FileError(files[0], "cannot read the file: " + file.errorString().toStdString());
    const QByteArray data = file.read(kScreenDataSize + 1);
    if (data.size() != kScreenDataSize)
        return FileError(files[0], "gives no picture: a screen file holds exactly 6912 bytes, this one " +
                                       std::to_string(file.size()));
    const TPixelBuffer picture =
        RenderScreenPicture(std::string_view(data.constData(), std::size_t(data.size())), zoom, grid, colours, flash);
    const auto application = EnsureApplication();
    return WritePicture(picture, files[1]);
}

int CommandRenderPicture(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& argument : args) {
        if (IsOption(argument))
            return UsageError("unknown option " + argument);
        files.push_back(argument);
    }
    if (files.size() != 2)
        return UsageError("render-picture needs a picture file and an output file");
    const auto application = EnsureApplication();
    if (!QFile::exists(QString::fromStdString(files[0])))
        return FileError(files[0], "no such file");
    TPixelBuffer picture;
    if (!LoadPictureFile(files[0], picture))
        return FileError(files[0], "gives no picture (BMP, GIF, JPEG, PNG, QPX and SevenUp pictures are read)");
    return WritePicture(picture, files[1]);
}
