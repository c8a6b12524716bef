// What the readers find inside tapes, snapshots and disks: small files made
// here for each rule, and the real files of the shared folder read side by
// side with tzxlist and snapdump (fuse-emulator-utils) as an independent reading.
#include "archivetools.h"
#include "casename.h"

#include "spectrum/diskcatalogue.h"
#include "spectrum/snapshotreader.h"
#include "spectrum/spectrumcontents.h"
#include "spectrum/tapereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A screen whose bytes tell where they came from.
Bytes screenOf(std::uint8_t seed) {
    // 6912 bytes are 6144 of pixels and 768 of attributes. Byte i is seed + 7 * i modulo 256, so
    // seed 1 starts 1, 8, 15, and two different seeds differ at each position.
    Bytes screen(6912);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = std::uint8_t(seed + i * 7);
    return screen;
}

// One TAP block: its length, the flag, the bytes and the XOR checksum.
Bytes tapBlock(std::uint8_t flag, const Bytes& payload) {
    // The length is stored low byte first and counts the flag and checksum as well: a 6912-byte
    // payload gives 6914, stored as 02 1b.
    Bytes block = {std::uint8_t((payload.size() + 2) & 0xff),
                   std::uint8_t((payload.size() + 2) >> 8), flag};
    // Starting from the flag makes the XOR over flag, payload and checksum come to zero, which is
    // the test a loader applies.
    std::uint8_t check = flag;
    for (const std::uint8_t b : payload) {
        block.push_back(b);
        check ^= b;
    }
    block.push_back(check);
    return block;
}

// The payload comes to 17 bytes: the type, ten for the name and three words. For type 0, p1 is the
// autostart line; for type 3 it is the start address.
Bytes header(int type, const std::string& name, int length, int p1, int p2 = 32768) {
    Bytes payload = {std::uint8_t(type)};
    std::string padded = name;
    // Pads a short name with spaces and cuts a long one, so the words after it stay at their fixed
    // offsets.
    padded.resize(10, ' ');
    payload.insert(payload.end(), padded.begin(), padded.end());
    for (const int word : {length, p1, p2}) {
        payload.push_back(std::uint8_t(word & 0xff));
        payload.push_back(std::uint8_t(word >> 8));
    }
    return tapBlock(0x00, payload);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Result<SpectrumContents> read(const std::string& name, const Bytes& data) {
    return readSpectrumContents(name, data.data(), data.size());
}

// Returns an empty vector when there is no screen, so a comparison with screenOf fails with a
// message instead of reading an empty optional.
Bytes screenPart(const SpectrumContents& contents) {
    if (!contents.screen)
        return {};
    return Bytes(contents.screen->begin(), contents.screen->end());
}

// ---- Tapes made here --------------------------------------------------------

struct TapeCase {
    const char* name;
    Bytes tape;
    // Headers and data blocks are counted separately, so a header with its data makes two.
    int blocks;
    // Counted from 0, and it is the data block, not its header: in ScreenAfterItsHeader the screen
    // is the last of four blocks, index 3.
    int screenBlock; // -1: none
    // Read only when screenBlock is not negative; cases without a screen put 0 here.
    std::uint8_t screenSeed;
};

class MadeTapeTest : public ::testing::TestWithParam<TapeCase> {};

TEST_P(MadeTapeTest, FindsTheLoadingScreenByItsHeader) {
    const TapeCase& c = GetParam();
    Result<SpectrumContents> contents = read("game.tap", c.tape);
    ASSERT_TRUE(contents) << contents.errorString();
    EXPECT_EQ(contents->kind, ContentsKind::Tape);
    EXPECT_EQ(contents->blocks->BlockCount(), c.blocks);
    EXPECT_EQ(contents->screenBlock, c.screenBlock);
    // Comparing the bytes, and not just the index, shows which of two candidate screens was taken.
    if (c.screenBlock >= 0)
        EXPECT_EQ(screenPart(*contents), screenOf(c.screenSeed));
    else
        EXPECT_FALSE(contents->screen);
    EXPECT_TRUE(contents->problem.empty()) << contents->problem;
}

// Sixty bytes, to match the length of 60 that the loader headers announce.
const Bytes kLoader = Bytes(60, 0x20);

// In AnnouncedBeforeHeaderless block 0 is the headerless screen (seed 3), block 1 the header and
// block 2 its data (seed 4), so the expected result is index 2 and seed 4. In ShortOfTheFlag the
// payload of 6910 plus flag and checksum makes 6912, so a reader that measured the whole block
// would wrongly see a screen.
INSTANTIATE_TEST_SUITE_P(
    Tapes, MadeTapeTest,
    ::testing::Values(
        TapeCase{"ScreenAfterItsHeader",
                 join({header(0, "loader", 60, 10), tapBlock(0xff, kLoader),
                       header(3, "screen", 6912, 16384), tapBlock(0xff, screenOf(1))}),
                 4, 3, 1},
        TapeCase{"HeaderlessScreen",
                 join({header(0, "loader", 60, 10), tapBlock(0xff, kLoader),
                       tapBlock(0xff, screenOf(2))}),
                 3, 2, 2},
        // The announced screen wins over a headerless one before it.
        TapeCase{"AnnouncedBeforeHeaderless",
                 join({tapBlock(0xff, screenOf(3)), header(3, "title", 6912, 16384),
                       tapBlock(0xff, screenOf(4))}),
                 3, 2, 4},
        // 6912 bytes of code elsewhere count only when nothing else does.
        TapeCase{"CodeOfScreenSizeElsewhere",
                 join({header(3, "pic", 6912, 32768), tapBlock(0xff, screenOf(5))}), 2, 1, 5},
        TapeCase{"NoScreen",
                 join({header(0, "loader", 60, 10), tapBlock(0xff, kLoader),
                       header(3, "code", 100, 32768), tapBlock(0xff, Bytes(100, 1))}),
                 4, -1, 0},
        // A data block of 6912 bytes without its flag and checksum is no screen.
        TapeCase{"ShortOfTheFlag", join({tapBlock(0xff, Bytes(6910, 9))}), 1, -1, 0}),
    CaseName());

TEST(MadeTape, HeaderAndDataShareAGroupAndSayWhatTheyAre) {
    const Bytes tape = join({header(0, "loader", 60, 10), tapBlock(0xff, kLoader),
                             header(3, "screen", 6912, 16384), tapBlock(0xff, screenOf(1)),
                             header(1, "scores", 30, 0x4180), tapBlock(0xff, Bytes(30, 0))});
    Result<SpectrumContents> contents = read("game.tap", tape);
    ASSERT_TRUE(contents) << contents.errorString();
    const TSpectrumFile& blocks = *contents->blocks;
    ASSERT_EQ(blocks.BlockCount(), 6);
    // Groups count from 1, and a header shares its number with the data block after it.
    const int groups[] = {1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blocks.BlockGroup(i), groups[i]) << i;
    std::string values;
    ASSERT_TRUE(blocks.BlockValues(0, values));
    EXPECT_EQ(values, "1\1loader\1Length:60;  Autostart:line 10;  Pause:1000 ms");
    ASSERT_TRUE(blocks.BlockValues(2, values));
    EXPECT_EQ(values, "4\1screen\1Length:6912;  Start:16384 (SCREEN$);  Pause:1000 ms");
    EXPECT_EQ(blocks.BlockType(4), kBlockNumberArrayHeader);
    // The array header was made with p1 = 0x4180, stored as 80 41, and the variable a is expected
    // from that word.
    EXPECT_NE(blocks.blockRecord(4).find("Variable:a"), std::string::npos);
    // 6912 screen bytes plus flag and checksum; the two length bytes in front are not counted.
    EXPECT_EQ(blocks.BlockLength(3), 6914);
    EXPECT_NE(blocks.blockRecord(3).find("  Data"), std::string::npos);
}

TEST(MadeTape, CutShortGivesTheBlocksBeforeAndSaysWhere) {
    Bytes tape = join({header(0, "loader", 60, 10), tapBlock(0xff, kLoader),
                       header(3, "screen", 6912, 16384), tapBlock(0xff, screenOf(1))});
    // The last block takes 6916 bytes with its length word, so cutting 3000 leaves 3916 of it and
    // the three blocks before stay whole.
    tape.resize(tape.size() - 3000);
    Result<SpectrumContents> contents = read("game.tap", tape);
    ASSERT_TRUE(contents) << contents.errorString();
    EXPECT_EQ(contents->blocks->BlockCount(), 3);
    EXPECT_NE(contents->problem.find("after block 3"), std::string::npos) << contents->problem;
    // The header still announces a screen, but its data is incomplete, and a partial screen must
    // not be offered.
    EXPECT_FALSE(contents->screen);

    // A TZX cut in its first block gives nothing but the reason.
    const Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1a, 1, 20, 0x10, 0xe8, 0x03, 0x13};
    // The bytes are the ten-byte TZX header, block id 0x10, a pause of 1000 ms (e8 03) and only
    // the first half of the length word. No whole block comes before the cut, so this is an error
    // and not a result with a problem text.
    Result<SpectrumContents> cut = read("game.tzx", tzx);
    ASSERT_FALSE(cut);
    EXPECT_FALSE(cut.errorString().empty());
}

// ---- Snapshots made here ----------------------------------------------------

// A 128K SNA: 27 header bytes, banks 5, 2 and the paged one, PC, the paging
// port, the TR-DOS flag, then the other banks in order.
Bytes sna128(std::uint8_t port) {
    Bytes sna(27, 0);
    auto bank = [](int n) {
        // Banks 5 and 7, the two the machine can display, get screens with their own number as
        // seed. The others are filled with their number, so a page shows which bank it is.
        return n == 5 ? screenOf(5) : n == 7 ? screenOf(7) : Bytes(6912, std::uint8_t(n));
    };
    auto page = [&](int n) {
        Bytes bytes = bank(n);
        bytes.resize(16384, std::uint8_t(n));
        return bytes;
    };
    // The low three bits of the port choose the bank paged in at the top of memory.
    const int paged = port & 7;
    // The ports used in these tests page in bank 0 or 3, so the three banks differ and the file
    // holds eight pages, 131103 bytes in all. Paging in 5 or 2 would write that bank twice.
    for (const int n : {5, 2, paged}) {
        const Bytes bytes = page(n);
        sna.insert(sna.end(), bytes.begin(), bytes.end());
    }
    // The PC, 0x8000 with its low byte first, then the port and a cleared TR-DOS flag.
    sna.insert(sna.end(), {0x00, 0x80, port, 0});
    for (int n = 0; n < 8; ++n) {
        if (n == 5 || n == 2 || n == paged)
            continue;
        const Bytes bytes = page(n);
        sna.insert(sna.end(), bytes.begin(), bytes.end());
    }
    return sna;
}

TEST(MadeSnapshot, ShowsBankFiveOrTheShadowScreen) {
    Bytes sna48(27, 0);
    sna48[23] = 0x00; // SP points at 0x8000, where the PC lies
    sna48[24] = 0x80;
    // The 48K of memory in the file begins at address 16384, where the screen lies, so the screen
    // fills its first 6912 bytes.
    Bytes memory = screenOf(48);
    memory.resize(49152, 0);
    sna48.insert(sna48.end(), memory.begin(), memory.end());
    struct Case {
        const char* what;
        Bytes file;
        const char* machine;
        // The seed of the screen expected: port 0x08 sets bit 3, which displays bank 7 instead of
        // 5, while the paged bank stays 0 in both 128K cases.
        std::uint8_t seed;
        int pages;
    };
    // libspectrum takes every 128K SNA for a Pentagon's, whose emulators made the format.
    const Case cases[] = {{"48K", sna48, "48", 48, 3},
                          {"128K normal screen", sna128(0x00), "pentagon", 5, 8},
                          {"128K shadow screen", sna128(0x08), "pentagon", 7, 8}};
    for (const Case& c : cases) {
        Result<SpectrumContents> contents = read("game.sna", c.file);
        ASSERT_TRUE(contents) << c.what << ": " << contents.errorString();
        EXPECT_EQ(contents->kind, ContentsKind::Snapshot) << c.what;
        EXPECT_EQ(contents->machine, c.machine) << c.what;
        EXPECT_EQ(screenPart(*contents), screenOf(c.seed)) << c.what;
        // The snapshot's own block, then one per memory page.
        EXPECT_EQ(contents->blocks->BlockCount(), 1 + c.pages) << c.what;
        // Block 0 stands for the snapshot itself, so block 1 is the first page.
        EXPECT_EQ(contents->blocks->BlockLength(1), 16384) << c.what;
    }
    Bytes cut = sna128(0);
    // A 48K SNA has 49179 bytes and a 128K one at least 131103. A length between them fits
    // neither, so the reader has to refuse it instead of giving a partial result.
    cut.resize(60000);
    Result<SpectrumContents> damaged = read("game.sna", cut);
    EXPECT_FALSE(damaged) << "a 60000-byte SNA is neither 48K nor 128K";
}

TEST(SnapshotPages, GiveEachBankOnceInOrder) {
    // Port 3 puts the banks in the file as 5, 2, 3, 0, 1, 4, 6, 7, so the ascending order checked
    // below can only come from the reader.
    const Bytes sna = sna128(0x03);
    Result<SnapshotContents> snapshot = readSnapshot("game.sna", sna.data(), sna.size());
    ASSERT_TRUE(snapshot) << snapshot.errorString();
    ASSERT_EQ(snapshot->pages.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(snapshot->pages[std::size_t(n)].bank, n);
        ASSERT_EQ(snapshot->pages[std::size_t(n)].bytes.size(), 16384u);
        // Outside 5 and 7 the whole page is filled with the bank's number, so its first byte shows
        // that the bytes belong to the bank named.
        if (n != 5 && n != 7)
            EXPECT_EQ(snapshot->pages[std::size_t(n)].bytes[0], n) << n;
    }
}

// ---- Disks made here --------------------------------------------------------

Bytes trdWith(const Bytes& screen, int start) {
    // 80 tracks, 2 sides, 16 sectors of 256 bytes: 655360 bytes.
    Bytes disk(80 * 2 * 16 * 256, 0);
    // A TR-DOS catalogue entry: eight bytes of name, type C, the start address, the length 0x1b00
    // (6912), 27 sectors, then the first sector 0 and track 1.
    const std::uint8_t entry[16] = {'s',
                                    'c',
                                    'r',
                                    'e',
                                    'e',
                                    'n',
                                    ' ',
                                    ' ',
                                    'C',
                                    std::uint8_t(start & 0xff),
                                    std::uint8_t(start >> 8),
                                    0x00,
                                    0x1b,
                                    27,
                                    0,
                                    1};
    std::copy(std::begin(entry), std::end(entry), disk.begin());
    // Offset 0x800 is the ninth sector of track 0, the disk's information sector. These two bytes
    // are the number of files and the TR-DOS mark 0x10.
    disk[0x800 + 0xe4] = 1;
    disk[0x800 + 0xe7] = 0x10;
    // Sector 0 of track 1, as the entry says: 16 sectors of 256 bytes lie before it.
    std::copy(screen.begin(), screen.end(), disk.begin() + 16 * 256);
    return disk;
}

TEST(MadeDisk, TrdosAndSclScreensAreCodeFilesAt16384) {
    Result<SpectrumContents> trd = read("game.trd", trdWith(screenOf(9), 16384));
    ASSERT_TRUE(trd) << trd.errorString();
    EXPECT_EQ(trd->kind, ContentsKind::Disk);
    // One block for the disk and one for its single file, which is why the file's record is read
    // at index 1.
    EXPECT_EQ(trd->blocks->BlockCount(), 2);
    EXPECT_EQ(screenPart(*trd), screenOf(9));
    EXPECT_NE(trd->blocks->blockRecord(1).find("screen.C"), std::string::npos);

    // Same file, same size, only another start address. On a disk the size alone does not make a
    // screen, unlike the fallback for tapes.
    Result<SpectrumContents> elsewhere = read("game.trd", trdWith(screenOf(9), 32768));
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->screen);

    // The signature, a count of one file and a 14-byte entry. An SCL entry ends with the sector
    // count and has no start sector or track, because the file data follows the catalogue
    // directly.
    Bytes scl = {'S', 'I', 'N', 'C', 'L', 'A', 'I',  'R',  1,    's',  'c', 'r',
                 'e', 'e', 'n', ' ', ' ', 'C', 0x00, 0x40, 0x00, 0x1b, 27};
    const Bytes screen = screenOf(10);
    scl.insert(scl.end(), screen.begin(), screen.end());
    // 27 sectors are exactly 6912 bytes, so no padding is added and only the four bytes of the
    // closing checksum remain, left at zero. The image is expected to be read all the same.
    scl.resize(scl.size() + 27 * 256 - 6912 + 4, 0);
    Result<SpectrumContents> fromScl = read("game.scl", scl);
    ASSERT_TRUE(fromScl) << fromScl.errorString();
    EXPECT_EQ(screenPart(*fromScl), screenOf(10));

    // A catalogue entry beyond the image is listed and reported.
    Bytes shortScl = scl;
    // The catalogue takes 23 bytes, so 2977 bytes of the screen remain: the entry can be read but
    // its file is not whole.
    shortScl.resize(3000);
    Result<SpectrumContents> cut = read("game.scl", shortScl);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->problem.empty());
    EXPECT_FALSE(cut->screen);
    // 1000 bytes end before the information sector at 0x800, so there is no catalogue to list and
    // the read has to fail.
    EXPECT_FALSE(read("game.trd", Bytes(1000, 0)));
}

// ---- Machines named in names and cells --------------------------------------

TEST(MachineNames, TagsAndModelCells) {
    // Only a tag in round or square brackets names a machine: the bare 128 in "Game 128" and the
    // year give nothing. When a tag names two machines, the first one counts.
    const std::pair<const char*, const char*> names[] = {
        {"Jetpac (1983)(Ultimate)(128K).tap", "128"},
        {"Chase HQ [+3].dsk", "plus3"},
        {"Game (+2A).tzx", "plus2a"},
        {"Game (Pentagon).trd", "pentagon"},
        {"Game (1984).tap", ""},
        {"Game 128.tap", ""},
        {"Game (48K-128K).tap", "48"}};
    for (const auto& [name, machine] : names)
        EXPECT_EQ(machineOfName(name), machine) << name;
    // A model cell has no brackets, so its whole text is matched. Again the first of two machines
    // counts, and unknown text gives an empty string.
    const std::pair<const char*, const char*> models[] = {
        {"128k", "128"},    {"ZX Spectrum +3", "plus3"},
        {"48K/128K", "48"}, {"Pentagon 512", "pentagon512"},
        {"", ""},           {"any", ""}};
    for (const auto& [model, machine] : models)
        EXPECT_EQ(machineOfModel(model), machine) << model;
}

// ---- Real files ---------------------------------------------------------------

QString realFiles() {
    return QString::fromUtf8(SHELVIO_REALDATA) + "/files";
}

struct ListedBlock {
    int id = 0;
    // Stays -1 when tzxlist prints no length for the block, which tells the comparison to leave
    // the length out.
    long long length = -1;
};

// tzxlist's blocks: the type of each, and the first length it prints for it.
std::vector<ListedBlock> tzxlistBlocks(const QString& file, bool& ok) {
    QByteArray output;
    // Any exit code but 0 counts as tzxlist refusing the file; the caller then ignores the list.
    ok = runTool(QDir::tempPath(), "tzxlist", {file}, &output) == 0;
    std::vector<ListedBlock> blocks;
    static const QRegularExpression type("Block type 0x([0-9a-f]+)");
    static const QRegularExpression length("(?:Block length|Data length|Length): (\\d+) bytes");
    // mid(1) drops the text before the first marker, so part n belongs to block n.
    for (const QString& part : QString::fromLatin1(output).split("--= Block #").mid(1)) {
        ListedBlock block;
        block.id = type.match(part).captured(1).toInt(nullptr, 16);
        // match() finds the first length in the text, and later ones in the same block are
        // ignored.
        const auto found = length.match(part);
        if (found.hasMatch())
            block.length = found.captured(1).toLongLong();
        blocks.push_back(block);
    }
    return blocks;
}

TEST(RealTapes, AgreeWithTzxlistInCountKindsAndLengths) {
    if (!QFileInfo(realFiles()).isDir())
        GTEST_SKIP() << "no real files";
    if (!haveTool("tzxlist"))
        GTEST_SKIP() << "tzxlist is not installed";
    QStringList files;
    for (const char* folder : {"tap", "tzx", "format-edge-cases"})
        for (const QString& name :
             QDir(realFiles() + "/" + folder)
                 .entryList({"*.tap", "*.tzx", "*.pzx", "*.csw"}, QDir::Files))
            files << realFiles() + "/" + folder + "/" + name;
    // Guards against a folder that exists but is nearly empty, where the loop would pass with
    // hardly anything compared.
    ASSERT_GT(files.size(), 20);
    int screens = 0, compared = 0;
    for (const QString& file : files) {
        const QByteArray data = readFile(file);
        Result<TapeContents> tape =
            readTape(file.toStdString(), reinterpret_cast<const std::uint8_t*>(data.constData()),
                     std::size_t(data.size()));
        bool listed = false;
        const std::vector<ListedBlock> expected = tzxlistBlocks(file, listed);
        if (!listed) {
            // Damaged for tzxlist too: a clear reason, and only whole blocks before it.
            if (tape)
                EXPECT_FALSE(tape->problem.empty()) << file.toStdString();
            else
                EXPECT_FALSE(tape.errorString().empty()) << file.toStdString();
            // Refused files do not reach the counters, so the totals below cover only files that
            // tzxlist could read.
            continue;
        }
        ASSERT_TRUE(tape) << file.toStdString() << ": " << tape.errorString();
        EXPECT_TRUE(tape->problem.empty()) << file.toStdString() << ": " << tape->problem;
        // Has to stop the test, because the loop below indexes both lists by the expected count.
        ASSERT_EQ(tape->blocks.size(), expected.size()) << file.toStdString();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(tape->blocks[i].id, expected[i].id) << file.toStdString() << " #" << i;
            // Lengths are compared only where tzxlist gave one; blocks with id 0x102 are compared
            // by kind alone.
            if (expected[i].length >= 0 && expected[i].id != 0x102) {
                EXPECT_EQ((long long)tape->blocks[i].data.size(), expected[i].length)
                    << file.toStdString() << " #" << i;
            }
        }
        ++compared;
        screens += tape->screen.has_value();
    }
    // Fails if tzxlist refused so many files that little was really compared.
    EXPECT_GT(compared, 20);
    EXPECT_GE(screens, 14);
}

TEST(RealTapes, LoadingScreensAreTheScreenFiles) {
    if (!QFileInfo(realFiles()).isDir())
        GTEST_SKIP() << "no real files";
    const std::pair<const char*, const char*> pairs[] = {
        {"tap/examples_old_Jet_Paco_mojon-twins--jetpaco-20130617a.tap",
         "scr/Jet_Paco_loading.scr"},
        {"tap/examples_old_Monono_dev_monono.tap", "scr/Monono_loading.scr"}};
    for (const auto& [tape, screen] : pairs) {
        Result<SpectrumContents> contents = readSpectrumFile(native(realFiles() + "/" + tape));
        ASSERT_TRUE(contents) << tape << ": " << contents.errorString();
        const QByteArray expected = readFile(realFiles() + "/" + screen);
        // Makes sure the reference is a whole screen before it is used, so a missing or cut file
        // shows up here and not as a wrong screen.
        ASSERT_EQ(expected.size(), 6912);
        EXPECT_EQ(screenPart(*contents), Bytes(expected.begin(), expected.end())) << tape;
    }
}

TEST(RealSnapshots, MachinesAgreeWithSnapdump) {
    if (!QFileInfo(realFiles()).isDir())
        GTEST_SKIP() << "no real files";
    if (!haveTool("snapdump"))
        GTEST_SKIP() << "snapdump is not installed";
    QStringList files;
    for (const QString& name : QDir(realFiles() + "/szx").entryList({"*.szx"}, QDir::Files))
        files << realFiles() + "/szx/" + name;
    // Two of these are gzip files, passed on by name as they are, so the reader has to unpack them
    // itself.
    for (const char* name : {"plus3.z80", "empty.z80", "sp-2000.sna.gz", "sp-ffff.sna.gz"})
        files << realFiles() + "/format-edge-cases/" + name;
    for (const QString& file : files) {
        QByteArray dump;
        const bool dumped = runTool(QDir::tempPath(), "snapdump", {file}, &dump) == 0;
        Result<SpectrumContents> contents = readSpectrumFile(native(file));
        // Stricter than for tapes: a snapshot that snapdump refuses must fail here too, with no
        // partial result.
        if (!dumped) {
            EXPECT_FALSE(contents) << file.toStdString();
            continue;
        }
        ASSERT_TRUE(contents) << file.toStdString() << ": " << contents.errorString();
        // Takes the rest of snapdump's machine line. It is compared with machineName, not with the
        // short machine value that the made snapshots check.
        const QString machine =
            QRegularExpression("machine: ([^\n]+)").match(QString::fromLatin1(dump)).captured(1);
        EXPECT_EQ(contents->machineName, machine.toStdString()) << file.toStdString();
        EXPECT_TRUE(contents->screen) << file.toStdString();
    }
}

TEST(RealFiles, EdgeCasesAndOtherFilesGiveAClearResult) {
    if (!QFileInfo(realFiles()).isDir())
        GTEST_SKIP() << "no real files";
    QStringList files;
    // entryList does not go into subfolders, so szx-chunks has to be named on its own.
    for (const char* folder : {"format-edge-cases", "format-edge-cases/szx-chunks", "other", "scr"})
        for (const QString& name : QDir(realFiles() + "/" + folder).entryList(QDir::Files))
            files << realFiles() + "/" + folder + "/" + name;
    for (const QString& file : files) {
        Result<SpectrumContents> contents = readSpectrumFile(native(file));
        // Success and failure are both accepted here. What is checked is that a success has
        // something to list and a failure gives a reason.
        if (contents)
            // Only an empty tape has no blocks (tzxlist lists none either).
            EXPECT_TRUE(contents->blocks->BlockCount() >= 1 ||
                        QFileInfo(file).fileName().startsWith("empty"))
                << file.toStdString();
        else
            EXPECT_FALSE(contents.errorString().empty()) << file.toStdString();
    }
    // The +3 disk's catalogue as the disk holds it.
    Result<SpectrumContents> disk = readSpectrumFile(native(realFiles() + "/other/testdsk.dsk"));
    ASSERT_TRUE(disk) << disk.errorString();
    EXPECT_EQ(disk->format, "+3");
    // The disk itself and one file, whose record comes second.
    EXPECT_EQ(disk->blocks->BlockCount(), 2);
    EXPECT_NE(disk->blocks->blockRecord(1).find("DISK"), std::string::npos);
}

TEST(RealFiles, MemberOfAnArchiveIsReadInMemory) {
    if (!QFileInfo(realFiles()).isDir())
        GTEST_SKIP() << "no real files";
    // The second argument is the member's path inside the archive.
    Result<SpectrumContents> contents = readSpectrumFile(
        native(realFiles() + "/archives/mojon-twins--jet-paco.7z"), "dev/jetpaco.tap");
    ASSERT_TRUE(contents) << contents.errorString();
    EXPECT_TRUE(contents->screen);
}

} // namespace
