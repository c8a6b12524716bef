// The formats table: formats by file name, compressed archives, picture kinds,
// dialog filters and the open-dialog set-up.
#include "casename.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Gathers the listed format numbers into one FormatSet, so a table row can write its formats
// inline. Order and repeats in the list make no difference, and an empty list gives an empty set.
// Pass no negative number: the cast would turn it into a huge index.
FormatSet set(std::initializer_list<int> numbers) {
    FormatSet set;
    for (const int number : numbers) {
        set.set(static_cast<std::size_t>(number));
    }
    return set;
}

// The archive masks in the order the filter must give them, compared as one exact string. At 173
// characters it stays under the 250 that the Spectrum test below holds mask lists to, so the group
// is expected to carry the whole list.
const std::string kArchiveMasks =
    "*.zip;*.rar;*.lzh;*.arj;*.cab;*.lha;*.ace;*.arc;*.tar;*.tbz;*.tgz;*.bh;*.bz;*.bz2;*.enc;"
    "*.gz;*.jar;*.mbf;*.mim;*.pak;*.pk3;*.pk_;*.uue;*.uu;*.war;*.xxe;*.z;*.zap;*.zoo;*.ztv";

// Only the text after the last dot of the last path part counts, in either case: "games.tar.gz" is
// looked up as gz, and "/zx/dir.tap/file" has no extension at all. Several formats may share an
// extension; tap belongs to formats 1 and 37, and 1 is expected. Zero stands for no match.
TEST(SupportedFileList, FormatIndexOfTakesTheFirstEntryWithTheExtension) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"GAME.TZX", 2},
        {"a.tap", 1},
        {"a.xyz", 0},
        {"noextension", 0},
        {"", 0},
        {"a.", 0},
        {"a.dsk", 20},
        {"a.img", 24},
        {"x.$B", 25},
        {"x.CTI", 65},
        {"a.jpeg", 35},
        {"games.tar.gz", 71},
        {"a.Z", 82},
        {"/zx/dir.tap/file", 0},
        {"/zx/dir.v2/game.Z80", 4},
        {"a.fzx", 86},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(FormatIndexOf(name), number) << name;
    }
}

// Unlike the index lookup, which settles on one entry, the category bits of all entries sharing
// the extension are combined. So one name can carry several category bits, as "a.bas" does with
// 0x1300.
TEST(SupportedFileList, CategoriesJoinEveryEntryWithTheExtension) {
    const std::vector<std::pair<std::string, std::uint16_t>> cases = {
        {"a.tap", 0x1004}, {"a.DSK", 0x1008}, {"a.bas", 0x1300}, {"a.$b", 0x1108},
        {"a.zip", 0x0800}, {"a.hex", 0x0000}, {"a.xyz", 0x0000}, {"none", 0x0000},
    };
    for (const auto& [name, categories] : cases) {
        EXPECT_EQ(FormatCategories(name), categories) << name;
    }
}

// The last extension alone decides: "b.tar.gz" is an archive through gz, while "a.zip.tap" is a
// tape. A bare "zip" has no dot and therefore no extension.
TEST(SupportedFileList, CompressedArchivesByExtension) {
    for (const char* name : {"a.zip", "a.rar", "a.tgz", "a.PK3", "b.tar.gz", "c.Bz2", "d.lzh"}) {
        EXPECT_TRUE(IsCompressedArchive(name)) << name;
    }
    for (const char* name : {"a.tap", "a.qmf", "a.7z", "zip", "a.zip.tap"}) {
        EXPECT_FALSE(IsCompressedArchive(name)) << name;
    }
}

// The argument is the extension itself, without name or dot. The kinds are narrower than the
// formats table: "jpeg" gives 0 here although FormatIndexOf finds format 35 for it.
TEST(SupportedFileList, PictureKindByUpperCasedExtension) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"gif", 1}, {"jpg", 2}, {"JPG", 2},  {"bmp", 3}, {"qpx", 4}, {"png", 5},
        {"Sev", 6}, {"qmx", 7}, {"jpeg", 0}, {"tap", 0}, {"", 0},
    };
    for (const auto& [extension, kind] : cases) {
        EXPECT_EQ(PictureKind(extension), kind) << extension;
    }
}

// Entry 0 is the unknown format, with an empty description and no extension. The numbers -1 and 87
// must also give an empty description, so a caller may pass a number outside the table.
TEST(SupportedFileList, EveryDescriptionShowsItsFirstExtension) {
    EXPECT_STREQ(formatEntry(0).description, "");
    EXPECT_EQ(formatEntry(0).extensions[0], nullptr);
    EXPECT_STREQ(formatEntry(86).description, "FZX character sets (*.fzx)");
    EXPECT_STREQ(formatEntry(87).description, "");
    EXPECT_STREQ(formatEntry(-1).description, "");
    for (int number = 1; number < kFormatCount; ++number) {
        const FormatEntry& entry = formatEntry(number);
        // Has to be an ASSERT: the next check builds a string from this pointer, which is
        // undefined for null.
        ASSERT_NE(entry.extensions[0], nullptr) << number;
        // The opening bracket is part of the search, so the extension must be the first one shown
        // in the brackets and not merely occur somewhere in the text.
        EXPECT_NE(std::string(entry.description).find(std::string("(*.") + entry.extensions[0]),
                  std::string::npos)
            << number;
    }
}

// One call of BuildFilter and the whole string expected from it: caption and masks in turn, all
// separated by '|'.
struct FilterCase {
    FormatSet set;
    std::uint16_t flags;
    std::string filter;
};

// "formats 1 2 flags 2001": the case as a test name.
void printFormats(const FormatSet& set, std::uint16_t flags, std::ostream* os) {
    *os << "formats";
    // Walks the set by index, so the numbers come out ascending however the case was written:
    // set({25, 18}) prints "formats 18 25". The hex setting stays on a stream, which is why dec is
    // restored after the flags.
    for (std::size_t number = 0; number < set.size(); ++number) {
        if (set.test(number)) {
            *os << ' ' << number;
        }
    }
    *os << " flags " << std::hex << flags << std::dec;
}

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as FilterCase.
void PrintTo(const FilterCase& c, std::ostream* os) {
    printFormats(c.set, c.flags, os);
}

class BuildFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BuildFilterCases, GivesThePairsInOrder) {
    EXPECT_EQ(BuildFilter(GetParam().set, GetParam().flags), GetParam().filter);
}

// Flag 0x0001 puts "All supported files" first, even for a single format, and 0x2000 puts "All
// files" last. Between them come the groups of categories with at least two selected formats, then
// one pair per format in table order, which is why 18 precedes 25. With no format to show, 0x0001
// alone gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildFilterCases,
    ::testing::Values(
        FilterCase{set({1, 2}), 0x2001,
                   "All supported files (*.tap;*.blk;*.tzx)|*.tap;*.blk;*.tzx|"
                   "All tape files (*.tap;*.blk;*.tzx)|*.tap;*.blk;*.tzx|"
                   "Simple tape files (*.tap;*.blk)|*.tap;*.blk|Complex tape files (*.tzx)|*.tzx|"
                   "All files (*.*)|*.*"},
        // One selected format of a category makes no group.
        FilterCase{set({1}), 0, "Simple tape files (*.tap;*.blk)|*.tap;*.blk"},
        FilterCase{set({1, 4}), 0,
                   "Simple tape files (*.tap;*.blk)|*.tap;*.blk|Z80 snapshot files (*.z80)|*.z80"},
        // A mask already in the group is not repeated.
        FilterCase{set({1, 37}), 0,
                   "All tape files (*.tap;*.blk;*.tapw)|*.tap;*.blk;*.tapw|"
                   "Simple tape files (*.tap;*.blk)|*.tap;*.blk|"
                   "Warajevo tape files (*.tap;*.tapw)|*.tap;*.tapw"},
        // The BASIC group gathers a BASin and a TR-DOS format; disk and BASin hold one each.
        FilterCase{set({25, 18}), 0x0001,
                   "All supported files (*.bas;*.$b)|*.bas;*.$b|"
                   "All BASIC program files (*.bas;*.$b)|*.bas;*.$b|"
                   "BASin BASIC files (*.bas)|*.bas|TR-DOS hobeta BASIC files (*.$b)|*.$b"},
        FilterCase{set({}), 0x0800,
                   "All compressed archives (" + kArchiveMasks + ")|" + kArchiveMasks +
                       "|ZIP-compressed files (*.zip)|*.zip|RAR-compressed files (*.rar)|*.rar|"
                       "LZH-compressed files (*.lzh)|*.lzh|ARJ-compressed files (*.arj)|*.arj|"
                       "Cabinet-compressed files (*.cab)|*.cab|LHA-compressed files (*.lha)|*.lha|"
                       "ACE-compressed files (*.ace)|*.ace|ARC-compressed files (*.arc)|*.arc|"
                       "TAR-compressed files (*.tar)|*.tar|TBZ-compressed files (*.tbz)|*.tbz|"
                       "TGZ-compressed files (*.tgz)|*.tgz|"
                       "Black Hole-compressed files (*.bh)|*.bh|BZ-compressed files (*.bz)|*.bz|"
                       "BZ2-compressed files (*.bz2)|*.bz2|ENC-compressed files (*.enc)|*.enc|"
                       "GZ-compressed files (*.gz)|*.gz|JAR-compressed files (*.jar)|*.jar|"
                       "MBF-compressed files (*.mbf)|*.mbf|MIM-compressed files (*.mim)|*.mim|"
                       "PAK-compressed files (*.pak)|*.pak|PK3-compressed files (*.pk3)|*.pk3|"
                       "PK_-compressed files (*.pk_)|*.pk_|UUE-compressed files (*.uue)|*.uue|"
                       "UU-compressed files (*.uu)|*.uu|WAR-compressed files (*.war)|*.war|"
                       "XXE-compressed files (*.xxe)|*.xxe|Z-compressed files (*.z)|*.z|"
                       "ZAP-compressed files (*.zap)|*.zap|ZOO-compressed files (*.zoo)|*.zoo|"
                       "ZTV-compressed files (*.ztv)|*.ztv"},
        FilterCase{set({}), 0x2000, "All files (*.*)|*.*"}, FilterCase{set({}), 0x0001, ""},
        // The unknown format has no extension and gives no pair.
        FilterCase{set({0}), 0x0000, ""},
        FilterCase{set({0, 2}), 0x0001,
                   "All supported files (*.tzx)|*.tzx|Complex tape files (*.tzx)|*.tzx"}),
    CaseName());

TEST(SupportedFileList, AllSpectrumFilesMakeTheGroupsInCategoryOrder) {
    const std::vector<std::string> parts = splitFields(BuildFilter(FormatSet(), 0x1001), '|');
    // The loop below reads captions at even positions and masks at odd ones, which holds only if
    // the fields come in pairs.
    ASSERT_EQ(parts.size() % 2, 0u);
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        // Cuts the caption before its bracket: "Simple tape files (*.tap;*.blk)" becomes "Simple
        // tape files".
        captions.push_back(parts[i].substr(0, parts[i].find(" (")));
    }
    const std::vector<std::string> groups = {"All supported files",     "All snapshot files",
                                             "All tape files",          "All disk image files",
                                             "All picture files",       "All screen files",
                                             "All character set files", "All BASIC program files",
                                             "All BASin files",         "All text files"};
    // Guards the iterator arithmetic below, which steps over the ten groups and would run past the
    // end of a shorter list. Keep the 10 there in step with the number of groups.
    ASSERT_GT(captions.size(), groups.size());
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 10), groups);
    // Then every Spectrum format in table order (the microdrive group has one format).
    std::vector<std::string> formats;
    for (int number = 1; number < kFormatCount; ++number) {
        if ((formatEntry(number).categories & kCategorySpectrum) != 0) {
            const std::string description = formatEntry(number).description;
            formats.push_back(description.substr(0, description.find(" (")));
        }
    }
    EXPECT_EQ(std::vector<std::string>(captions.begin() + 10, captions.end()), formats);

    // The supported masks stop short of 250 characters: each mask left out would not fit.
    const std::vector<std::string> supported = splitFields(parts[1], ';');
    EXPECT_LT(parts[1].size(), 250u);
    EXPECT_EQ(supported.front(), "*.tap");
    for (int number = 1; number < kFormatCount; ++number) {
        const FormatEntry& entry = formatEntry(number);
        if ((entry.categories & kCategorySpectrum) == 0) {
            continue;
        }
        // The extensions sit in an array of fixed size whose unused places are null, and these
        // must be skipped before a mask is built.
        for (const char* extension : entry.extensions) {
            if (extension == nullptr) {
                continue;
            }
            const std::string mask = std::string("*.") + extension;
            // Compares whole masks, since a search in the joined text would find "*.tap" inside
            // "*.tapw".
            if (std::find(supported.begin(), supported.end(), mask) == supported.end()) {
                // The 1 is the separating semicolon. With 245 characters in the list, "*.tap"
                // would bring it to 251, so leaving it out is right; with 240 it would reach 246
                // and its absence fails the test.
                EXPECT_GE(parts[1].size() + 1 + mask.size(), 250u) << mask;
            }
        }
    }
    // Every group's masks stay below the limit too.
    for (std::size_t i = 3; i < 20; i += 2) {
        EXPECT_LT(parts[i].size(), 250u) << parts[i - 1];
    }
}

// MaskList joins the masks as they come: formats 1 and 37 give "*.tap" twice, where a group in
// BuildFilter drops the repeat. Flag 0x2000 replaces the list by "*.*" instead of adding to it.
TEST(SupportedFileList, MaskListJoinsEveryExtensionOfTheSelectedFormats) {
    EXPECT_EQ(MaskList(set({1, 2}), 0), "*.tap;*.blk;*.tzx");
    EXPECT_EQ(MaskList(set({1, 37}), 0), "*.tap;*.blk;*.tap;*.tapw");
    EXPECT_EQ(MaskList(set({65}), 0), "*.ctile;*.cti");
    EXPECT_EQ(MaskList(set({1}), 0x2000), "*.*");
    EXPECT_EQ(MaskList(set({}), 0x0800), kArchiveMasks);
    EXPECT_EQ(MaskList(set({}), 0), "");
}

// The inputs of PrepareOpenDialog and the preselection expected. filterIndex counts pairs from 1,
// and 0 means that no pair fits the format.
struct DialogCase {
    int format;
    std::uint16_t flags;
    FormatSet set;
    int filterIndex;
    std::string selectedNameFilter;
    std::string defaultSuffix;
};

// The format goes into the text because several cases share set and flags and differ in nothing
// else.
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << "format " << c.format << ' ';
    printFormats(c.set, c.flags, os);
}

class PrepareOpenDialogCases : public ::testing::TestWithParam<DialogCase> {};

TEST_P(PrepareOpenDialogCases, ChoosesThePairAndSuffix) {
    const DialogCase& c = GetParam();
    // The file name is the same for every case and must not influence the choice: format 2 selects
    // the tzx pair although the name ends in tap.
    const OpenDialogSetup setup = PrepareOpenDialog("/zx/game.tap", c.format, c.flags, c.set);
    EXPECT_EQ(setup.fileName, "/zx/game.tap");
    EXPECT_EQ(setup.filter, BuildFilter(c.set, c.flags));
    // A filter pair takes two fields, caption and masks, but becomes a single name filter.
    EXPECT_EQ(setup.nameFilters.size(), splitFields(setup.filter, '|').size() / 2);
    EXPECT_EQ(setup.filterIndex, c.filterIndex);
    EXPECT_EQ(setup.selectedNameFilter, c.selectedNameFilter);
    EXPECT_EQ(setup.defaultSuffix, c.defaultSuffix);
}

// For formats 1 and 2 with 0x2000 the pairs are the tape group, simple tapes, complex tapes and
// all files, so format 1 gives index 2 and format 2 gives 3. With 0x0001 the first pair is chosen
// instead. The suffix is the format's first extension, and stays empty for format 0 or when no
// pair matches.
INSTANTIATE_TEST_SUITE_P(
    Table, PrepareOpenDialogCases,
    ::testing::Values(
        // The group pair also holds tap but comes first: the last match wins.
        DialogCase{1, 0x2000, set({1, 2}), 2, "Simple tape files (*.tap *.blk)", "tap"},
        DialogCase{2, 0x2000, set({1, 2}), 3, "Complex tape files (*.tzx)", "tzx"},
        DialogCase{1, 0x2001, set({1, 2}), 1, "All supported files (*.tap *.blk *.tzx)", "tap"},
        DialogCase{4, 0x2000, set({1, 2}), 0, "", ""},
        // The Warajevo tapes share tap with format 1: their own pair comes last.
        DialogCase{37, 0x0000, set({1, 37}), 3, "Warajevo tape files (*.tap *.tapw)", "tap"},
        DialogCase{1, 0x0000, set({1, 37}), 3, "Warajevo tape files (*.tap *.tapw)", "tap"},
        // The description names dsk as well, but the format's only mask is img.
        DialogCase{24, 0x0000, set({24}), 1, "Disciple/PlusD image files (*.img)", "img"},
        DialogCase{0, 0x2001, set({2}), 1, "All supported files (*.tzx)", ""}),
    CaseName());

// The bracketed part is rebuilt from the masks, with blanks for semicolons and "*" for "*.*". An
// asterisk in the caption itself must survive, and a caption without brackets gets them added.
TEST(SupportedFileList, NameFiltersUseBlankSeparatedPatterns) {
    const OpenDialogSetup setup = PrepareOpenDialog("", 1, 0x2000, set({1, 2}));
    const std::vector<std::string> expected = {"All tape files (*.tap *.blk *.tzx)",
                                               "Simple tape files (*.tap *.blk)",
                                               "Complex tape files (*.tzx)", "All files (*)"};
    EXPECT_EQ(setup.nameFilters, expected);
    EXPECT_EQ(nameFilterOf("Bifrost*ZXodus ctile files (*.ctile)", "*.ctile;*.cti"),
              "Bifrost*ZXodus ctile files (*.ctile *.cti)");
    EXPECT_EQ(nameFilterOf("Plain", "*.a"), "Plain (*.a)");
}

TEST(SupportedFileList, AllSpectrumFormatsAndArchivesSelectTheFirstPair) {
    // The catalogue's file choice: all Spectrum formats, archives and all files.
    const OpenDialogSetup setup = PrepareOpenDialog("/zx/game.tzx", 2, 14337, FormatSet());
    // Must stop the test here, as front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(setup.nameFilters.empty());
    EXPECT_EQ(setup.filterIndex, 1);
    EXPECT_EQ(setup.selectedNameFilter, setup.nameFilters.front());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. Its
    // trailing blank requires further masks after tzx.
    EXPECT_EQ(setup.selectedNameFilter.rfind("All supported files (*.tap *.blk *.tzx ", 0), 0u);
    EXPECT_EQ(setup.nameFilters.back(), "All files (*)");
    // nameFilterOf gives "x (*.zip ... *.ztv)"; dropping the first three characters leaves the
    // masks and the closing bracket to follow the real caption.
    EXPECT_NE(std::find(setup.nameFilters.begin(), setup.nameFilters.end(),
                        "All compressed archives (" +
                            std::string(nameFilterOf("x", kArchiveMasks)).substr(3)),
              setup.nameFilters.end());
}

} // namespace
