// The Spectrum picture readers over any bytes; the first byte chooses: 0
// SevenUp (the file's blocks, then the first colour map drawn), 1 QPX text,
// 2 a screen (the next byte the zoom, grid, colour and flash choice, the rest
// padded or cut to 6912 bytes). A picture drawn must fill its size.
#include "fuzztarget.h"

#include "engine/asciitext.h"
#include "spectrum/pictureformat.h"
#include "spectrum/qpxformat.h"
#include "spectrum/sevformat.h"
#include "spectrum/spectrumfile.h"
#include "spectrum/zxdisplay.h"

#include <QBuffer>
#include <QByteArray>

namespace {

void checkFilled(const PixelBuffer& picture) {
    if (picture.Pixels.size() != std::size_t(picture.Width) * std::size_t(picture.Height))
        __builtin_trap();
}

} // namespace

SHELVIO_FUZZ_TARGET(fuzzSpectrumPictures) {
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        QByteArray bytes(rest.data(), qsizetype(rest.size()));
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TSpectrumFile list;
        ReadSevenUpFile(list, stream);
        for (int i = 0; i < list.BlockCount(); ++i) {
            if (list.BlockType(i) != kBlockColourCharMap)
                continue;
            PixelBuffer picture;
            if (BlockToBitmap(picture, list, i, true))
                checkFilled(picture);
            PixelBuffer reduced(7, 5);
            if (BlockToBitmap(reduced, list, i, false))
                checkFilled(reduced);
            break;
        }
        break;
    }
    case 1: {
        PixelBuffer picture;
        if (ParseQpxText(splitLines(rest), picture) == kQpxOk)
            checkFilled(picture);
        break;
    }
    default: {
        if (rest.empty())
            return 0;
        const std::uint8_t choice = std::uint8_t(rest[0]);
        std::string screen(rest.substr(1, kScreenDataSize));
        screen.resize(kScreenDataSize, '\0');
        const int zoom = 1 + (choice & 0x0F) * 25; // 1 to 376 %
        checkFilled(renderScreenPicture(screen, zoom, (choice & 0x10) != 0, (choice & 0x20) != 0,
                                        (choice & 0x40) != 0));
        break;
    }
    }
    return 0;
}
