/*
 * Converts between palette bytes, colour values, pixel values and attribute bytes, and keeps a
 * palette that reports its changes. The free functions hold no state and do the work;
 * TULAColorPalette adds storage and a lock counter that holds back OnChange. To colour an
 * attribute cell, AttributeIndices gives two indices, ColourAt looks them up and ColorRefToPixel
 * makes them fit for a buffer.
 */
#include "spectrum/spectrumcolors.h"

namespace {

// (red, green, blue) of colour numbers 0 … 7: black, blue, red, magenta,
// green, cyan, yellow, white.
constexpr std::uint8_t kNormal[8][3] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xA0}, {0xDC, 0x00, 0x00},
                                        {0xE4, 0x00, 0xB4}, {0x00, 0xD4, 0x00}, {0x00, 0xD4, 0xD4},
                                        {0xD0, 0xD0, 0x00}, {0xC8, 0xC8, 0xC8}};
// Black is the same in both tables, so the bright bit doesn't change it.
constexpr std::uint8_t kBright[8][3] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAC}, {0xF0, 0x00, 0x00},
                                        {0xFC, 0x00, 0xDC}, {0x00, 0xF0, 0x00}, {0x00, 0xFC, 0xFC},
                                        {0xFC, 0xFC, 0x00}, {0xFC, 0xFC, 0xFC}};

} // namespace

// 0x5E is 010 111 10 in bits: green 2 x 32 = 64, red 7 x 32 = 224, blue 2 x 64 = 128, together
// 0x8040E0.
ColorRef ULAplusToColor(std::uint8_t paletteByte) {
    const std::uint8_t green = static_cast<std::uint8_t>(((paletteByte >> 5) & 7) << 5);
    const std::uint8_t red = static_cast<std::uint8_t>(((paletteByte >> 2) & 7) << 5);
    const std::uint8_t blue = static_cast<std::uint8_t>((paletteByte & 3) << 6);
    return makeColorRef(red, green, blue);
}

std::uint32_t ColorRefToPixel(ColorRef colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void AttributeIndices(std::uint8_t attribute, int& inkIndex, int& paperIndex) {
    // Attribute 0x47 (bright, ink 7, paper 0) has base 16 and gives ink 23 and paper 24.
    const int base = ((attribute & 0x40) != 0 ? 16 : 0) + ((attribute & 0x80) != 0 ? 32 : 0);
    inkIndex = base + (attribute & 7);
    paperIndex = base + 8 + ((attribute >> 3) & 7);
}

// Flash and paper only choose the position, so each table is written four times.
void FillDefault(PaletteEntries& entries) {
    for (int flash = 0; flash < 2; ++flash) {
        for (int bright = 0; bright < 2; ++bright) {
            const auto& table = bright != 0 ? kBright : kNormal;
            for (int paper = 0; paper < 2; ++paper) {
                for (int colour = 0; colour < 8; ++colour) {
                    entries[std::size_t(32 * flash + 16 * bright + 8 * paper + colour)] =
                        makeColorRef(table[colour][0], table[colour][1], table[colour][2]);
                }
            }
        }
    }
}

bool ColoursFromText(PaletteEntries& entries, std::string_view text) {
    // Tested before the first write, so the entries are replaced as a whole or not at all.
    if (text.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = ULAplusToColor(static_cast<std::uint8_t>(text[i]));
    return true;
}

ColorRef ColourAt(const PaletteEntries& entries, int index) {
    return index >= 0 && index < int(entries.size()) ? entries[std::size_t(index)] : 0;
}

TULAColorPalette::TULAColorPalette() {
    // No changed() here, as nobody can have set OnChange yet.
    FillDefault(m_entries);
}

void TULAColorPalette::setEntries(const PaletteEntries& entries) {
    m_entries = entries;
    changed();
}

void TULAColorPalette::ResetToDefault() {
    FillDefault(m_entries);
    changed();
}

void TULAColorPalette::endUpdate() {
    // Updates may nest: only the outermost end notifies, even if nothing was changed in between.
    // An end without a begin does nothing.
    if (m_changeLock > 0 && --m_changeLock == 0)
        changed();
}

void TULAColorPalette::changed() {
    // Calling an empty std::function would throw, so a palette without a listener is skipped.
    if (m_changeLock == 0 && OnChange)
        OnChange();
}

TULAColorPalette& globalPalette() {
    // Built on the first call, so it can be used while other static objects are still being
    // initialized.
    static TULAColorPalette palette;
    return palette;
}
