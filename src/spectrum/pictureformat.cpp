#include "spectrum/pictureformat.h"

#include "engine/asciitext.h"
#include "engine/regularfile.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"
#include "spectrum/qpxformat.h"
#include "spectrum/sevformat.h"
#include "spectrum/spectrumfile.h"
#include "spectrum/zxdisplay.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int kSevenUpFormat = 13;
constexpr int kQpxFormat = 57;

// Type is stored as the block's second argument and comes back as field 3 in BlockToBitmap, where
// PictureKind turns it into the choice of decoder.
struct PictureName {
    int Format;
    const char* Name;
    const char* Type;
};
constexpr PictureName kPictureNames[] = {{33, "BMP-picture", "BMP"},
                                         {34, "GIF-picture", "GIF"},
                                         {35, "JPG-picture", "JPG"},
                                         {36, "PNG-picture", "PNG"},
                                         {kQpxFormat, "QPX-picture", "QPX"}};

// Qt's reader format for a picture kind (1 GIF, 2 JPEG, 3 BMP, 5 PNG).
const char* readerFormat(int kind) {
    switch (kind) {
    case 1:
        return "gif";
    case 2:
        return "jpeg";
    case 3:
        return "bmp";
    case 5:
        return "png";
    default:
        // Null sends BlockToBitmap on to the kinds decoded without Qt: 4 for QPX text and 6 for
        // character maps.
        return nullptr;
    }
}

std::uint32_t little16(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
}

std::uint32_t little32(const std::string& bytes, std::size_t at) {
    return little16(bytes, at) | little16(bytes, at + 2) << 16;
}

// Whether a Windows bitmap holds all the pixel data its header declares. Qt's
// reader shows a cut file with the missing rows left as whatever memory held.
bool bitmapIsComplete(const std::string& bytes) {
    if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0)
        return true; // not a bitmap Qt reads; its reader decides
    const std::uint64_t offset = little32(bytes, 10);
    const std::uint32_t headerSize = little32(bytes, 14);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        width = little16(bytes, 18);
        height = little16(bytes, 20);
        bits = little16(bytes, 24);
    } else {
        if (bytes.size() < 34)
            return false;
        const auto signedWidth = static_cast<std::int32_t>(little32(bytes, 18));
        const auto signedHeight = static_cast<std::int32_t>(little32(bytes, 22));
        width = std::uint64_t(std::abs(std::int64_t(signedWidth)));
        height = std::uint64_t(std::abs(std::int64_t(signedHeight)));
        bits = little16(bytes, 28);
        compression = little32(bytes, 30);
    }
    if (compression == 0 || compression == 3 || compression == 6) {
        const std::uint64_t stride = (width * bits + 31) / 32 * 4;
        return offset <= bytes.size() && stride * height <= bytes.size() - offset;
    }
    if (compression == 1 || compression == 2) {
        // Run-length data: complete when its end-of-bitmap mark is there.
        std::uint64_t at = offset;
        while (at + 2 <= bytes.size()) {
            const auto count = std::uint8_t(bytes[at]);
            const auto code = std::uint8_t(bytes[at + 1]);
            at += 2;
            if (count != 0 || code == 0)
                continue;
            if (code == 1)
                return true;
            if (code == 2) {
                at += 2;
                continue;
            }
            const std::uint64_t literal = compression == 1 ? code : (code + 1u) / 2;
            at += (literal + 1) / 2 * 2;
        }
        return false;
    }
    return true;
}

// Whether a GIF holds its first picture whole: the chain of data sub-blocks
// of the first image must end inside the file. Qt's reader shows a cut picture
// with the missing part left as whatever memory held.
bool gifIsComplete(const std::string& bytes) {
    if (bytes.size() < 13 || bytes.compare(0, 3, "GIF") != 0)
        return true; // not a GIF; Qt's reader decides
    const auto skipTable = [](std::uint8_t flags) -> std::size_t {
        return (flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0;
    };
    // The sub-blocks that start at at; false when they run past the end.
    const auto skipBlocks = [&bytes](std::size_t& at) {
        while (at < bytes.size()) {
            const auto length = std::uint8_t(bytes[at]);
            ++at;
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    std::size_t at = 13 + skipTable(std::uint8_t(bytes[10]));
    while (at < bytes.size()) {
        const auto introducer = std::uint8_t(bytes[at]);
        if (introducer == 0x21) {
            at += 2;
            if (!skipBlocks(at))
                return false;
        } else if (introducer == 0x2C) {
            if (at + 10 > bytes.size())
                return false;
            at += 10 + skipTable(std::uint8_t(bytes[at + 9]));
            ++at; // the code size of the compressed data
            return skipBlocks(at);
        } else {
            return false; // the trailer or damage before any picture
        }
    }
    return false;
}

// Pictures up to this many pixels are decoded at their own size; larger ones
// (big scans) are decoded reduced to fit it, keeping their proportions. 64 Mi
// pixels (256 MiB in 32 bits) holds an A3 page scanned at 600 dpi.
constexpr std::int64_t kLargestPicturePixels = 64ll * 1024 * 1024;
// What Qt's readers may take for one picture, up from Qt's 128 MB, which
// refuses an A4 page at 600 dpi: a reader that cannot reduce while decoding
// needs the whole picture before it is reduced.
constexpr int kReaderMemoryLimitMiB = 512;

// The picture's size once decoded: its own, or reduced to kLargestPicturePixels.
QSize decodedSize(const QSize& size) {
    const std::int64_t pixels = std::int64_t(size.width()) * size.height();
    if (!size.isValid() || pixels <= kLargestPicturePixels)
        return size;
    const double scale = std::sqrt(double(kLargestPicturePixels) / double(pixels));
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

} // namespace

bool isInlayPictureFormat(int format) {
    return format == kSevenUpFormat || (format >= 33 && format <= 36) || format == kQpxFormat;
}

int ReadPictureFile(TSpectrumFile& list, QIODevice& stream, int format) {
    // Success is 0 in both result enums and their failure codes do not overlap (1 to 4 against 10
    // and 11), so the SevenUp result is passed on unchanged.
    if (format == kSevenUpFormat)
        return ReadSevenUpFile(list, stream);
    for (const PictureName& picture : kPictureNames) {
        if (picture.Format != format)
            continue;
        // Counts from the present position, not from the start. A negative count has to stop here,
        // because the cast to size_t below would make it huge.
        const qint64 size = stream.size() - stream.pos();
        if (size < 0)
            return kPictureShortRead;
        BlockBytes data(std::size_t(size), 0);
        if (stream.read(reinterpret_cast<char*>(data.data()), size) != size)
            return kPictureShortRead;
        list.AddBlock(kBlockPictureData, {std::string(picture.Name), std::string(picture.Type)},
                      false, std::move(data), size);
        return kPictureOk;
    }
    return kPictureUnsupported;
}

bool BlockToBitmap(PixelBuffer& target, const TSpectrumFile& list, int index, bool naturalSize) {
    std::string values;
    if (!list.BlockValues(index, values) || list.BlockLength(index) <= 0)
        return false;
    // The values start with the block type; the description values follow.
    const int type = list.BlockType(index);
    int kind = 0;
    int columns = 0;
    int rows = 0;
    if (type == kBlockPictureData) {
        kind = PictureKind(GetField(values, 3, '\1'));
    } else if (type == kBlockColourCharMap || type == kBlockTransparentCharMap) {
        kind = 6;
        columns = StrToIntDefTrim(GetField(values, 3, '\1'), -1);
        rows = StrToIntDefTrim(GetField(values, 4, '\1'), -1);
    }
    const BlockBytes* data = list.BlockData(index);
    if (data == nullptr)
        return false;
    std::string bytes;
    CopyBlockData(data->data(),
                  std::min<std::int64_t>(list.BlockLength(index), std::int64_t(data->size())), 0,
                  bytes);

    PixelBuffer picture;
    if (const char* format = readerFormat(kind)) {
        if ((kind == 3 && !bitmapIsComplete(bytes)) || (kind == 1 && !gifIsComplete(bytes)))
            return false;
        static std::once_flag limitRaised;
        std::call_once(limitRaised,
                       [] { QImageReader::setAllocationLimit(kReaderMemoryLimitMiB); });
        QByteArray array = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        QBuffer buffer(&array);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (decodedSize(size) != size)
            reader.setScaledSize(decodedSize(size));
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        picture = bufferFromImage(image);
    } else if (kind == 4) {
        if (ParseQpxText(splitLines(bytes), picture) != kQpxOk)
            return false;
    } else if (kind == 6) {
        if (!RenderCharacterBlocks(bytes, picture, columns, rows, type == kBlockTransparentCharMap))
            return false;
    } else {
        return false;
    }
    if (picture.Width <= 1 || picture.Height <= 1)
        return false;
    if (naturalSize)
        target = std::move(picture);
    else
        Downscale(picture, target);
    return true;
}

bool LoadPictureFile(const std::string& fileName, PixelBuffer& target) {
    const int format = FormatIndexOf(fileName);
    // A named pipe or device would never end: only a regular file is read.
    const Result<int> fd = openRegularFile(fileName);
    if (!fd)
        return false;
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return false;
    }
    TSpectrumFile list;
    if (ReadPictureFile(list, file, format) != kPictureOk)
        return false;
    int index = 0;
    if (format == kSevenUpFormat) {
        index = -1;
        for (int i = 0; i < list.BlockCount() && index < 0; ++i) {
            if (list.BlockType(i) == kBlockColourCharMap)
                index = i;
        }
    }
    return BlockToBitmap(target, list, index, true);
}
