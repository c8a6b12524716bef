#pragma once
// A plain 32-bit picture: rows from the top, pixels 0xFFRRGGBB (the layout of
// QImage::Format_RGB32), so a view can show it without converting.

#include <algorithm>
#include <cstdint>
#include <vector>

class QImage;

struct PixelBuffer {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    PixelBuffer() = default;
    PixelBuffer(int width, int height, std::uint32_t fill = 0xFF000000u) {
        resize(width, height, fill);
    }

    // Negative sizes count as 0; every pixel becomes fill. (Here in the header,
    // so that drawing a screen needs nothing of Qt.)
    void resize(int width, int height, std::uint32_t fill = 0xFF000000u) {
        Width = std::max(width, 0);
        Height = std::max(height, 0);
        Pixels.assign(std::size_t(Width) * std::size_t(Height), fill);
    }
    bool isEmpty() const { return Width <= 0 || Height <= 0; }
    std::uint32_t* Row(int y) { return Pixels.data() + std::size_t(y) * std::size_t(Width); }
    const std::uint32_t* Row(int y) const {
        return Pixels.data() + std::size_t(y) * std::size_t(Width);
    }
    std::uint32_t at(int x, int y) const { return Row(y)[x]; }
    bool operator==(const PixelBuffer& other) const = default;
};

// An opaque pixel from a pixel value 0x00RRGGBB.
constexpr std::uint32_t opaquePixel(std::uint32_t pixel) {
    return pixel | 0xFF000000u;
}

// A QImage that shares the buffer's pixels (valid while the buffer lives unchanged).
QImage wrapImage(const PixelBuffer& buffer);
// A copy of any QImage as an opaque buffer: the picture laid over black, so
// transparent areas come out black and half-transparent ones darkened.
PixelBuffer bufferFromImage(const QImage& image);
