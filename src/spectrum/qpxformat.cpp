/*
 * Turns the lines of a text picture into a pixel buffer in one pass followed by a drawing step.
 * The pass counts sections by the empty lines between them and gathers pixel lines, attribute
 * bytes and palette bytes, returning at the first bad line. Only when all lines are read are the
 * sections checked against each other, since the height of an attribute cell follows from the line
 * counts. The target is assigned last, so it keeps its old content on every failure.
 */
#include "spectrum/qpxformat.h"

#include "spectrum/spectrumcolors.h"

#include <cstdint>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view line) {
    // The cast matters where char is signed: bytes from 128 up would be negative there and count
    // as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

// Hexadecimal numbers separated by blanks; false on another character or a number above 255.
bool hexBytes(std::string_view line, std::string& bytes) {
    bytes.clear();
    // -1 means that no number is open, so several blanks in a row add no bytes. "1F  3" gives the
    // two bytes 0x1F and 0x03.
    int value = -1;
    for (const char c : line) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c != ' ')
            return false;
        if (digit < 0) {
            if (value >= 0)
                bytes.push_back(char(value));
            value = -1;
            continue;
        }
        value = (value < 0 ? 0 : value * 16) + digit;
        // Checked after each digit, so value can't overflow on a long run of digits; leading zeros
        // do no harm.
        if (value >= 256)
            return false;
    }
    // The last number has no blank after it and is stored here.
    if (value >= 0)
        bytes.push_back(char(value));
    return true;
}

} // namespace

int ParseQpxText(const std::vector<std::string>& lines, PixelBuffer& target) {
    int section = 0;
    bool afterText = false;
    // Views into the caller's strings, not copies; they stay valid because lines outlives this
    // call.
    std::vector<std::string_view> pixelLines;
    std::size_t lineLength = 0;
    int leading = -1;
    int trailing = -1;
    bool transparent = false;
    std::string attributes;
    std::size_t bytesPerAttributeLine = 0;
    int attributeLines = 0;
    std::string palette;

    for (const std::string& raw : lines) {
        const std::string_view line = trimmed(raw);
        if (line.empty()) {
            // Only the first empty line after text ends a section; leading and repeated ones are
            // skipped. The one that ends section 3 ends the reading, so later text is ignored.
            if (afterText) {
                if (section == 3)
                    break;
                ++section;
            }
            afterText = false;
            continue;
        }
        afterText = true;
        switch (section) {
        case 0:
            if (line != "Chromadel image" && line != "Chromadel extended image")
                return kQpxHeader;
            break;
        case 1: {
            if (!pixelLines.empty() && line.size() != lineLength)
                return kQpxPixels;
            lineLength = line.size();
            pixelLines.push_back(line);
            // A row of nothing but "*" has no margins to compare, so it leaves leading and
            // trailing alone and fits between rows of any margins.
            if (line.find_first_not_of('*') == std::string_view::npos) {
                transparent = true; // a transparent row
                break;
            }
            const int first = int(line.find_first_not_of('*'));
            const int last = int(line.find_last_not_of('*'));
            const std::string_view middle =
                line.substr(std::size_t(first), std::size_t(last - first + 1));
            if (middle.find_first_not_of("01") != std::string_view::npos)
                return kQpxPixels;
            // For "**0110**" first is 2, last is 5 and after is 8 - 1 - 5 = 2.
            const int after = int(line.size()) - 1 - last;
            if ((leading >= 0 && leading != first) || (trailing >= 0 && trailing != after))
                return kQpxPixels;
            leading = first;
            trailing = after;
            transparent = transparent || first > 0 || after > 0;
            break;
        }
        case 2: {
            std::string bytes;
            if (!hexBytes(line, bytes))
                return kQpxAttributes;
            if (attributeLines > 0 && bytes.size() != bytesPerAttributeLine)
                return kQpxAttributes;
            bytesPerAttributeLine = bytes.size();
            ++attributeLines;
            attributes += bytes;
            break;
        }
        default: {
            std::string bytes;
            if (!hexBytes(line, bytes))
                return kQpxPalette;
            palette += bytes;
            break;
        }
        }
    }
    if (!palette.empty() && palette.size() != 64)
        return kQpxPalette;
    const int pixelCount = int(pixelLines.size());
    // Tested before the geometry, because the next check divides by attributeLines.
    if (attributeLines == 0 || transparent)
        return kQpxNotShown;
    if (lineLength != 8 * bytesPerAttributeLine || pixelCount % attributeLines != 0)
        return kQpxGeometry;
    const int cellHeight = pixelCount / attributeLines;
    if (cellHeight != 1 && cellHeight != 2 && cellHeight != 4 && cellHeight != 8)
        return kQpxGeometry;

    PaletteEntries colours;
    // The size was checked above, so this fails only for an absent palette, which gets the default
    // colours.
    if (!ColoursFromText(colours, palette))
        FillDefault(colours);
    PixelBuffer picture(int(lineLength), pixelCount);
    const std::size_t bytesPerRow = lineLength / 8;
    for (int y = 0; y < pixelCount; ++y) {
        std::uint32_t* row = picture.Row(y);
        for (std::size_t x = 0; x < bytesPerRow; ++x) {
            int ink = 0;
            int paper = 0;
            AttributeIndices(static_cast<std::uint8_t>(
                                 attributes[std::size_t(y / cellHeight) * bytesPerRow + x]),
                             ink, paper);
            const std::uint32_t inkPixel = opaquePixel(ColorRefToPixel(ColourAt(colours, ink)));
            const std::uint32_t paperPixel = opaquePixel(ColorRefToPixel(ColourAt(colours, paper)));
            for (std::size_t bit = 0; bit < 8; ++bit)
                row[8 * x + bit] =
                    pixelLines[std::size_t(y)][8 * x + bit] == '1' ? inkPixel : paperPixel;
        }
    }
    target = std::move(picture);
    return kQpxOk;
}
