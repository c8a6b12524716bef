#pragma once
// Drawing Spectrum screens and character cells into 32-bit pixel buffers, and the
// reduction filter that shrinks them. The screen view and shelvio-cli share this
// code, so both show a screen pixel for pixel alike.

#include "spectrum/pixelbuffer.h"
#include "spectrum/spectrumcolors.h"

#include <array>
#include <cstdint>
#include <string_view>

constexpr int kScreenDataSize = 6912;
constexpr int kScreenPixelBytes = 6144;
constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;

// Offset of the pixel byte for column c (0–31) of pixel line j (0–7) of character row r (0–23).
constexpr int screenPixelOffset(int row, int line, int column) {
    return 2048 * (row / 8) + 256 * line + 32 * (row % 8) + column;
}
constexpr int screenAttributeOffset(int row, int column) {
    return kScreenPixelBytes + 32 * row + column;
}

// Draws one 8 x 8 character cell at (8k x, 8k y), each pixel as a k x k square;
// with the flash phase set, a flashing cell shows ink and paper exchanged.
// Parts outside the target are clipped.
void RenderCell(const std::uint8_t pixels[8], std::uint8_t attribute, int column, int row,
                int scale, const PaletteEntries& palette, bool flashPhase, PixelBuffer& target);

// Draws rows x columns cells of 8 pixel bytes (monochrome: black on white) or of
// 8 pixel bytes and an attribute byte (global palette, flash not applied).
// False, with the target untouched, when data is not exactly that long.
bool RenderCharacterBlocks(std::string_view data, PixelBuffer& target, int columns, int rows,
                           bool monochrome);

// Nearest-pixel stretching copy of the whole source onto the target's present size.
void stretchCopy(const PixelBuffer& source, PixelBuffer& target);

// Fills the target (at its present size) with the source reduced by box averages
// (fixed-point factor 65525 / box area) and sharpened; falls back to StretchCopy
// when the target is not smaller or a box would be empty.
void Downscale(const PixelBuffer& source, PixelBuffer& target);

// The state of a screen view without the window: screen data, zoom, stretch,
// colour grid, colours and flash phase, and the screen bitmap drawn from them.
class ScreenRenderer final {
public:
    ScreenRenderer();

    // Copies 6912 bytes (shorter data is padded with zero bytes) and rebuilds.
    void SetScreenData(std::string_view data);
    // 6144 zero pixel bytes and 768 attributes 56 (black ink on white paper).
    void ShowBlankScreen();
    const std::array<std::uint8_t, kScreenDataSize>& screenData() const { return m_data; }

    int zoom() const { return m_zoom; }
    bool stretch() const { return m_stretch; }
    bool grid() const { return m_grid; }
    bool colours() const { return m_colours; }
    bool flashPhase() const { return m_flashPhase; }
    void SetZoom(int percentage) { m_zoom = percentage; }
    void setStretch(bool on) { m_stretch = on; }
    void setGrid(bool on) { m_grid = on; }
    void setColours(bool on) { m_colours = on; }
    void setFlashPhase(bool on) { m_flashPhase = on; }

    // Cells are drawn at zoom / 100 when the zoom is a multiple of 100 and
    // stretch is off, else at 1.
    int cellScale() const;
    // Sizes the bitmap for zoom and stretch (the content is redrawn by Rebuild).
    void layout();
    // Draws every cell into the bitmap; true when any drawn cell flashes.
    bool rebuild();
    const PixelBuffer& bitmap() const { return m_bitmap; }
    bool hasFlashingCells() const { return m_hasFlash; }

    // The paint box size with stretch off: zoom x 256 / 100 by zoom x 192 / 100.
    int fixedBoxWidth() const { return m_zoom * kScreenWidth / 100; }
    int fixedBoxHeight() const { return m_zoom * kScreenHeight / 100; }

    // What a paint box of the given size shows: the bitmap itself when it is
    // copied 1:1, else scratch filled by Downscale or StretchCopy.
    const PixelBuffer& compose(int boxWidth, int boxHeight, PixelBuffer& scratch) const;

private:
    std::array<std::uint8_t, kScreenDataSize> m_data{};
    int m_zoom = 100;
    bool m_stretch = true;
    bool m_grid = false;
    bool m_colours = true;
    bool m_flashPhase = false;
    bool m_hasFlash = false;
    PixelBuffer m_bitmap;
};

// A screen as the view shows it with stretch off, at its paint box size.
PixelBuffer renderScreenPicture(std::string_view data, int zoom, bool grid, bool colours,
                                bool flashPhase);
