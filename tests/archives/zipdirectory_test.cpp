// The zip central directory read directly: stored CRCs and DOS attributes from
// zips made by Info-ZIP and 7-Zip, zip64 records, data in front, and every way of
// cutting or damaging the end of a zip.
#include "archivetools.h"

#include "archives/zipdirectory.h"
#include "engine/crc32.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class ZipDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        if (!haveTool("zip")) {
            GTEST_SKIP() << "zip is not installed";
        }
        writeSampleMembers(m_dir.path());
    }

    // The entries of a read, or none and the error.
    static bool take(Result<std::vector<ZipDirectoryEntry>> read,
                     std::vector<ZipDirectoryEntry>& entries, std::string& error) {
        entries = read ? std::move(*read) : std::vector<ZipDirectoryEntry>();
        error = read.errorString();
        return read.ok();
    }

    bool read(const QString& name, std::vector<ZipDirectoryEntry>& entries, std::string& error) {
        const int fd = open(native(m_dir.filePath(name)).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const bool ok = take(readZipCentralDirectory(fd), entries, error);
        close(fd);
        return ok;
    }

    // The same for bytes held in a memory file: the damage loops make thousands.
    static bool readBytes(const QByteArray& bytes, std::vector<ZipDirectoryEntry>& entries,
                          std::string& error) {
        const int fd = memfd_create("zip", MFD_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())),
                  static_cast<ssize_t>(bytes.size()));
        const bool ok = take(readZipCentralDirectory(fd), entries, error);
        close(fd);
        return ok;
    }

    // Names must come in the given order, which is the order of the directory. A name that matches
    // no sample has only its name checked.
    void expectSampleEntries(const std::vector<ZipDirectoryEntry>& entries,
                             const QStringList& names) {
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(names.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].name, names[static_cast<qsizetype>(i)].toStdString());
            for (const SampleMember& sample : sampleMembers()) {
                if (sample.name == names[static_cast<qsizetype>(i)]) {
                    EXPECT_EQ(entries[i].crc, Crc32(sample.data.constData(), sample.data.size()))
                        << entries[i].name;
                    // Bit 0 of the external attributes is the DOS read-only flag.
                    EXPECT_EQ((entries[i].externalAttributes & 1) != 0, sample.readOnly)
                        << entries[i].name;
                }
            }
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(ZipDirectoryTest, ReadsTheEntriesInfoZipWrote) {
    ASSERT_EQ(runTool(m_dir.path(), "zip", {"-q", "t.zip", "b.tap", "A.TZX", "empty.tap"}), 0)
        << "zip failed";
    std::vector<ZipDirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(read("t.zip", entries, error)) << error;
    expectSampleEntries(entries, {"b.tap", "A.TZX", "empty.tap"});
    EXPECT_EQ(entries[0].hostSystem, 3);
    EXPECT_EQ(entries[0].flags & 1, 0);
    EXPECT_EQ(entries[0].uncompressedSize, 3000u);
}

TEST_F(ZipDirectoryTest, FindsTheEndBehindAComment) {
    // zip -z reads the archive comment from standard input.
    ASSERT_EQ(runTool(m_dir.path(), "bash",
                      {"-c", "printf 'a comment\\nover two lines\\n' | zip -q -z c.zip b.tap"}),
              0);
    std::vector<ZipDirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(read("c.zip", entries, error)) << error;
    expectSampleEntries(entries, {"b.tap"});
}

TEST_F(ZipDirectoryTest, ReadsZip64Records) {
    ASSERT_EQ(runTool(m_dir.path(), "zip", {"-q", "-fz", "z64.zip", "b.tap", "A.TZX"}), 0);
    const QByteArray bytes = readFile(m_dir.filePath("z64.zip"));
    ASSERT_GE(bytes.indexOf(QByteArray("PK\x06\x06", 4)), 0) << "no zip64 record was written";
    std::vector<ZipDirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(read("z64.zip", entries, error)) << error;
    expectSampleEntries(entries, {"b.tap", "A.TZX"});
}

TEST_F(ZipDirectoryTest, DataInFrontShiftsTheDirectory) {
    ASSERT_EQ(runTool(m_dir.path(), "zip", {"-q", "t.zip", "b.tap", "A.TZX"}), 0);
    writeFile(m_dir.filePath("prefixed.zip"),
              QByteArray(4321, 'S') + readFile(m_dir.filePath("t.zip")));
    std::vector<ZipDirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(read("prefixed.zip", entries, error)) << error;
    expectSampleEntries(entries, {"b.tap", "A.TZX"});
}

TEST_F(ZipDirectoryTest, SevenZipAttributesAndUnicodeNames) {
    if (!haveTool("7z")) {
        GTEST_SKIP() << "7z is not installed";
    }
    const QString unicode = QString::fromUtf8("Jet Set Wíllý.tap");
    writeFile(m_dir.filePath(unicode), "willy");
    ASSERT_EQ(runTool(m_dir.path(), "7z", {"a", "-tzip", "-bd", "s.zip", "A.TZX", unicode}), 0);
    std::vector<ZipDirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(read("s.zip", entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A.TZX");
    EXPECT_EQ(entries[0].externalAttributes & 0x27, 0x21u); // read-only, archive
    EXPECT_EQ(entries[1].externalAttributes & 0x27, 0x20u);
    EXPECT_EQ(entries[1].crc, Crc32("willy", 5));
    EXPECT_NE(entries[1].flags & 0x0800, 0); // the name is UTF-8
    EXPECT_EQ(entries[1].name, unicode.toStdString());
}

TEST_F(ZipDirectoryTest, EveryCutOrDamagedEndFailsCleanly) {
    ASSERT_EQ(runTool(m_dir.path(), "zip", {"-q", "t.zip", "b.tap", "A.TZX", "empty.tap"}), 0);
    ASSERT_EQ(runTool(m_dir.path(), "zip", {"-q", "-fz", "z64.zip", "b.tap", "A.TZX"}), 0);
    for (const char* name : {"t.zip", "z64.zip"}) {
        const QByteArray whole = readFile(m_dir.filePath(name));
        std::vector<ZipDirectoryEntry> entries;
        std::string error;
        // Without its last bytes a zip has no complete end record.
        for (qsizetype length = 0; length < whole.size(); ++length) {
            EXPECT_FALSE(readBytes(whole.left(length), entries, error))
                << name << " cut to " << length;
            EXPECT_TRUE(entries.empty());
        }
        // Any byte of the directory and end records overwritten: no crash, no entry
        // with a name longer than the file.
        const qsizetype directory = whole.indexOf(QByteArray("PK\x01\x02", 4));
        ASSERT_GT(directory, 0);
        for (qsizetype at = directory; at < whole.size(); ++at) {
            for (const char value : {'\x00', '\xFF', '\x7F'}) {
                QByteArray damaged = whole;
                damaged[at] = value;
                if (readBytes(damaged, entries, error)) {
                    EXPECT_LE(entries.size(), 3u);
                    for (const ZipDirectoryEntry& entry : entries) {
                        EXPECT_LT(entry.name.size(), static_cast<std::size_t>(whole.size()));
                    }
                } else {
                    EXPECT_FALSE(error.empty());
                }
            }
        }
    }
    // Counts and sizes that the file cannot hold.
    const QByteArray whole = readFile(m_dir.filePath("t.zip"));
    const qsizetype end = whole.lastIndexOf(QByteArray("PK\x05\x06", 4));
    struct Case {
        int offset;
        QByteArray value;
    };
    for (const Case& c :
         {Case{10, QByteArray("\xFF\x7F", 2)}, Case{12, QByteArray("\xFF\xFF\xFF\x7F", 4)},
          Case{16, QByteArray("\x00\x00\x00\x7F", 4)}, Case{4, QByteArray("\x01\x00", 2)}}) {
        QByteArray damaged = whole;
        damaged.replace(end + c.offset, c.value.size(), c.value);
        std::vector<ZipDirectoryEntry> entries;
        std::string error;
        const bool ok = readBytes(damaged, entries, error);
        if (c.offset == 16) {
            // A wrong directory offset is put right from the end record's position.
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(entries.size(), 3u);
        } else {
            EXPECT_FALSE(ok) << "offset " << c.offset;
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
