// Compressed files the archive reader once misread or over-trusted: compressed
// data that begins with zero bytes (taken for an empty tar) and 7z files that
// declare a dictionary far larger than the file.
#include "archivetools.h"

#include "archives/archivereader.h"
#include "archives/zipfiles.h"
#include "engine/crc32.h"
#include "engine/saferegistry.h"
#include "engine/stream.h"
#include "engine/velmora.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray littleEndian32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::uint64_t readLittle(const QByteArray& bytes, qsizetype at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Sets the 4-byte dictionary size of the first LZMA coder found in the 7z
// file's header (packed or not) and mends the header's two checksums.
bool patchSevenZipDictionary(QByteArray& file, std::uint32_t dictionary) {
    if (file.size() < 32)
        return false;
    const qsizetype headerStart = 32 + static_cast<qsizetype>(readLittle(file, 12, 8));
    const qsizetype headerSize = static_cast<qsizetype>(readLittle(file, 20, 8));
    if (headerStart + headerSize > file.size())
        return false;
    // Coder flags 0x23 (3-byte id, with properties), id 03 01 01 (LZMA), 5 property bytes.
    const QByteArray coder("\x23\x03\x01\x01\x05", 5);
    const qsizetype at = file.indexOf(coder, headerStart);
    if (at < 0 || at + 10 > headerStart + headerSize)
        return false;
    file.replace(at + 6, 4, littleEndian32(dictionary));
    file.replace(28, 4, littleEndian32(Crc32(file.constData() + headerStart, headerSize)));
    file.replace(8, 4, littleEndian32(Crc32(file.constData() + 12, 20)));
    return true;
}

class ArchiveLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { ArchiveReader::setDictionaryLimit(0); }

    bool make(const QString& program, const QStringList& arguments) {
        QByteArray output;
        const int status = runTool(m_dir.path(), program, arguments, &output);
        EXPECT_EQ(status, 0) << program.toStdString() << ": " << output.toStdString();
        return status == 0;
    }
    std::string pathOf(const QString& name) const { return native(m_dir.filePath(name)); }

    QTemporaryDir m_dir;
    Tcompressedfile m_file;
};

// Data that begins with zero bytes, as a Spectrum screen with a blank top third.
struct ZeroStart {
    const char* name;
    int zeros;
    int tail;
};

class LeadingZeros : public ArchiveLimitsTest,
                     public ::testing::WithParamInterface<std::tuple<const char*, ZeroStart>> {};

TEST_P(LeadingZeros, CompressedDataIsOneMemberNotAnEmptyTar) {
    const QString compressor = std::get<0>(GetParam());
    const ZeroStart start = std::get<1>(GetParam());
    if (!haveTool(compressor))
        GTEST_SKIP() << compressor.toStdString() << " is not installed";
    QByteArray data(start.zeros, '\0');
    for (int i = 0; i < start.tail; ++i)
        data.append(static_cast<char>(0x41 + i % 23));
    const QString member = QString("screen%1.scr").arg(start.zeros);
    writeFile(m_dir.filePath(member), data);
    ASSERT_TRUE(make(compressor, {"-k", member}));
    const QString archive = member + (compressor == "gzip" ? ".gz" : ".bz2");

    ASSERT_EQ(m_file.ListMembers(pathOf(archive), true, false, false, false, "*.*"), kListOk)
        << m_file.errorText();
    ASSERT_EQ(m_file.MemberCount(), 1);
    EXPECT_EQ(GetField(m_file.members()[0], 1, '\t'), member.toStdString());
    EXPECT_EQ(GetField(m_file.members()[0], 2, '\t'), std::to_string(data.size()));

    MemoryStream stream;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    ASSERT_EQ(
        m_file.ExtractToStream(pathOf(archive), member.toStdString(), true, stream, crc, size),
        kExtractOk)
        << m_file.errorText();
    EXPECT_EQ(stream.bytes(), data.toStdString());
    EXPECT_EQ(crc, Crc32(data.constData(), data.size()));
}

INSTANTIATE_TEST_SUITE_P(
    ArchiveReader, LeadingZeros,
    ::testing::Combine(::testing::Values("gzip", "bzip2"),
                       ::testing::Values(ZeroStart{"OneZeroBlock", 512, 100},
                                         ZeroStart{"BlankTopThird", 2048, 4864},
                                         ZeroStart{"TwentyZeroBlocks", 10240, 0},
                                         ZeroStart{"ZeroesPastTheFirstRead", 70000, 3})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

// A real tar inside gzip still lists its members, an empty one included.
TEST_F(ArchiveLimitsTest, CompressedTarsStillListTheirMembers) {
    if (!haveTool("tar"))
        GTEST_SKIP() << "tar is not installed";
    writeFile(m_dir.filePath("in/a.tap"), QByteArray(600, '\0'));
    writeFile(m_dir.filePath("in/b.tap"), "bee");
    ASSERT_TRUE(make("tar", {"-czf", "games.tar.gz", "-C", "in", "a.tap", "b.tap"}));
    ASSERT_EQ(m_file.ListMembers(pathOf("games.tar.gz"), true, false, true, false, "*.*"), kListOk)
        << m_file.errorText();
    ASSERT_EQ(m_file.MemberCount(), 2);
    EXPECT_EQ(GetField(m_file.members()[0], 1, '\t'), "a.tap");
    EXPECT_EQ(GetField(m_file.members()[1], 1, '\t'), "b.tap");
}

// ---- 7z dictionaries ------------------------------------------------------------

class SevenZipDictionary : public ArchiveLimitsTest {
protected:
    void SetUp() override {
        ArchiveLimitsTest::SetUp();
        if (!haveTool("7z"))
            GTEST_SKIP() << "7z is not installed";
        writeFile(m_dir.filePath("game.tap"), QByteArray(5000, 'G'));
    }

    // Lists the archive; the problem and error text of the listing.
    CompressedProblem list(const QString& name) {
        m_file.ListMembers(pathOf(name), false, false, false, false, "*.*");
        return m_file.problem();
    }
};

// A header that declares a 1 GiB dictionary is refused before the archive
// library sees it: in the file's own coder (plain header) and in the coder that
// packs the header itself.
TEST_F(SevenZipDictionary, HugeDeclaredDictionariesAreRefused) {
    struct Case {
        const char* name;
        QStringList options;
    };
    const Case cases[] = {
        {"plain.7z", {"-mhc=off"}},
        {"packed.7z", {}},
        {"overlong.7z", {}}, // a header size running past the end (found by fuzzing)
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(make("7z", QStringList{"a", "-t7z", "-bd", "-m0=lzma"} + c.options +
                                   QStringList{c.name, "game.tap"}));
        ASSERT_EQ(list(c.name), CompressedProblem::None) << c.name << ": " << m_file.errorText();
        ASSERT_EQ(m_file.MemberCount(), 1) << c.name;

        QByteArray bytes = readFile(m_dir.filePath(c.name));
        ASSERT_TRUE(patchSevenZipDictionary(bytes, 1u << 30)) << c.name;
        if (std::string(c.name) == "overlong.7z") {
            bytes[24] = 0x40;
            bytes.replace(8, 4, littleEndian32(Crc32(bytes.constData() + 12, 20)));
        }
        const QString hostile = QString("huge-") + c.name;
        writeFile(m_dir.filePath(hostile), bytes);
        EXPECT_EQ(list(hostile), CompressedProblem::TooLarge)
            << c.name << ": " << m_file.errorText();
        EXPECT_EQ(m_file.MemberCount(), 0);
        EXPECT_NE(m_file.errorText().find("dictionary of 1024 MiB, more than the limit of 256 MiB"),
                  std::string::npos)
            << m_file.errorText();
        MemoryStream stream;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        EXPECT_EQ(m_file.ExtractToStream(pathOf(hostile), "game.tap", false, stream, crc, size),
                  kExtractFailed);
        EXPECT_EQ(m_file.problem(), CompressedProblem::TooLarge);
    }
}

// A header without streams whose file count its bytes cannot hold is refused
// before the archive library takes memory for every file (found by fuzzing: 34
// million files in 48 bytes, 3 GB).
TEST_F(ArchiveLimitsTest, ASevenZipHeaderListingMoreFilesThanItHoldsIsRefused) {
    QByteArray bytes =
        QByteArray::fromBase64("N3q8ryccAATWLkMCBwAAAAAAAABaAAAAAAAAGAAASjpLZoPpclBCAQXiAwoH9/cA");
    writeFile(m_dir.filePath("files.7z"), bytes);
    m_file.ListMembers(pathOf("files.7z"), false, false, false, false, "*.*");
    EXPECT_EQ(m_file.problem(), CompressedProblem::Damaged);
    EXPECT_NE(m_file.errorText().find("the header lists more files than it holds"),
              std::string::npos)
        << m_file.errorText();
    EXPECT_EQ(m_file.MemberCount(), 0);
}

// The limit applies to the dictionary 7z wrote behind a packed header, and
// follows the setting.
TEST_F(SevenZipDictionary, TheLimitFollowsTheSetting) {
    // 7z shrinks the dictionary to the data, so the data must be large enough.
    QByteArray data;
    for (int i = 0; i < 3 * 1024 * 1024; ++i)
        data.append(static_cast<char>((i * 7919) ^ (i >> 9)));
    writeFile(m_dir.filePath("big.tap"), data);
    ASSERT_TRUE(
        make("7z", {"a", "-t7z", "-bd", "-mx=1", "-m0=lzma", "-md=4m", "big.7z", "big.tap"}));

    EXPECT_EQ(list("big.7z"), CompressedProblem::None) << m_file.errorText();
    EXPECT_EQ(m_file.MemberCount(), 1);
    ArchiveReader::setDictionaryLimit(1024 * 1024);
    EXPECT_EQ(list("big.7z"), CompressedProblem::TooLarge) << m_file.errorText();
    EXPECT_NE(m_file.errorText().find("MiB, more than the limit of 1 MiB"), std::string::npos)
        << m_file.errorText();
    ArchiveReader::setDictionaryLimit(0);

    {
        TSafeRegistry settings;
        ASSERT_TRUE(settings.openKey("Software\\Quendra\\Shelvio\\Settings", true));
        ASSERT_TRUE(settings.writeInteger("DictionaryLimitMiB", 2));
    }
    EXPECT_EQ(ArchiveReader::dictionaryLimit(), 2u * 1024 * 1024);
    EXPECT_EQ(list("big.7z"), CompressedProblem::TooLarge) << m_file.errorText();
    {
        TSafeRegistry settings;
        ASSERT_TRUE(settings.openKey("Software\\Quendra\\Shelvio\\Settings", true));
        ASSERT_TRUE(settings.deleteValue("DictionaryLimitMiB"));
    }
    EXPECT_EQ(ArchiveReader::dictionaryLimit(), ArchiveReader::kDefaultDictionaryLimit);
    EXPECT_EQ(list("big.7z"), CompressedProblem::None) << m_file.errorText();
}

} // namespace
