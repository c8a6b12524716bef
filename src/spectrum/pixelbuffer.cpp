#include "spectrum/pixelbuffer.h"

#include <QImage>

#include <algorithm>
#include <cstring>

QImage wrapImage(const PixelBuffer& buffer) {
    if (buffer.isEmpty())
        return {};
    // The const data constructor copies nothing; the row stride is given in bytes, 4 per pixel.
    return QImage(reinterpret_cast<const uchar*>(buffer.Pixels.data()), buffer.Width, buffer.Height,
                  qsizetype(buffer.Width) * 4, QImage::Format_RGB32);
}

PixelBuffer bufferFromImage(const QImage& image) {
    PixelBuffer buffer;
    if (image.isNull())
        return buffer;
    // Premultiplied colours are the picture laid over black: a half-transparent
    // pixel comes out half as bright, as a fully transparent one comes out black.
    const QImage rgb =
        image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32);
    buffer.resize(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        std::uint32_t* target = buffer.Row(y);
        for (int x = 0; x < rgb.width(); ++x)
            target[x] = opaquePixel(source[x] & 0xFFFFFFu);
    }
    return buffer;
}
