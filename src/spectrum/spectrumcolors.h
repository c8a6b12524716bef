#pragma once
// The Spectrum colour palette: 64 colour values in ULAplus order
// (index = 32 x flash + 16 x bright + 8 x paper + colour number 0 … 7).
// Colour values are 0x00BBGGRR (red in the low byte); pixel values written
// into 32-bit buffers are 0x00RRGGBB.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

using TColorRef = std::uint32_t;
using TPaletteEntries = std::array<TColorRef, 64>;

constexpr TColorRef MakeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return TColorRef(red) | (TColorRef(green) << 8) | (TColorRef(blue) << 16);
}

// Palette byte GGGRRRBB to a colour value; the low bits of each channel stay 0.
TColorRef ULAplusToColor(std::uint8_t paletteByte);
// Red and blue bytes exchanged, the top byte dropped.
std::uint32_t ColorRefToPixel(TColorRef colour);
// Palette indices of an attribute byte's ink and paper (flash is not applied).
void AttributeIndices(std::uint8_t attribute, int& inkIndex, int& paperIndex);
// The default palette: normal colours in 0–15 and 32–47, bright ones in 16–31 and 48–63.
void FillDefault(TPaletteEntries& entries);
// Entry i becomes ULAplusToColor of byte i when the text holds exactly 64 bytes;
// any other length changes nothing. True when the entries were set.
bool ColoursFromText(TPaletteEntries& entries, std::string_view text);
// The entry at index; 0 (black) outside 0 … 63.
TColorRef ColourAt(const TPaletteEntries& entries, int index);

class TULAColorPalette final {
public:
    TULAColorPalette();

    const TPaletteEntries& Entries() const { return m_entries; }
    TColorRef operator[](int index) const { return ColourAt(m_entries, index); }
    void SetEntries(const TPaletteEntries& entries);
    void ResetToDefault();

    // Changes made between BeginUpdate and EndUpdate raise OnChange once, at the end.
    void BeginUpdate() { ++m_changeLock; }
    void EndUpdate();

    std::function<void()> OnChange;

private:
    void Changed();

    TPaletteEntries m_entries{};
    int m_changeLock = 0;
};

// The program's one palette, with the default colours; nothing changes it.
TULAColorPalette& GlobalPalette();
