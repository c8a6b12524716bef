#pragma once
// The fixed table of Spectrum-related file formats: which format a file name has,
// whether it is a compressed archive, and the filter strings of the file dialogs.
// Format numbers are fixed (0 … 86; 0 is the unknown format): catalogue settings,
// associations and the picture loader refer to formats by number.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Category word bits. Bits 0 and 13 are never part of a format's word; callers
// pass them in the flags of BuildFilter, MaskList and PrepareOpenDialog.
enum FormatCategory : std::uint16_t {
    kFilterAllSupported = 0x0001, // put "All supported files" first
    kCategorySnapshot = 0x0002,
    kCategoryTape = 0x0004,
    kCategoryDiskImage = 0x0008,
    kCategoryMicrodrive = 0x0010,
    kCategoryPicture = 0x0020,
    kCategoryScreen = 0x0040,
    kCategoryCharacterSet = 0x0080,
    kCategoryBasic = 0x0100,
    kCategoryBasin = 0x0200,
    kCategoryText = 0x0400,
    kCategoryArchive = 0x0800,
    kCategorySpectrum = 0x1000,
    kFilterAllFiles = 0x2000, // put "All files (*.*)" last
};

constexpr int kFormatCount = 87;
// A set of format numbers 0 … 87.
using FormatSet = std::bitset<88>;

struct FormatEntry {
    const char* description; // the dialog text, ending with the masks in parentheses
    std::uint16_t categories;
    const char* extensions[2]; // lower case, without the dot; the second may be null
};

// Entry number; the empty entry 0 for a number outside 0 … 86.
const FormatEntry& formatEntry(int number);
// The number of the first entry with the file's extension (the text after the last
// dot of its name, any case); 0 when none.
int FormatIndexOf(std::string_view fileName);
// The OR of the category words of all entries with the file's extension.
std::uint16_t FormatCategories(std::string_view fileName);
bool IsCompressedArchive(std::string_view fileName);
// By the extension (without dot, any case): gif 1, jpg 2, bmp 3, qpx 4, png 5,
// sev 6, qmx 7; 0 for any other (jpeg included).
int PictureKind(std::string_view extension);

// A format is selected when it is in the set or shares a category bit with flags.
// The filter is "caption|masks|caption|masks…": all supported files (with flag bit
// 0), a group per category holding more than one selected format, each selected
// format, all files (with flag bit 13).
std::string BuildFilter(const FormatSet& set, std::uint16_t flags);
// "*.*" with flag bit 13; else "*.ext" for every extension of every selected
// format, joined with ";".
std::string MaskList(const FormatSet& set, std::uint16_t flags);

// What an open dialog is given. The window applies it to its QFileDialog:
// setNameFilters(nameFilters), selectNameFilter(selectedNameFilter) and
// setDefaultSuffix(defaultSuffix) when filterIndex is not 0, selectFile(fileName).
struct OpenDialogSetup {
    std::string fileName;
    std::string filter; // as BuildFilter made it
    // One "Caption (*.tap *.blk)" per caption and masks pair, the form QFileDialog
    // reads its patterns from; "*.*" becomes "*", which also matches names without a dot.
    std::vector<std::string> nameFilters;
    int filterIndex = 0; // 1-based pair; 0 leaves the dialog's current filter and suffix
    std::string selectedNameFilter;
    std::string defaultSuffix;
};

// With flag bit 0 the first pair is chosen; otherwise the last pair with a mask of
// one of the format's extensions. The default suffix is the format's first extension.
OpenDialogSetup PrepareOpenDialog(const std::string& fileName, int format, std::uint16_t flags,
                                  const FormatSet& set);
// "Caption (*.a;*.b)" and "*.a;*.b" as a QFileDialog name filter "Caption (*.a *.b)".
std::string nameFilterOf(std::string_view caption, std::string_view masks);
