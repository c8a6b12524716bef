#include "spectrum/pictureformat.h"

#include "engine/asciitext.h"
#include "engine/textcodec.h"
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

namespace {

constexpr int kSevenUpFormat = 13;
constexpr int kQpxFormat = 57;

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
        return nullptr;
    }
}

} // namespace

bool isInlayPictureFormat(int format) {
    return format == kSevenUpFormat || (format >= 33 && format <= 36) || format == kQpxFormat;
}

int ReadPictureFile(TSpectrumFile& list, QIODevice& stream, int format) {
    if (format == kSevenUpFormat)
        return ReadSevenUpFile(list, stream);
    for (const PictureName& picture : kPictureNames) {
        if (picture.Format != format)
            continue;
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
        QByteArray array = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        QBuffer buffer(&array);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoTransform(true);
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
    QFile file(pathString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
