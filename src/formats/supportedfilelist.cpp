/*
 * Looks up formats by file extension in one fixed table and turns selections from it into the mask
 * and filter text of open dialogs. A format's number is its position in the table, so lookups
 * return positions and selections are walked in ascending number order. Every selection goes
 * through isSelected and every mask comes from masksOf, which keeps BuildFilter and MaskList
 * agreed on what is chosen. PrepareOpenDialog builds the filter first, splits it back into caption
 * and mask pairs, then searches those pairs for the one to preselect. Apart from the constant
 * tables nothing is shared, so the functions can be called in any order.
 */
#include "formats/supportedfilelist.h"

#include "engine/velmora.h"

#include <algorithm>
#include <array>

namespace {

// Entries sharing an extension keep this order: tap is format 1 before the
// Warajevo tapes of 37, dsk is format 20.
const std::array<FormatEntry, kFormatCount> kFormats = {{
    {"", 0x0000, {nullptr, nullptr}},
    {"Simple tape files (*.tap;*.blk)", 0x1004, {"tap", "blk"}},
    {"Complex tape files (*.tzx)", 0x1004, {"tzx", nullptr}},
    {"Perfect tape files (*.pzx)", 0x1004, {"pzx", nullptr}},
    {"Z80 snapshot files (*.z80)", 0x1002, {"z80", nullptr}},
    {"Mirage Microdriver snapshots (*.sna)", 0x1002, {"sna", nullptr}},
    {"Spectaculator snapshot files (*.szx)", 0x1002, {"szx", nullptr}},
    {"ZIP-compressed files (*.zip)", 0x0800, {"zip", nullptr}},
    {"RAR-compressed files (*.rar)", 0x0800, {"rar", nullptr}},
    {"LZH-compressed files (*.lzh)", 0x0800, {"lzh", nullptr}},
    {"Microdrive files (*.mdr)", 0x1010, {"mdr", nullptr}},
    {"Screen files (*.scr)", 0x1040, {"scr", nullptr}},
    {"Timex Screen files (*.mlt)", 0x1040, {"mlt", nullptr}},
    {"SevenUp pictures (*.sev)", 0x1020, {"sev", nullptr}},
    {"Text/Ascii files (*.txt;*.asc)", 0x1400, {"txt", "asc"}},
    {"Poke files (*.pok)", 0x1000, {"pok", nullptr}},
    {"BASin code files (*.bsc)", 0x1200, {"bsc", nullptr}},
    {"BASin data files (*.bsd)", 0x1200, {"bsd", nullptr}},
    {"BASin BASIC files (*.bas)", 0x1300, {"bas", nullptr}},
    {"Big character files (*.chx)", 0x1080, {"chx", nullptr}},
    {"+3 Disk image files (*.dsk)", 0x1008, {"dsk", nullptr}},
    {"TR-DOS disk image files (*.trd)", 0x1008, {"trd", nullptr}},
    {"TR-DOS image files (*.scl)", 0x1008, {"scl", nullptr}},
    {"M.G.T./Disciple/PlusD files (*.mgt)", 0x1008, {"mgt", nullptr}},
    {"Disciple/PlusD image files (*.img;*.dsk)", 0x1008, {"img", nullptr}},
    {"TR-DOS hobeta BASIC files (*.$b)", 0x1108, {"$b", nullptr}},
    {"TR-DOS hobeta code files (*.$c)", 0x1008, {"$c", nullptr}},
    {"TR-DOS hobeta data files (*.$d)", 0x1008, {"$d", nullptr}},
    {"CSW recording files (*.csw)", 0x1004, {"csw", nullptr}},
    {"8x8 character sets (*.chr)", 0x1080, {"chr", nullptr}},
    {"8x8 character sets (*.ch8)", 0x1080, {"ch8", nullptr}},
    {"6x8 character sets (*.ch6)", 0x1080, {"ch6", nullptr}},
    {"4x8 character sets (*.ch4)", 0x1080, {"ch4", nullptr}},
    {"Windows bitmaps (*.bmp)", 0x1020, {"bmp", nullptr}},
    {"GIF image files (*.gif)", 0x1020, {"gif", nullptr}},
    {"JPG image files (*.jpg;*.jpeg)", 0x1020, {"jpg", "jpeg"}},
    {"PNG image files (*.png)", 0x1020, {"png", nullptr}},
    {"Warajevo tape files (*.tap;*.tapw)", 0x1004, {"tap", "tapw"}},
    {"ARJ-compressed files (*.arj)", 0x0800, {"arj", nullptr}},
    {"Cabinet-compressed files (*.cab)", 0x0800, {"cab", nullptr}},
    {"LHA-compressed files (*.lha)", 0x0800, {"lha", nullptr}},
    {"ACE-compressed files (*.ace)", 0x0800, {"ace", nullptr}},
    {"ARC-compressed files (*.arc)", 0x0800, {"arc", nullptr}},
    {"Super level loader traps (*.slt)", 0x1002, {"slt", nullptr}},
    {"Archimedes snapshot files (*.ach)", 0x1002, {"ach", nullptr}},
    {"Sinclair snapshot files (*.sit)", 0x1002, {"sit", nullptr}},
    {"ZX snapshot files (*.snp)", 0x1002, {"snp", nullptr}},
    {"SpecEm snapshot files (*.prg)", 0x1002, {"prg", nullptr}},
    {"KGB snapshot files (*.zx)", 0x1002, {"zx", nullptr}},
    {"SPECTRUM snapshot files (*.sp)", 0x1002, {"sp", nullptr}},
    {"SpecEmu snapshot files (*.sem)", 0x1002, {"sem", nullptr}},
    {"Spectrum raw code files (*.raw)", 0x1002, {"raw", nullptr}},
    {"Specci snapshot files (*.snx)", 0x1002, {"snx", nullptr}},
    {"Old Scrivex (DOS) files (*.sco)", 0x1400, {"sco", nullptr}},
    {"Old Scrivex (DOS) libraries (*.slb)", 0x1400, {"slb", nullptr}},
    {"Quendra meta files (*.qmf)", 0x1000, {"qmf", nullptr}},
    {"Scrivex files (*.scv)", 0x1400, {"scv", nullptr}},
    {"Chromadel pictures (*.qpx)", 0x1020, {"qpx", nullptr}},
    {"Chromadel map (*.qmx)", 0x1020, {"qmx", nullptr}},
    {"Hexadecimal file (*.hex)", 0x0000, {"hex", nullptr}},
    {"Assembler data file (*.asm)", 0x0000, {"asm", nullptr}},
    {"TAR-compressed files (*.tar)", 0x0800, {"tar", nullptr}},
    {"TBZ-compressed files (*.tbz)", 0x0800, {"tbz", nullptr}},
    {"TGZ-compressed files (*.tgz)", 0x0800, {"tgz", nullptr}},
    {"Binary files (*.bin)", 0x0000, {"bin", nullptr}},
    {"Bifrost*ZXodus ctile files (*.ctile)", 0x1020, {"ctile", "cti"}},
    {"Nirvana btile files (*.btile)", 0x1020, {"btile", "bti"}},
    {"Black Hole-compressed files (*.bh)", 0x0800, {"bh", nullptr}},
    {"BZ-compressed files (*.bz)", 0x0800, {"bz", nullptr}},
    {"BZ2-compressed files (*.bz2)", 0x0800, {"bz2", nullptr}},
    {"ENC-compressed files (*.enc)", 0x0800, {"enc", nullptr}},
    {"GZ-compressed files (*.gz)", 0x0800, {"gz", nullptr}},
    {"JAR-compressed files (*.jar)", 0x0800, {"jar", nullptr}},
    {"MBF-compressed files (*.mbf)", 0x0800, {"mbf", nullptr}},
    {"MIM-compressed files (*.mim)", 0x0800, {"mim", nullptr}},
    {"PAK-compressed files (*.pak)", 0x0800, {"pak", nullptr}},
    {"PK3-compressed files (*.pk3)", 0x0800, {"pk3", nullptr}},
    {"PK_-compressed files (*.pk_)", 0x0800, {"pk_", nullptr}},
    {"UUE-compressed files (*.uue)", 0x0800, {"uue", nullptr}},
    {"UU-compressed files (*.uu)", 0x0800, {"uu", nullptr}},
    {"WAR-compressed files (*.war)", 0x0800, {"war", nullptr}},
    {"XXE-compressed files (*.xxe)", 0x0800, {"xxe", nullptr}},
    {"Z-compressed files (*.z)", 0x0800, {"z", nullptr}},
    {"ZAP-compressed files (*.zap)", 0x0800, {"zap", nullptr}},
    {"ZOO-compressed files (*.zoo)", 0x0800, {"zoo", nullptr}},
    {"ZTV-compressed files (*.ztv)", 0x0800, {"ztv", nullptr}},
    {"FZX character sets (*.fzx)", 0x1080, {"fzx", nullptr}},
}};

// Captions of the category groups 1 … 11.
const std::array<const char*, 12> kGroupCaptions = {
    nullptr,
    "All snapshot files",
    "All tape files",
    "All disk image files",
    "All microdrive files",
    "All picture files",
    "All screen files",
    "All character set files",
    "All BASIC program files",
    "All BASin files",
    "All text files",
    "All compressed archives",
};

// Exclusive limit for the joined masks of a group pair and of the "All supported files" pair: 249
// characters still fit. A mask that would reach 250 is skipped, yet a shorter one after it can
// still be taken. The pairs of single formats and the result of MaskList are not limited.
constexpr std::size_t kMaskTextLimit = 250;

// The text after the last dot of the name (folders set aside); empty when none.
std::string_view extensionOf(std::string_view fileName) {
    // The folder part goes first so that a dot in a folder name is not taken for the start of an
    // extension: "tapes.old/game" is cut to "game" and gives an empty result. Both slash kinds
    // count as separators. The result is a view into the caller's text and must not outlive it.
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        fileName.remove_prefix(slash + 1);
    }
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    // A name ending in a dot gives an empty view here, since dot + 1 then equals the length, which
    // substr accepts. The callers treat that like a name without a dot.
    return fileName.substr(dot + 1);
}

// Unused slots are null and must be skipped before the comparison. Entry 0 has two null slots, so
// it matches nothing, not even an empty extension.
bool hasExtension(const FormatEntry& entry, std::string_view extension) {
    for (const char* own : entry.extensions) {
        if (own != nullptr && sameTextAscii(own, extension)) {
            return true;
        }
    }
    return false;
}

// The number must lie in 0 … 86, because the table access is unchecked; the callers loop below
// kFormatCount. Bit 87 of a set is therefore never looked at. Flag 0x0004 alone selects every tape
// format, while the bits 0 and 13 select nothing, as no entry carries them.
bool isSelected(int number, const FormatSet& set, std::uint16_t flags) {
    return set.test(static_cast<std::size_t>(number)) ||
           (kFormats[static_cast<std::size_t>(number)].categories & flags) != 0;
}

// Masks keep the slot order, so format 1 gives "*.tap" and "*.blk". Entry 0 gives an empty list.
std::vector<std::string> masksOf(const FormatEntry& entry) {
    std::vector<std::string> masks;
    for (const char* extension : entry.extensions) {
        if (extension != nullptr) {
            masks.push_back(std::string("*.") + extension);
        }
    }
    return masks;
}

// Each call adds exactly two fields, which keeps captions at even and masks at odd positions once
// the text is split at '|'. Neither argument may contain a '|' itself, or all later pairs would
// shift.
void addPair(std::string& filter, std::string_view caption, std::string_view masks) {
    if (!filter.empty()) {
        filter += '|';
    }
    filter.append(caption);
    filter += '|';
    filter.append(masks);
}

} // namespace

// The reference points into the constant table, so callers may keep it. The range check makes any
// int acceptable here, unlike the direct table accesses elsewhere.
const FormatEntry& formatEntry(int number) {
    if (number < 0 || number >= kFormatCount) {
        return kFormats[0];
    }
    return kFormats[static_cast<std::size_t>(number)];
}

int FormatIndexOf(std::string_view fileName) {
    const std::string_view extension = extensionOf(fileName);
    if (extension.empty()) {
        return 0;
    }
    // The search starts at 1 because 0 is the answer for no match. The first hit wins, so the
    // table order decides between formats with a common extension: "game.tap" gives 1, never 37.
    for (int number = 1; number < kFormatCount; ++number) {
        if (hasExtension(kFormats[static_cast<std::size_t>(number)], extension)) {
            return number;
        }
    }
    return 0;
}

// Goes through the whole table instead of stopping at the first hit, so a format hidden from
// FormatIndexOf by an earlier one still adds its bits. "x.bas" gives 0x1300: Spectrum, BASin and
// BASIC. An unknown or empty extension gives 0.
std::uint16_t FormatCategories(std::string_view fileName) {
    const std::string_view extension = extensionOf(fileName);
    std::uint16_t categories = 0;
    if (extension.empty()) {
        return categories;
    }
    for (const FormatEntry& entry : kFormats) {
        if (hasExtension(entry, extension)) {
            categories |= entry.categories;
        }
    }
    return categories;
}

bool IsCompressedArchive(std::string_view fileName) {
    return (FormatCategories(fileName) & kCategoryArchive) != 0;
}

// The result is the position in kKinds plus one and is unrelated to the format number: gif is 1
// here but 34 in the format table. New names must be in upper case, to equal the converted text,
// and go at the end, or the existing results change.
int PictureKind(std::string_view extension) {
    static const std::array<const char*, 7> kKinds = {"GIF", "JPG", "BMP", "QPX",
                                                      "PNG", "SEV", "QMX"};
    const std::string upper = upperCaseAscii(extension);
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (upper == kKinds[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// Groups and single formats are collected in separate strings, because the "All supported files"
// pair that precedes them is known only after the last format has been visited. With formats 1 and
// 2 and no flags the result is "All tape files (*.tap;*.blk;*.tzx)|*.tap;*.blk;*.tzx", followed by
// the pair of format 1 and that of format 2.
std::string BuildFilter(const FormatSet& set, std::uint16_t flags) {
    // Formats without an extension (the unknown format 0) give no mask and no pair.
    std::vector<int> selected;
    for (int number = 0; number < kFormatCount; ++number) {
        if (isSelected(number, set, flags) &&
            kFormats[static_cast<std::size_t>(number)].extensions[0] != nullptr) {
            selected.push_back(number);
        }
    }

    std::string groups;
    // The bit number is also the index of the caption. It starts at 1 because bit 0 is a filter
    // flag with a null caption, and it ends at 11, so the Spectrum bit 12 forms no group. A format
    // with several category bits joins several groups: bas appears under both BASIC and BASin.
    for (std::size_t bit = 1; bit < kGroupCaptions.size(); ++bit) {
        const std::uint16_t category = static_cast<std::uint16_t>(1u << bit);
        int members = 0;
        std::vector<std::string> masks;
        std::size_t collectedLength = 0; // the masks, each with its ";": the joined
                                         // text stays below the limit
        for (const int number : selected) {
            const FormatEntry& entry = kFormats[static_cast<std::size_t>(number)];
            if ((entry.categories & category) == 0) {
                continue;
            }
            // Formats are counted, not masks, and before duplicates or the limit drop anything.
            // Formats 1 and 37 thus make a group of two, although "*.tap" is listed once:
            // "*.tap;*.blk;*.tapw".
            ++members;
            for (std::string& mask : masksOf(entry)) {
                if (collectedLength + mask.size() < kMaskTextLimit &&
                    std::find(masks.begin(), masks.end(), mask) == masks.end()) {
                    // The size has to be read before the move, which leaves the string with
                    // unspecified content.
                    collectedLength += mask.size() + 1;
                    masks.push_back(std::move(mask));
                }
            }
        }
        if (members > 1) {
            const std::string joined = JoinStrings(masks, ";");
            addPair(groups, std::string(kGroupCaptions[bit]) + " (" + joined + ")", joined);
        }
    }

    std::string formats;
    std::vector<std::string> supported;
    for (const int number : selected) {
        const FormatEntry& entry = kFormats[static_cast<std::size_t>(number)];
        const std::vector<std::string> masks = masksOf(entry);
        addPair(formats, entry.description, JoinStrings(masks, ";"));
        if ((flags & kFilterAllSupported) == 0) {
            continue;
        }
        for (const std::string& mask : masks) {
            // The length the joined text would have with this mask, including a separator if
            // something is already there: "*.tap;*.blk" has 11 characters, so adding "*.tzx" makes
            // 11 + 1 + 5 = 17. A mask left out for length is still offered by its format's own
            // pair.
            const std::size_t joinedLength =
                JoinedLength(supported, 1) + (supported.empty() ? 0 : 1) + mask.size();
            if (std::find(supported.begin(), supported.end(), mask) == supported.end() &&
                joinedLength < kMaskTextLimit) {
                supported.push_back(mask);
            }
        }
    }

    std::string filter;
    if ((flags & kFilterAllSupported) != 0 && !supported.empty()) {
        const std::string joined = JoinStrings(supported, ";");
        addPair(filter, "All supported files (" + joined + ")", joined);
    }
    if (!groups.empty()) {
        // addPair sets separators only within the string it extends, so groups and formats begin
        // without one and the joint is added here. Without it the last masks of one block would
        // run into the next caption.
        filter += filter.empty() ? "" : "|";
        filter += groups;
    }
    if (!formats.empty()) {
        filter += filter.empty() ? "" : "|";
        filter += formats;
    }
    if ((flags & kFilterAllFiles) != 0) {
        addPair(filter, "All files (*.*)", "*.*");
    }
    return filter;
}

// The all-files flag overrides the selection, and set is then not consulted. Otherwise repeated
// masks are kept, unlike in the groups of BuildFilter: formats 1 and 37 give
// "*.tap;*.blk;*.tap;*.tapw". Nothing selected gives an empty string.
std::string MaskList(const FormatSet& set, std::uint16_t flags) {
    if ((flags & kFilterAllFiles) != 0) {
        return "*.*";
    }
    std::vector<std::string> masks;
    for (int number = 0; number < kFormatCount; ++number) {
        if (isSelected(number, set, flags)) {
            for (std::string& mask : masksOf(kFormats[static_cast<std::size_t>(number)])) {
                masks.push_back(std::move(mask));
            }
        }
    }
    return JoinStrings(masks, ";");
}

std::string nameFilterOf(std::string_view caption, std::string_view masks) {
    // The caption shows its masks in parentheses; QFileDialog takes its patterns
    // from there, separated by blanks, so the parentheses are rebuilt from masks.
    if (!caption.empty() && caption.back() == ')') {
        // The search runs from the end so that only the final parentheses are cut: "Old Scrivex
        // (DOS) files (*.sco)" keeps its "(DOS)". A caption without " (" stays whole.
        const std::size_t open = caption.rfind(" (");
        if (open != std::string_view::npos) {
            caption = caption.substr(0, open);
        }
    }
    std::string patterns;
    for (const std::string& mask : splitFields(masks, ';')) {
        if (mask.empty()) {
            continue;
        }
        if (!patterns.empty()) {
            patterns += ' ';
        }
        patterns += mask == "*.*" ? "*" : mask;
    }
    return std::string(caption) + " (" + patterns + ")";
}

OpenDialogSetup PrepareOpenDialog(const std::string& fileName, int format, std::uint16_t flags,
                                  const FormatSet& set) {
    OpenDialogSetup setup;
    setup.fileName = fileName;
    setup.filter = BuildFilter(set, flags);
    const std::vector<std::string> parts = splitFields(setup.filter, '|');
    // Pair n becomes nameFilters[n], and the index chosen below relies on this matching order. The
    // bound i + 1 ensures that an empty filter produces no entry.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        setup.nameFilters.push_back(nameFilterOf(parts[i], parts[i + 1]));
    }

    // An out-of-range format falls back to entry 0, whose missing extension leaves the suffix
    // empty and matches no pair.
    const FormatEntry& entry = formatEntry(format);
    const std::string firstExtension = entry.extensions[0] != nullptr ? entry.extensions[0] : "";
    if ((flags & kFilterAllSupported) != 0) {
        setup.filterIndex = 1;
        setup.defaultSuffix = firstExtension;
    } else {
        // The loop deliberately has no break: later matches overwrite earlier ones, and as groups
        // precede single formats, the narrower pair wins. With formats 1 and 2 in the set and
        // format 2 asked for, pair 1 (the tape group) matches first, then pair 3, so filterIndex
        // ends as 3 and the suffix as "tzx".
        for (std::size_t pair = 0; pair * 2 + 1 < parts.size(); ++pair) {
            for (const std::string& mask : splitFields(parts[pair * 2 + 1], ';')) {
                // Removes the leading "*." of a mask. The size test keeps substr from throwing on
                // a mask shorter than two characters. "*.*" leaves "*", which equals no extension
                // in the table, so the all-files pair is not chosen here.
                const std::string_view extension =
                    mask.size() > 1 ? std::string_view(mask).substr(2) : std::string_view(mask);
                if (hasExtension(entry, extension)) {
                    setup.filterIndex = static_cast<int>(pair) + 1;
                    setup.defaultSuffix = firstExtension;
                }
            }
        }
    }
    // The upper bound matters when flag bit 0 has set the index to 1 but nothing was selected:
    // there is then no name filter to read, and selectedNameFilter stays empty.
    if (setup.filterIndex > 0 &&
        static_cast<std::size_t>(setup.filterIndex) <= setup.nameFilters.size()) {
        setup.selectedNameFilter =
            setup.nameFilters[static_cast<std::size_t>(setup.filterIndex) - 1];
    }
    return setup;
}
