// The file-system helpers against real files in a temporary folder, and paths
// shortened for display.
#include "engine/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Creates the file or empties an existing one, then fills it with the given number of bytes; size
// 0 leaves an empty file. Errors are not reported: if the parent folder is missing, the stream
// fails and nothing is written, so folders have to exist first.
void writeFile(const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'z');
}

// A tree whose names differ from the capitals a DOS catalogue would use:
//   Games/Spectrum Tapes/Jet Set Willy.TZX, Games/readme.txt,
//   Mixed/ and MIXED/ (both folders), NOTES/ (folder) beside notes (file).
class DiskTreeTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so every test gets a fresh tree and may change
    // permissions or add files without affecting the next one.
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test works with paths
        // built on an invalid root.
        ASSERT_TRUE(m_dir.isValid());
        // Qt holds the path as UTF-16; encodeName gives the bytes the file system uses, which is
        // the form the helpers under test and std::filesystem take here.
        m_root = QFile::encodeName(m_dir.path()).toStdString();
        fs::create_directories(m_root + "/Games/Spectrum Tapes");
        fs::create_directories(m_root + "/Mixed");
        // Needs a case-sensitive file system. On any other, this would find the existing Mixed
        // folder and the tree would lack the pair that the letter-case tests depend on.
        fs::create_directories(m_root + "/MIXED");
        fs::create_directories(m_root + "/NOTES");
        writeFile(m_root + "/Games/Spectrum Tapes/Jet Set Willy.TZX", 10);
        writeFile(m_root + "/Games/readme.txt", 3);
        writeFile(m_root + "/notes", 1);
    }

    // Empty stays empty instead of becoming the root plus "/". That lets an empty expected value
    // in the tables below mean "no result", and an empty input reach the helper as an empty path.
    std::string under(const std::string& relative) const {
        return relative.empty() ? std::string() : m_root + "/" + relative;
    }

    // Owns the folder on disk: its destructor removes the whole tree after each test, including
    // files a test has added.
    QTemporaryDir m_dir;
    std::string m_root;
};

TEST_F(DiskTreeTest, ResolvesDirectoryNamesCaseInsensitively) {
    struct Case {
        std::string input;
        std::string expected; // relative to the tree; empty for no result
    };
    // "mixed" matches neither folder exactly, and "MIXED" comes before "Mixed" because 'I' (0x49)
    // sorts before 'i' (0x69). "notes" is the exact spelling of a file, yet the answer is the
    // folder NOTES, so the kind of entry counts before the spelling. Trailing and doubled slashes
    // disappear from the result.
    const Case cases[] = {
        {"games", "Games"},
        {"GAMES/SPECTRUM TAPES", "Games/Spectrum Tapes"},
        {"Games/Spectrum Tapes", "Games/Spectrum Tapes"},
        {"games/spectrum tapes/", "Games/Spectrum Tapes"},
        {"games//spectrum tapes//", "Games/Spectrum Tapes"},
        // An exact spelling wins; otherwise the first folded match in byte order.
        {"Mixed", "Mixed"},
        {"MIXED", "MIXED"},
        {"mixed", "MIXED"},
        // Files are no directories, even with the same name.
        {"notes", "NOTES"},
        {"games/readme.txt", ""},
        {"games/missing", ""},
        {"nowhere/spectrum tapes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(LongDirectoryName(under(c.input)), under(c.expected));
    }
    // The root is the exception to dropping trailing slashes: without its slash nothing would be
    // left, and an empty string means no result.
    EXPECT_EQ(LongDirectoryName("/"), "/");
    EXPECT_EQ(LongDirectoryName(""), "");
}

TEST_F(DiskTreeTest, WalksAFolderPathThroughTheGivenNames) {
    // Names that know the tree in capitals only, as a cache of listings would:
    // each name they give for a name is a path the walk follows.
    using Names = std::vector<std::string>;
    // Keys are looked up exactly as asked, without folding letter case, so the walk has to pass on
    // each name as it is written in the path.
    const std::map<std::string, Names> known = {{"GAMES", {"Games"}},
                                                {"SPECTRUM TAPES", {"Spectrum Tapes"}},
                                                {"MIXED", {"Mixed", "MIXED"}},
                                                {"NOTES", {"NOTES", "notes"}}};
    Names asked;
    // Stands in for a listing cache and also logs each question as "folder|name", with the folder
    // relative to the tree. The log lets the test check which names were looked up and in which
    // order, not just the resulting paths.
    const FolderNameCandidates names = [&](const std::string& folder, const std::string& name) {
        // The temporary folder's own names are passed through as they are.
        if (folder.size() < m_root.size())
            return Names{name};
        // A folder at least as long as m_root lies at or below it, since the names leading there
        // were passed through unchanged. The substr is therefore in range and gives "" for the
        // root itself, hence entries such as "|GAMES".
        asked.push_back(folder.substr(m_root.size()) + "|" + name);
        const auto found = known.find(name);
        // An empty list ends that branch of the walk: for "NOWHERE/GAMES" the second name is not
        // asked for.
        return found == known.end() ? Names() : found->second;
    };
    struct Case {
        std::string path;
        std::size_t maxPaths;
        Names walked;
        Names asked;
    };
    // "." and ".." go into the path as written and are not looked up, so "MIXED/../GAMES" asks for
    // GAMES in "/Mixed/.." and "/MIXED/..". With maxPaths 1, the first of the two MIXED candidates
    // is kept. GAMES/MIXED gets two candidates from the names, but neither exists inside Games, so
    // the result is empty.
    const Case cases[] = {
        {m_root + "/GAMES/SPECTRUM TAPES",
         64,
         {under("Games/Spectrum Tapes")},
         {"|GAMES", "/Games|SPECTRUM TAPES"}},
        {m_root + "//GAMES/./", 64, {under("Games/.")}, {"|GAMES"}},
        // Both folders that differ only in letter case are followed, in order.
        {m_root + "/MIXED/../GAMES",
         64,
         {under("Mixed/../Games"), under("MIXED/../Games")},
         {"|MIXED", "/Mixed/..|GAMES", "/MIXED/..|GAMES"}},
        {m_root + "/MIXED", 1, {under("Mixed")}, {"|MIXED"}},
        // Only folders come back: "notes" is a file.
        {m_root + "/NOTES", 64, {under("NOTES")}, {"|NOTES"}},
        {m_root + "/NOWHERE/GAMES", 64, {}, {"|NOWHERE"}},
        // Given by the names but no folder on disk.
        {m_root + "/GAMES/MIXED", 64, {}, {"|GAMES", "/Games|MIXED"}},
        {"", 64, {}, {}},
    };
    for (const Case& c : cases) {
        // The lambda appends to this shared list, so questions from the previous case would
        // otherwise be counted in this one.
        asked.clear();
        EXPECT_EQ(walkFolderPaths(c.path, names, c.maxPaths), c.walked) << c.path;
        EXPECT_EQ(asked, c.asked) << c.path;
    }
}

TEST_F(DiskTreeTest, ResolvesFileNamesCaseInsensitively) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // The mirror image of the folder lookup: "NOTES" is the exact spelling of a folder, so the
    // file "notes" is found instead. "games/" resolves to nothing because no file name follows the
    // slash.
    const Case cases[] = {
        {"games/spectrum tapes/jet set willy.tzx", "Games/Spectrum Tapes/Jet Set Willy.TZX"},
        {"GAMES/SPECTRUM TAPES/JET SET WILLY.TZX", "Games/Spectrum Tapes/Jet Set Willy.TZX"},
        {"GAMES/README.TXT", "Games/readme.txt"},
        {"Games/readme.txt", "Games/readme.txt"},
        // Directories are no files.
        {"NOTES", "notes"},
        {"games/spectrum tapes", ""},
        {"games/nothing.tzx", ""},
        {"nowhere/readme.txt", ""},
        {"games/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(LongFileName(under(c.input)), under(c.expected));
    }
}

// Results stay relative: the current folder is not put in front, and a leading "./" is kept if the
// input had one.
TEST_F(DiskTreeTest, ResolvesRelativePathsAgainstCurrentFolder) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    EXPECT_EQ(LongDirectoryName("games/spectrum tapes"), "Games/Spectrum Tapes");
    EXPECT_EQ(LongFileName("games/README.TXT"), "Games/readme.txt");
    EXPECT_EQ(LongFileName("NOTES"), "notes");
    EXPECT_EQ(LongDirectoryName("./GAMES"), "./Games");
    EXPECT_EQ(LongDirectoryName("missing"), "");
    // The current folder belongs to the whole process, so later tests would otherwise run inside a
    // deleted folder. The checks above are EXPECTs, which do not return early, so this line is
    // reached even when they fail.
    QDir::setCurrent(previous);
}

TEST_F(DiskTreeTest, ShortNamesAreThePathsThemselves) {
    struct Case {
        std::string path;
        bool exists;
    };
    // Existing paths come back unchanged, even with a trailing slash, and both functions accept
    // files and folders alike. Unlike the Long functions they do not search for another spelling,
    // so "GAMES/README.TXT" gives an empty string.
    const Case cases[] = {
        {"Games/readme.txt", true},      {"Games/Spectrum Tapes", true},
        {"Games/Spectrum Tapes/", true}, {"GAMES/README.TXT", false},
        {"Games/missing.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = under(c.path);
        EXPECT_EQ(ShortFileName(path), c.exists ? path : "");
        EXPECT_EQ(ShortDirectoryName(path), c.exists ? path : "");
    }
    EXPECT_EQ(ShortFileName(""), "");
    EXPECT_EQ(ShortDirectoryName(""), "");
}

TEST_F(DiskTreeTest, ClearsOnlyTheReadOnlyState) {
    struct Case {
        fs::perms before;
        fs::perms after;
    };
    using P = fs::perms;
    // In octal the modes go from 0444 to 0644, from 0500 to 0700, and 0640 stays 0640. Just the
    // owner's write bit is added; group and others gain nothing.
    const Case cases[] = {
        {P::owner_read | P::group_read | P::others_read,
         P::owner_read | P::owner_write | P::group_read | P::others_read},
        {P::owner_read | P::owner_exec, P::owner_read | P::owner_write | P::owner_exec},
        {P::owner_read | P::owner_write | P::group_read,
         P::owner_read | P::owner_write | P::group_read},
    };
    const std::string path = under("Games/readme.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        // Replaces the whole mode, so bits left by the previous case do not carry over.
        fs::permissions(path, c.before);
        ClearReadOnly(path);
        EXPECT_EQ(fs::status(path).permissions(), c.after);
    }
    // A missing file has to be tolerated without an exception and must not be created by the call.
    ClearReadOnly(under("Games/missing.txt"));
    EXPECT_FALSE(fs::exists(under("Games/missing.txt")));
}

TEST_F(DiskTreeTest, ReadsFileSizes) {
    writeFile(under("empty.bin"), 0);
    writeFile(under("tape.tap"), 6914);
    struct Case {
        std::string path;
        bool ok;
        std::int64_t size;
    };
    const Case cases[] = {
        {"tape.tap", true, 6914},  {"empty.bin", true, 0}, {"Games/readme.txt", true, 3},
        {"missing.bin", false, 0}, {"Games", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts at a value that no case expects, so the failing cases prove that the function
        // sets the size to 0 rather than leaving it untouched.
        std::int64_t size = 99;
        EXPECT_EQ(GetFileSize64(under(c.path), size, false), c.ok);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(DiskTreeTest, ReadsSizesBeyondFourGigabytes) {
    const std::string path = under("huge.img");
    writeFile(path, 0);
    // The ull suffix makes the product 64-bit; as int it would overflow. The size is 5368709137,
    // and cut to 32 bits it would read 1073741841, which the check below would catch.
    const std::uintmax_t huge = 5ull * 1024 * 1024 * 1024 + 17; // sparse: takes no space
    fs::resize_file(path, huge);
    std::int64_t size = 0;
    EXPECT_TRUE(GetFileSize64(path, size, false));
    EXPECT_EQ(size, static_cast<std::int64_t>(huge));
}

TEST_F(DiskTreeTest, ClearsReadOnlyBeforeReadingSizeWhenAsked) {
    const std::string path = under("Games/readme.txt");
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        // Makes the file read-only again in each round, so the result depends on the flag alone.
        // The size is readable either way; the owner's write bit appears only when clearing was
        // asked for.
        fs::permissions(path, fs::perms::owner_read);
        std::int64_t size = 0;
        EXPECT_TRUE(GetFileSize64(path, size, clear));
        EXPECT_EQ(size, 3);
        const bool writable =
            (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
        EXPECT_EQ(writable, clear);
    }
}

TEST(DiskTest, StripsTrailingSeparators) {
    struct Case {
        std::string path;
        std::string stripped;
    };
    // Both kinds of separator are removed, in any mix, while those inside the path stay. "/"
    // becomes empty here, in contrast to folderWithoutSlash, which keeps the root.
    const Case cases[] = {
        {"C:\\Games\\\\", "C:\\Games"},
        {"/home/x//", "/home/x"},
        {"x/\\/", "x"},
        {"", ""},
        {"/", ""},
        {"abc", "abc"},
        {"a\\b", "a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StripTrailingBackslashes(c.path), c.stripped);
    }
}

// The one form of a folder in the catalogue, and file paths in folders written
// either way (catalogues made before kept the trailing "/").
TEST(DiskTest, FoldersWithAndWithoutTheirTrailingSlash) {
    struct Case {
        const char* folder;
        const char* withoutSlash;
        const char* pathOfTape;
    };
    // Joining puts exactly one slash between folder and file, however many the folder ends with.
    // The root does not get a second one, and an empty folder gives the bare file name rather than
    // a path at the root.
    const Case cases[] = {
        {"/zx/games/", "/zx/games", "/zx/games/jetpac.tap"},
        {"/zx/games", "/zx/games", "/zx/games/jetpac.tap"},
        {"/zx/games//", "/zx/games", "/zx/games/jetpac.tap"},
        {"/", "/", "/jetpac.tap"},
        {"//", "/", "/jetpac.tap"},
        {"", "", "jetpac.tap"},
        {"games", "games", "games/jetpac.tap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(folderWithoutSlash(c.folder), c.withoutSlash);
        EXPECT_EQ(pathInFolder(c.folder, "jetpac.tap"), c.pathOfTape);
    }
}

TEST(DiskTest, TempDirectoryFollowsEnvironmentWithTrailingSlash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // qgetenv returns an empty array both for an unset variable and for an empty one, so this flag
    // is needed to restore the right one of the two states.
    const bool hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    // Taken while TMPDIR points to the test folder; the environment is then restored before any
    // check runs.
    const std::string temp = TempDirectory();
    if (hadPrevious) {
        qputenv("TMPDIR", previous);
    } else {
        qunsetenv("TMPDIR");
    }
    // The system reports the folder with its links resolved.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(temp, QFile::encodeName(canonical).toStdString() + "/");
    // These calls run after the restore, so they check the machine's own temporary folder, not the
    // one made for this test.
    EXPECT_EQ(TempDirectory().back(), '/');
    EXPECT_TRUE(fs::is_directory(TempDirectory()));
}

TEST(DiskTest, ListsMountedFileSystemsWithoutPseudoOnes) {
    const std::vector<std::string> drives = availableDrives();
    ASSERT_FALSE(drives.empty());
    std::set<std::string> seen;
    for (const std::string& drive : drives) {
        SCOPED_TRACE(drive);
        // insert reports false for a path already in the set, so a file system listed twice fails
        // here.
        EXPECT_TRUE(seen.insert(drive).second);
        EXPECT_TRUE(fs::is_directory(drive));
        const QStorageInfo volume(QFile::decodeName(QByteArray::fromStdString(drive)));
        EXPECT_NE(volume.fileSystemType(), "proc");
        EXPECT_NE(volume.fileSystemType(), "sysfs");
        EXPECT_NE(volume.fileSystemType(), "tmpfs");
        EXPECT_NE(volume.fileSystemType(), "devtmpfs");
    }
    const QStorageInfo root = QStorageInfo::root();
    // A root on tmpfs is left out of the list like any other tmpfs, so "/" can be expected only
    // when the root has another type.
    if (root.fileSystemType() != "tmpfs") {
        EXPECT_EQ(seen.count("/"), 1u);
    }
}

// One pixel per byte keeps the expected widths readable.
const TextWidth kBytes = [](std::string_view text) { return static_cast<int>(text.size()); };

TEST(MinimizeNameTest, CutsLeadingDirectoriesUntilThePathFits) {
    struct Case {
        std::string path;
        int width;
        std::string shown;
    };
    // The folder after the root is replaced by "..." first, then further ones from the left, then
    // the root goes, then the mark. The first path has 29 bytes: at 28
    // "C:\...\Spectrum\Tapes\x.tzx" (27) fits, at 16 "C:\...\x.tzx" (12), at 10 "...\x.tzx" (9).
    // The file name is the least that remains, even at width 0. Separators keep the form they had
    // in the path.
    const Case cases[] = {
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 100, "C:\\Games\\Spectrum\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 29, "C:\\Games\\Spectrum\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 28, "C:\\...\\Spectrum\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 25, "C:\\...\\Tapes\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 16, "C:\\...\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 10, "...\\x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 8, "x.tzx"},
        {"C:\\Games\\Spectrum\\Tapes\\x.tzx", 0, "x.tzx"},
        {"/home/a/b/x.tzx", 15, "/home/a/b/x.tzx"},
        {"/home/a/b/x.tzx", 14, "/.../a/b/x.tzx"},
        {"/home/a/b/x.tzx", 13, "/.../b/x.tzx"},
        {"/home/a/b/x.tzx", 11, "/.../x.tzx"},
        {"/home/a/b/x.tzx", 9, ".../x.tzx"},
        {"/home/a/b/x.tzx", 8, "x.tzx"},
        {"games/tapes/x.tzx", 16, ".../tapes/x.tzx"},
        {"games/tapes/x.tzx", 14, ".../x.tzx"},
        {"games/tapes/x.tzx", 8, "x.tzx"},
        {"C:/Games\\Tapes/x.tzx", 19, "C:/...\\Tapes/x.tzx"},
        // A folder whose name starts with a dot is a name, not the "..." mark.
        {"/home/.config/x", 14, "/.../.config/x"},
        {"/home/.config/x", 13, "/.../x"},
        {"C:\\x.tzx", 5, "x.tzx"},
        {"x.tzx", 1, "x.tzx"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.width));
        EXPECT_EQ(MinimizeName(c.path, kBytes, c.width), c.shown);
    }
}

TEST(MinimizeNameTest, MeasuresWithTheGivenWidthFunction) {
    // Three pixels per byte: "/.../x.tzx" (10 bytes) needs 30 pixels.
    const TextWidth wide = [](std::string_view text) { return 3 * static_cast<int>(text.size()); };
    // A text exactly as wide as the limit still fits. One pixel less drops the root, leaving 9
    // bytes or 27 pixels.
    EXPECT_EQ(MinimizeName("/home/a/b/x.tzx", wide, 30), "/.../x.tzx");
    EXPECT_EQ(MinimizeName("/home/a/b/x.tzx", wide, 29), ".../x.tzx");
}

TEST(MinimizeNameTest, ShortenPathKeepsTrailingSeparator) {
    struct Case {
        std::string path;
        int width;
        std::string shown;
    };
    // With a trailing separator the last folder takes the place of the file name, so "/home/a/b/"
    // shrinks no further than "b/". The separator is not counted in the width: at 8, "/.../a/b"
    // fits exactly and the slash makes the shown text 9 bytes.
    const Case cases[] = {
        {"C:\\Games\\Spectrum\\Tapes\\", 16, "C:\\...\\Tapes\\"},
        {"C:\\Games\\Spectrum\\Tapes\\", 100, "C:\\Games\\Spectrum\\Tapes\\"},
        {"/home/a/b/", 100, "/home/a/b/"},
        {"/home/a/b/", 8, "/.../a/b/"},
        {"/home/a/b/", 1, "b/"},
        {"/home/a/b/x.tzx", 11, "/.../x.tzx"},
        {"/", 0, "/"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.width));
        EXPECT_EQ(ShortenPathForDisplay(c.path, kBytes, c.width), c.shown);
    }
}

} // namespace
