// shelvio-thumbnailer -s SIZE INPUT OUTPUT: the loading screen of a tape,
// snapshot, disk or screen file as a PNG of at most SIZE pixels on its longer
// side, for file managers that follow the freedesktop thumbnailer convention
// (data/thumbnailers/shelvio.thumbnailer). INPUT is a path or a file:// URI.
// Exit 0 with the PNG written, 1 when the file holds no screen or the PNG
// cannot be written, 2 on a wrong command line.
//
// The program starts without Qt: it reads the file, takes the screen out with
// the spectrum/ readers, draws it with the screen view's own code and writes
// the PNG with zlib.

#include "spectrum/spectrumcontents.h"
#include "spectrum/zxdisplay.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kLargest = std::size_t{64} << 20;

int usage() {
    std::fputs("usage: shelvio-thumbnailer -s SIZE INPUT OUTPUT\n", stderr);
    return 2;
}

int fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "shelvio-thumbnailer: %s: %s\n", file.c_str(), why.c_str());
    return 1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A file:// URI as a path (its %XX escapes undone); anything else as it is.
std::string pathOf(const std::string& input) {
    const std::string scheme = "file://";
    if (input.compare(0, scheme.size(), scheme) != 0)
        return input;
    std::string path;
    std::size_t at = input.find('/', scheme.size()); // skips a host name
    if (at == std::string::npos)
        return {};
    for (; at < input.size(); ++at) {
        if (input[at] == '%' && at + 2 < input.size() && hexValue(input[at + 1]) >= 0 &&
            hexValue(input[at + 2]) >= 0) {
            path.push_back(char(hexValue(input[at + 1]) * 16 + hexValue(input[at + 2])));
            at += 2;
        } else {
            path.push_back(input[at]);
        }
    }
    return path;
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    put32(out, std::uint32_t(crc32(0, bytes, uInt(out.size() - start))));
}

// An 8-bit RGB PNG of the picture.
bool encodePng(const PixelBuffer& picture, std::string& png) {
    std::string raw;
    raw.reserve(std::size_t(picture.Height) * (1 + 3 * std::size_t(picture.Width)));
    for (int y = 0; y < picture.Height; ++y) {
        raw.push_back('\0'); // no filter
        const std::uint32_t* row = picture.Row(y);
        for (int x = 0; x < picture.Width; ++x) {
            raw.push_back(char((row[x] >> 16) & 0xFF));
            raw.push_back(char((row[x] >> 8) & 0xFF));
            raw.push_back(char(row[x] & 0xFF));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, std::uint32_t(picture.Width));
    put32(header, std::uint32_t(picture.Height));
    header +=
        std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return true;
}

// Written under a temporary name beside output and renamed over it, so a
// reader never sees half a picture.
bool writeFile(const std::string& output, const std::string& bytes) {
    const std::string temporary = output + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int size = 0;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-s" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 1 || value > 4096)
                return usage();
            size = int(value);
        } else if (argument.size() > 2 && argument.compare(0, 2, "-s") == 0) {
            size = std::atoi(argument.c_str() + 2);
        } else {
            operands.push_back(argument);
        }
    }
    if (size < 1 || operands.size() != 2)
        return usage();
    const std::string input = pathOf(operands[0]);
    std::string bytes;
    if (std::FILE* file = std::fopen(input.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < kLargest)
            bytes.append(buffer, got);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed)
            return fail(input, "cannot read the file");
    } else {
        return fail(input, std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (bytes.size() >= kLargest)
        return fail(input, "the file is too large");
    Result<SpectrumContents> contents = readSpectrumContents(
        input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!contents)
        return fail(input, contents.errorString());
    if (!contents->screen)
        return fail(input, "this " + contents->kindName() + " holds no screen");
    // The zoom of the screen view that fits the size: cells drawn whole at
    // 200 % and more, the view's own reduction below 100 %.
    const int zoom = std::max(1, std::min(800, size * 100 / kScreenWidth));
    const int drawn = zoom >= 100 ? zoom / 100 * 100 : zoom;
    const ScreenBytes& screen = *contents->screen;
    const PixelBuffer picture = renderScreenPicture(
        std::string_view(reinterpret_cast<const char*>(screen.data()), screen.size()), drawn, false,
        true, false);
    std::string png;
    if (!encodePng(picture, png))
        return fail(operands[1], "cannot make the picture");
    if (!writeFile(operands[1], png))
        return fail(operands[1], std::string("cannot write the file: ") + std::strerror(errno));
    return 0;
}
