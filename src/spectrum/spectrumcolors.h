#pragma once
// The Spectrum colour palette: 64 colour values in ULAplus order
// (index = 32 x flash + 16 x bright + 8 x paper + colour number 0 … 7).
// Colour values are 0x00BBGGRR (red in the low byte); pixel values written
// into 32-bit buffers are 0x00RRGGBB.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

using ColorRef = std::uint32_t;
using PaletteEntries = std::array<ColorRef, 64>;

constexpr ColorRef makeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return ColorRef(red) | (ColorRef(green) << 8) | (ColorRef(blue) << 16);
}

// Palette byte GGGRRRBB to a colour value; the low bits of each channel stay 0.
ColorRef ULAplusToColor(std::uint8_t paletteByte);
// Red and blue bytes exchanged, the top byte dropped.
std::uint32_t ColorRefToPixel(ColorRef colour);
// Palette indices of an attribute byte's ink and paper (flash is not applied).
void AttributeIndices(std::uint8_t attribute, int& inkIndex, int& paperIndex);
// The default palette: normal colours in 0–15 and 32–47, bright ones in 16–31 and 48–63.
void FillDefault(PaletteEntries& entries);
// Entry i becomes ULAplusToColor of byte i when the text holds exactly 64 bytes;
// any other length changes nothing. True when the entries were set.
bool ColoursFromText(PaletteEntries& entries, std::string_view text);
// The entry at index; 0 (black) outside 0 … 63.
ColorRef ColourAt(const PaletteEntries& entries, int index);

class TULAColorPalette final {
public:
    TULAColorPalette();

    const PaletteEntries& entries() const { return m_entries; }
    ColorRef operator[](int index) const { return ColourAt(m_entries, index); }
    void setEntries(const PaletteEntries& entries);
    void ResetToDefault();

    // Changes made between BeginUpdate and EndUpdate raise OnChange once, at the end.
    void beginUpdate() { ++m_changeLock; }
    void endUpdate();

    std::function<void()> OnChange;

private:
    void changed();

    PaletteEntries m_entries{};
    int m_changeLock = 0;
};

// The program's one palette, with the default colours; nothing changes it.
TULAColorPalette& globalPalette();
