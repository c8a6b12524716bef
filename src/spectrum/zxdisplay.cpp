/*
 * Turns Spectrum pixel and attribute bytes into 32-bit pixels and fits the result to a wanted
 * size. ScreenRenderer keeps the raw screen bytes in m_data; rebuild reads them cell by cell and
 * draws them through RenderCell and DrawCell into m_bitmap. Compose then hands out that bitmap or
 * resamples it into the caller's scratch buffer, with Downscale for reductions and stretchCopy for
 * the rest. The setters for zoom, stretch, grid, colours and flash phase only store a value, so
 * rebuild must run before the bitmap reflects them.
 */
#include "spectrum/zxdisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr std::uint32_t kBlackPixel = 0xFF000000u;

// Clips the square to the target before writing, so callers may pass positions partly or wholly
// outside. With left = -3 and side = 8, only columns 0 to 4 are filled.
void fillSquare(PixelBuffer& target, int left, int top, int side, std::uint32_t pixel) {
    const int x0 = std::max(left, 0);
    const int x1 = std::min(left + side, target.Width);
    if (x0 >= x1)
        return;
    for (int y = std::max(top, 0); y < std::min(top + side, target.Height); ++y)
        std::fill(target.Row(y) + x0, target.Row(y) + x1, pixel);
}

// Draws an 8 x 8 cell at (left, top), each pixel a scale x scale square.
void DrawCell(const std::uint8_t pixels[8], std::uint32_t ink, std::uint32_t paper, int left,
              int top, int scale, PixelBuffer& target) {
    // The direct path writes without clipping, so it is taken only when the whole cell lies inside
    // the target. Any other cell goes pixel by pixel through fillSquare, which clips.
    if (scale == 1 && left >= 0 && top >= 0 && left + 8 <= target.Width &&
        top + 8 <= target.Height) {
        for (int j = 0; j < 8; ++j) {
            std::uint32_t* row = target.Row(top + j) + left;
            const unsigned bits = pixels[j];
            // The top bit is the leftmost pixel: a byte of 0x81 sets pixels 0 and 7.
            for (int i = 0; i < 8; ++i)
                row[i] = (bits & (0x80u >> i)) != 0 ? ink : paper;
        }
        return;
    }
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            const bool set = (pixels[j] & (0x80u >> i)) != 0;
            fillSquare(target, left + i * scale, top + j * scale, scale, set ? ink : paper);
        }
    }
}

// Box edges: edge[i] = R(i * factor) for i = 0 … count, R rounding halves to even.
// False when a box would be empty or run past the source.
bool boxEdges(int sourceSize, int targetSize, std::vector<int>& edges) {
    // The target size must not be zero; Downscale rules that out before calling. For 256 reduced
    // to 100 the factor is 2.56 and the edges begin 0, 3, 5, 8, 10, so boxes are 3 or 2 pixels
    // wide.
    const float factor = float(sourceSize) / float(targetSize);
    edges.resize(std::size_t(targetSize) + 1);
    for (int i = 0; i <= targetSize; ++i)
        edges[std::size_t(i)] = int(std::nearbyintf(float(i) * factor));
    // An empty box would have area 0, by which Downscale would divide. It arises when this
    // dimension grows: from 256 to 300, i = 3 and i = 4 both round to edge 3.
    for (int i = 0; i < targetSize; ++i) {
        if (edges[std::size_t(i) + 1] <= edges[std::size_t(i)])
            return false;
    }
    // Downscale reads source pixels up to the last edge, so float rounding must not carry it past
    // the source.
    return edges.back() <= sourceSize;
}

int channel(std::uint32_t pixel, int shift) {
    return int((pixel >> shift) & 0xFF);
}

// Works in place from top to bottom: the row above has already been sharpened (except row 0), the
// row below has not. The outermost rows and columns keep their values.
void sharpen(PixelBuffer& target) {
    const int width = target.Width;
    for (int y = 1; y < target.Height - 1; ++y) {
        const std::uint32_t* up = target.Row(y - 1);
        std::uint32_t* centre = target.Row(y);
        const std::uint32_t* down = target.Row(y + 1);
        for (int x = 1; x < width - 1; ++x) {
            std::uint32_t result = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                const int sum = channel(up[x - 1], shift) + channel(up[x + 1], shift) +
                                channel(down[x - 1], shift) + channel(down[x + 1], shift);
                // The weights, 12 for the centre and -1 for each diagonal neighbour, add up to 8,
                // so flat areas keep their value. A centre of 200 among 100s gives (2400 - 400) /
                // 8 = 250; a centre of 0 among 200s gives -100, clamped to 0.
                const int value = std::clamp((12 * channel(centre[x], shift) - sum) / 8, 0, 255);
                result |= std::uint32_t(value) << shift;
            }
            centre[x] = result;
        }
    }
}

} // namespace

void RenderCell(const std::uint8_t pixels[8], std::uint8_t attribute, int column, int row,
                int scale, const PaletteEntries& palette, bool flashPhase, PixelBuffer& target) {
    int ink = attribute & 7;
    int paper = (attribute >> 3) & 7;
    // Bits 0x40 and 0x80 choose one of four groups of 16 palette entries, 8 for ink followed by 8
    // for paper. The highest index reached is 48 + 8 + 7 = 63. Attribute 56 uses entries 0 and 15,
    // attribute 120 entries 16 and 31.
    const int base = ((attribute & 0x40) != 0 ? 16 : 0) + ((attribute & 0x80) != 0 ? 32 : 0);
    // The colour numbers are swapped, not the finished pixels, so each is still looked up in its
    // own half of the group. Attribute 0x87 uses entries 39 and 40, and 32 and 47 in the flash
    // phase.
    if (flashPhase && (attribute & 0x80) != 0)
        std::swap(ink, paper);
    const std::uint32_t inkPixel = opaquePixel(ColorRefToPixel(palette[std::size_t(base + ink)]));
    const std::uint32_t paperPixel =
        opaquePixel(ColorRefToPixel(palette[std::size_t(base + 8 + paper)]));
    // A scale below 1 counts as 1, for the cell's position as well as its size.
    const int side = 8 * std::max(scale, 1);
    DrawCell(pixels, inkPixel, paperPixel, side * column, side * row, std::max(scale, 1), target);
}

bool RenderCharacterBlocks(std::string_view data, PixelBuffer& target, int columns, int rows,
                           bool monochrome) {
    // A negative count would become a huge value in the conversion to size_t below.
    if (columns < 0 || rows < 0)
        return false;
    const std::size_t cellBytes = monochrome ? 8 : 9;
    // 32 x 24 cells take 6912 bytes with attributes and 6144 without. Zero cells with empty data
    // pass and give an empty picture.
    if (data.size() != std::size_t(columns) * std::size_t(rows) * cellBytes)
        return false;
    const PaletteEntries& palette = globalPalette().entries();
    PixelBuffer picture(8 * columns, 8 * rows);
    const auto* cell = reinterpret_cast<const std::uint8_t*>(data.data());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column, cell += cellBytes) {
            std::uint32_t ink = kBlackPixel;
            std::uint32_t paper = kWhitePixel;
            if (!monochrome) {
                int inkIndex = 0;
                int paperIndex = 0;
                AttributeIndices(cell[8], inkIndex, paperIndex);
                ink = opaquePixel(ColorRefToPixel(ColourAt(palette, inkIndex)));
                paper = opaquePixel(ColorRefToPixel(ColourAt(palette, paperIndex)));
            }
            DrawCell(cell, ink, paper, 8 * column, 8 * row, 1, picture);
        }
    }
    // The target takes over the new picture together with its size; whatever size it had before
    // does not matter.
    target = std::move(picture);
    return true;
}

void stretchCopy(const PixelBuffer& source, PixelBuffer& target) {
    if (target.isEmpty())
        return;
    if (source.isEmpty()) {
        std::fill(target.Pixels.begin(), target.Pixels.end(), kBlackPixel);
        return;
    }
    // The source column of each target column is worked out once and reused for every row.
    // Rounding down keeps it below source.Width: from 256 to 100, column 99 reads 253. The 64-bit
    // product cannot overflow.
    std::vector<int> columns(std::size_t(target.Width));
    for (int x = 0; x < target.Width; ++x)
        columns[std::size_t(x)] = int(std::int64_t(x) * source.Width / target.Width);
    for (int y = 0; y < target.Height; ++y) {
        const std::uint32_t* from =
            source.Row(int(std::int64_t(y) * source.Height / target.Height));
        std::uint32_t* to = target.Row(y);
        for (int x = 0; x < target.Width; ++x)
            to[x] = from[columns[std::size_t(x)]];
    }
}

void Downscale(const PixelBuffer& source, PixelBuffer& target) {
    // Only a target at least as large in both directions is caught here. One that shrinks one way
    // and grows the other fails in boxEdges and is copied as well.
    if (source.isEmpty() || target.isEmpty() ||
        (target.Width >= source.Width && target.Height >= source.Height)) {
        stretchCopy(source, target);
        return;
    }
    std::vector<int> xs;
    std::vector<int> ys;
    if (!boxEdges(source.Width, target.Width, xs) || !boxEdges(source.Height, target.Height, ys)) {
        stretchCopy(source, target);
        return;
    }
    // Holds red, green and blue totals for one row of boxes, and is cleared for each target row.
    std::vector<std::uint32_t> sums(std::size_t(target.Width) * 3);
    for (int j = 0; j < target.Height; ++j) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int boxHeight = ys[std::size_t(j) + 1] - ys[std::size_t(j)];
        for (int y = ys[std::size_t(j)]; y < ys[std::size_t(j) + 1]; ++y) {
            const std::uint32_t* row = source.Row(y);
            for (int i = 0; i < target.Width; ++i) {
                std::uint32_t red = 0, green = 0, blue = 0;
                for (int x = xs[std::size_t(i)]; x < xs[std::size_t(i) + 1]; ++x) {
                    red += (row[x] >> 16) & 0xFF;
                    green += (row[x] >> 8) & 0xFF;
                    blue += row[x] & 0xFF;
                }
                sums[3 * std::size_t(i)] += red;
                sums[3 * std::size_t(i) + 1] += green;
                sums[3 * std::size_t(i) + 2] += blue;
            }
        }
        std::uint32_t* out = target.Row(j);
        for (int i = 0; i < target.Width; ++i) {
            const std::uint64_t area =
                std::uint64_t(xs[std::size_t(i) + 1] - xs[std::size_t(i)]) * boxHeight;
            // Multiplying by this factor and shifting by 16 stands in for a division per channel.
            // A 2 x 2 box has factor 16381; four white pixels sum to 1020, and 1020 * 16381 >> 16
            // is 254. Both steps round down, so the result stays at 254 or less and fits its byte.
            const std::uint64_t factor = 65525u / area;
            const auto scaled = [&](std::size_t k) {
                return std::uint32_t((sums[3 * std::size_t(i) + k] * factor) >> 16) & 0xFF;
            };
            out[i] = 0xFF000000u | (scaled(0) << 16) | (scaled(1) << 8) | scaled(2);
        }
    }
    if (target.Height > 2)
        sharpen(target);
}

// The bitmap is drawn at once, so compose has a picture to work from before any screen data is
// set.
ScreenRenderer::ScreenRenderer() {
    layout();
    ShowBlankScreen();
}

void ScreenRenderer::SetScreenData(std::string_view data) {
    // Clearing first keeps bytes of the previous screen from showing behind shorter data. Cells
    // left without an attribute byte get 0, which is ink 0 on paper 0. Bytes beyond 6912 are
    // ignored.
    m_data.fill(0);
    std::memcpy(m_data.data(), data.data(), std::min<std::size_t>(data.size(), m_data.size()));
    rebuild();
}

void ScreenRenderer::ShowBlankScreen() {
    std::string blank(kScreenDataSize, '\0');
    std::fill(blank.begin() + kScreenPixelBytes, blank.end(), char(56));
    SetScreenData(blank);
}

// Zoom 300 with stretch off gives 3. Zoom 150 gives 1, and compose enlarges the bitmap afterwards.
int ScreenRenderer::cellScale() const {
    return !m_stretch && m_zoom > 0 && m_zoom % 100 == 0 ? m_zoom / 100 : 1;
}

void ScreenRenderer::layout() {
    const int scale = cellScale();
    // The bitmap is resized only when its size really changes. Since rebuild calls this first, a
    // new zoom or stretch setting takes effect there.
    if (m_bitmap.Width != kScreenWidth * scale || m_bitmap.Height != kScreenHeight * scale)
        m_bitmap.resize(kScreenWidth * scale, kScreenHeight * scale);
}

bool ScreenRenderer::rebuild() {
    layout();
    const PaletteEntries& palette = globalPalette().entries();
    const int scale = cellScale();
    bool anyFlash = false;
    std::uint8_t pixels[8];
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            std::uint8_t attribute = 56;
            // The grid takes precedence over the screen's colours. Its two attributes differ only
            // in bit 0x40, and neither has the flash bit, so a grid reports no flashing cells.
            if (m_grid)
                attribute = (column + row) % 2 == 0 ? 56 : 120;
            else if (m_colours)
                attribute = m_data[std::size_t(screenAttributeOffset(row, column))];
            anyFlash = anyFlash || (attribute & 0x80) != 0;
            // The eight lines of a cell lie 256 bytes apart: for row 1, column 0 they start at
            // offsets 32, 288, 544 and so on.
            for (int line = 0; line < 8; ++line)
                pixels[line] = m_data[std::size_t(screenPixelOffset(row, line, column))];
            RenderCell(pixels, attribute, column, row, scale, palette, m_flashPhase, m_bitmap);
        }
    }
    m_hasFlash = anyFlash;
    return anyFlash;
}

// The result refers either to m_bitmap or to scratch, so the renderer and scratch must both
// outlive its use. A later layout or rebuild can change the bitmap behind it.
const PixelBuffer& ScreenRenderer::compose(int boxWidth, int boxHeight,
                                           PixelBuffer& scratch) const {
    const bool multiple = m_zoom > 0 && m_zoom % 100 == 0;
    // The bitmap already has its cells at the final scale, so the box size is not looked at here.
    if (!m_stretch && multiple)
        return m_bitmap;
    if (scratch.Width != boxWidth || scratch.Height != boxHeight)
        scratch.resize(boxWidth, boxHeight);
    if (scratch.isEmpty())
        return scratch;
    const bool smaller = boxWidth < m_bitmap.Width && boxHeight < m_bitmap.Height;
    // With stretch on, the box must be smaller in both directions to be reduced; otherwise the
    // nearest pixels are copied. With stretch off the zoom alone decides: 50 reduces, 150 copies.
    if ((m_stretch && smaller) || (!m_stretch && m_zoom < 100))
        Downscale(m_bitmap, scratch);
    else
        stretchCopy(m_bitmap, scratch);
    return scratch;
}

PixelBuffer renderScreenPicture(std::string_view data, int zoom, bool grid, bool colours,
                                bool flashPhase) {
    ScreenRenderer renderer;
    // The settings come before SetScreenData because that call does the drawing.
    renderer.setStretch(false);
    renderer.SetZoom(zoom);
    renderer.setGrid(grid);
    renderer.setColours(colours);
    renderer.setFlashPhase(flashPhase);
    renderer.SetScreenData(data);
    PixelBuffer scratch;
    const PixelBuffer& shown =
        renderer.compose(renderer.fixedBoxWidth(), renderer.fixedBoxHeight(), scratch);
    // The bitmap belongs to the local renderer, so it is copied out, while scratch can be moved.
    // Zoom 200 returns the 512 x 384 bitmap, zoom 50 a reduced 128 x 96 scratch.
    return &shown == &scratch ? std::move(scratch) : shown;
}
