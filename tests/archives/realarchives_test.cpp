// Archives found in the wild (the shared real-data folder, when it is there):
// every listing agrees with what 7-Zip reads from the same file, and every member
// extracts with the CRC-32 the listing shows.
#include "archivetools.h"

#include "archives/zipfiles.h"
#include "engine/crc32.h"
#include "engine/stream.h"
#include "engine/velmora.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>

namespace {

// Checks Tcompressedfile against the output of the 7z tool on archives found in one shared folder.
// 7z's text listing is parsed into a map keyed by member path, and each line from ListMembers is
// looked up there and compared field by field. The same member is then extracted into memory, and
// its size and CRC-32 are held against the same 7z record. The test is skipped when the folder or
// the tool is absent, but a folder without archives fails it.
const QString kFolder = QStringLiteral(SHELVIO_REALDATA "/files/archives");

struct SevenZipEntry {
    std::string size;
    std::string crc;
    std::string attributes;
};

// The files of an archive as "7z l -slt" tells them.
std::map<std::string, SevenZipEntry> sevenZipListing(const QString& archive) {
    QByteArray output;
    EXPECT_EQ(runTool(kFolder, "7z", {"l", "-slt", "-ba", archive}, &output), 0);
    std::map<std::string, SevenZipEntry> entries;
    std::string path;
    SevenZipEntry entry;
    bool folder = false;
    // A record has no end marker: it is complete only when the next Path line arrives, so flush
    // stores the one before it. The first call finds an empty path and stores nothing. Folders are
    // dropped here.
    const auto flush = [&] {
        if (!path.empty() && !folder) {
            entries[path] = entry;
        }
        path.clear();
        entry = SevenZipEntry();
        folder = false;
    };
    for (const QByteArray& raw : output.split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        const std::size_t equals = line.find(" = ");
        // Without " = " the position is npos, so the key becomes the whole line and the value
        // stays empty.
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 3);
        if (key == "Path") {
            flush();
            path = value;
        } else if (key == "Size") {
            entry.size = value;
        } else if (key == "CRC") {
            entry.crc = value;
        } else if (key == "Attributes") {
            entry.attributes = value;
            // The D counts only in front of the first space, where the DOS letters are. "D
            // drwxr-xr-x" has D at 0 and the space at 1, so it is a folder.
            folder = value.find('D') != std::string::npos && value.find('D') < value.find(' ');
        } else if (key == "Folder") {
            folder = value == "+";
        }
    }
    // No Path line follows the last record, so it has to be stored here.
    flush();
    return entries;
}

// DOS letters of 7-Zip's attribute text ("RA", "A", " -rw-r--r--" for Unix ones).
std::string letterCodes(const std::string& attributes) {
    // Text that starts with a space, as for Unix modes alone, gives an empty prefix and therefore
    // "....". Text without a space is used whole.
    const std::string dos = attributes.substr(0, attributes.find(' '));
    std::string letters = "....";
    if (dos.find('R') != std::string::npos)
        letters[0] = 'R';
    if (dos.find('H') != std::string::npos)
        letters[1] = 'H';
    if (dos.find('S') != std::string::npos)
        letters[2] = 'S';
    if (dos.find('A') != std::string::npos)
        letters[3] = 'A';
    return letters;
}

TEST(RealArchives, ListingsAgreeWithSevenZip) {
    if (!QFileInfo(kFolder).isDir()) {
        GTEST_SKIP() << "no real archives at " << kFolder.toStdString();
    }
    if (!haveTool("7z")) {
        GTEST_SKIP() << "7z is not installed";
    }
    const QStringList archives = QDir(kFolder).entryList({"*.zip", "*.7z"}, QDir::Files);
    ASSERT_FALSE(archives.isEmpty());
    for (const QString& name : archives) {
        const std::string archive = native(kFolder + "/" + name);
        const bool zip = name.endsWith(".zip");
        const std::map<std::string, SevenZipEntry> expected = sevenZipListing(name);
        Tcompressedfile file;
        ASSERT_EQ(file.ListMembers(archive, true, false, true, false, "*.*"), kListOk)
            << archive << ": " << file.errorText();
        ASSERT_EQ(static_cast<std::size_t>(file.MemberCount()), expected.size()) << archive;
        for (const std::string& line : file.members()) {
            const std::string member = GetField(line, 1, '\t');
            const auto found = expected.find(member);
            ASSERT_NE(found, expected.end()) << archive << ": " << member;
            EXPECT_EQ(GetField(line, 2, '\t'), found->second.size) << member;
            // Stored in the zip directory; computed from the data for 7z, whose own
            // record of it 7-Zip reports.
            EXPECT_EQ(GetField(line, 6, '\t'), found->second.crc) << member;
            if (zip) {
                EXPECT_EQ(GetField(line, 5, '\t'), letterCodes(found->second.attributes)) << member;
            }
            EXPECT_FALSE(GetField(line, 4, '\t').empty()) << member;

            MemoryStream stream;
            std::uint32_t crc = 0;
            std::int64_t size = 0;
            ASSERT_EQ(file.ExtractToStream(archive, member, true, stream, crc, size), kExtractOk)
                << member << ": " << file.errorText();
            EXPECT_EQ(crc32Hex(crc), found->second.crc) << member;
            EXPECT_EQ(std::to_string(size), found->second.size) << member;
            EXPECT_EQ(Crc32(stream.bytes().data(), stream.size()), crc);
        }
    }
}

} // namespace
