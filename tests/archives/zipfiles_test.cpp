// Members of compressed files, against archives made by the real archivers:
// listing with its six fields, sorting, numbering, masks, password protection,
// extraction into memory, files and the temporary folder, and hostile archives.
#include "archivetools.h"
#include "casename.h"

#include "archives/tempfolder.h"
#include "archives/zipfiles.h"
#include "engine/crc32.h"
#include "engine/stream.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "fakes.h"
#include "formats/supportedfilelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives Tcompressedfile through listing and extraction on archives built on the spot by real
// archivers. The fixture keeps sources and archives in one folder and the private temporary folder
// in another, and hands the latter to the object under test. ListMembers fills tab-separated lines
// that the tests take apart by field, while the Extract methods deliver to a stream, a named file
// or the temporary folder. Return codes tell the outcome, and Problem and ErrorText tell the
// reason. Later tests turn to odd names, links, damage and excessive sizes. Checksums are compared
// as hex text.
std::string crcOf(const QByteArray& data) {
    return crc32Hex(Crc32(data.constData(), data.size()));
}

// Fields count from 1: name, size, type, time, attributes and CRC-32.
std::vector<std::string> columnValues(const StringList& lines, int field) {
    std::vector<std::string> column;
    for (const std::string& line : lines) {
        column.push_back(GetField(line, field, '\t'));
    }
    return column;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(source()));
        m_temp = std::make_unique<TempFolder>(native(m_dir.filePath("private")));
        ASSERT_TRUE(m_temp->Create()) << m_temp->errorText();
        m_file.setTempFolder(m_temp.get());
    }

    QString source() const { return m_dir.filePath("source"); }
    std::string archivePath(const QString& name) const { return native(source() + "/" + name); }

    // Makes an archive with program in the source folder; skips the test when the
    // archiver is not installed.
    bool make(const QString& program, const QStringList& arguments) {
        if (!haveTool(program)) {
            return false;
        }
        QByteArray output;
        const int status = runTool(source(), program, arguments, &output);
        EXPECT_EQ(status, 0) << program.toStdString() << ": " << output.toStdString();
        return status == 0;
    }

    void makeSampleZip(const QString& name) {
        writeSampleMembers(source());
        ASSERT_TRUE(make("zip", {"-q", "-r", name, "b.tap", "A.TZX", "folder", "empty.tap"}));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TempFolder> m_temp;
    Tcompressedfile m_file;
};

// ---- Listing every kind -------------------------------------------------------

class ArchiveKindTest : public ArchiveTest, public ::testing::WithParamInterface<ArchiveKind> {};

TEST_P(ArchiveKindTest, ListsSortedMembersWithTheirFields) {
    const ArchiveKind& kind = GetParam();
    if (!haveTool(kind.program)) {
        GTEST_SKIP() << kind.program << " is not installed";
    }
    QByteArray output;
    if (!makeArchive(kind, source(), &output)) {
        // lhasa installs an "lha" that only extracts.
        if (std::string(kind.name) == "Lha") {
            GTEST_SKIP() << "this lha cannot make archives: " << output.toStdString();
        }
        FAIL() << kind.program << ": " << output.toStdString();
    }
    const std::string archive = archivePath(kind.fileName);

    ASSERT_EQ(m_file.ListMembers(archive, true, false, true, false, "*.*"), kListOk)
        << m_file.errorText();
    EXPECT_EQ(m_file.problem(), CompressedProblem::None);
    ASSERT_EQ(m_file.MemberCount(), 4) << JoinStrings(m_file.members(), "\n");
    // Plain case-insensitive order: A.TZX before b.tap.
    const std::vector<std::string> names = {"A.TZX", "b.tap", "empty.tap", "folder/game.tap"};
    EXPECT_EQ(columnValues(m_file.members(), 1), names);
    for (const std::string& line : m_file.members()) {
        ASSERT_EQ(FieldCount(line, '\t'), 6) << line;
        const std::string name = GetField(line, 1, '\t');
        const auto& samples = sampleMembers();
        const auto sample = std::find_if(samples.begin(), samples.end(), [&](const auto& s) {
            return s.name.toStdString() == name;
        });
        ASSERT_NE(sample, samples.end());
        EXPECT_EQ(GetField(line, 2, '\t'), std::to_string(sample->data.size())) << line;
        EXPECT_FALSE(GetField(line, 3, '\t').empty()) << line;
        EXPECT_EQ(GetField(line, 4, '\t'), listedTime(sampleTime())) << line;
        EXPECT_EQ(GetField(line, 5, '\t'),
                  sample->readOnly ? kind.readOnlyAttributes : kind.plainAttributes)
            << line;
        EXPECT_EQ(GetField(line, 6, '\t'), crcOf(sample->data)) << line;
    }

    // Every member comes out whole, with the same CRC-32; the empty one fails.
    for (const SampleMember& sample : sampleMembers()) {
        MemoryStream stream;
        std::uint32_t crc = 1;
        std::int64_t size = -1;
        const int result =
            m_file.ExtractToStream(archive, sample.name.toStdString(), true, stream, crc, size);
        if (sample.data.isEmpty()) {
            EXPECT_EQ(result, kExtractFailed);
            EXPECT_EQ(m_file.problem(), CompressedProblem::EmptyMember);
            continue;
        }
        ASSERT_EQ(result, kExtractOk) << sample.name.toStdString() << ": " << m_file.errorText();
        EXPECT_EQ(stream.position(), 0);
        EXPECT_EQ(stream.bytes(), sample.data.toStdString());
        EXPECT_EQ(size, sample.data.size());
        EXPECT_EQ(crc32Hex(crc), crcOf(sample.data));
    }
}

// Each entry of archiveKinds() becomes a separate test, so a missing archiver skips only its own
// kind.
INSTANTIATE_TEST_SUITE_P(RealArchivers, ArchiveKindTest, ::testing::ValuesIn(archiveKinds()),
                         CaseName());

// ---- Fields, numbering, marks and masks ---------------------------------------

TEST_F(ArchiveTest, NumberingCountsInReadingOrderAndMarkAddsU) {
    writeSampleMembers(source());
    ASSERT_TRUE(make("zip", {"-q", "three.zip", "empty.tap", "b.tap", "A.TZX"}));
    ASSERT_EQ(m_file.ListMembers(archivePath("three.zip"), false, true, false, true, "*.*"),
              kListOk);
    ASSERT_EQ(m_file.MemberCount(), 3);
    EXPECT_EQ(columnValues(m_file.members(), 1),
              (std::vector<std::string>{"empty.tap", "b.tap", "A.TZX"}));
    const std::vector<std::string> types = columnValues(m_file.members(), 3);
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::string suffix = " " + std::to_string(i + 1) + "/3";
        ASSERT_GE(types[i].size(), suffix.size());
        EXPECT_EQ(types[i].substr(types[i].size() - suffix.size()), suffix) << types[i];
    }
    EXPECT_EQ(columnValues(m_file.members(), 5),
              (std::vector<std::string>{"....U", "....U", "R...U"}));

    // Sorting sorts whole lines; the numbers keep the reading order.
    ASSERT_EQ(m_file.ListMembers(archivePath("three.zip"), false, false, true, true, "*.*"),
              kListOk);
    EXPECT_EQ(columnValues(m_file.members(), 1),
              (std::vector<std::string>{"A.TZX", "b.tap", "empty.tap"}));
    EXPECT_NE(GetField(m_file.members()[0], 3, '\t').find(" 3/3"), std::string::npos);
}

TEST_F(ArchiveTest, TypeNamesComeFromTheMimeDatabaseOrTheFormatsTable) {
    writeFile(source() + "/picture.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    writeFile(source() + "/game.tap", QByteArray("tape"));
    writeFile(source() + "/odd.qqqx", QByteArray("odd"));
    ASSERT_TRUE(make("zip", {"-q", "types.zip", "picture.png", "game.tap", "odd.qqqx"}));
    ASSERT_EQ(m_file.ListMembers(archivePath("types.zip"), false, false, false, false, "*.*"),
              kListOk);
    ASSERT_EQ(m_file.MemberCount(), 3);
    QMimeDatabase mime;
    const auto comment = [&](const char* name) {
        return mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment().toStdString();
    };
    EXPECT_EQ(GetField(m_file.members()[0], 3, '\t'), comment("picture.png"));
    // A Spectrum kind the MIME database does not know is named from the formats table.
    const QMimeType tap = mime.mimeTypeForFile("game.tap", QMimeDatabase::MatchExtension);
    EXPECT_EQ(GetField(m_file.members()[1], 3, '\t'),
              tap.isDefault() ? std::string("Simple tape files") : tap.comment().toStdString());
    EXPECT_EQ(GetField(m_file.members()[2], 3, '\t'), comment("odd.qqqx"));
}

TEST_F(ArchiveTest, MasksChooseTheMembers) {
    makeSampleZip("t.zip");
    struct Case {
        std::string masks;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"*.*", {"A.TZX", "b.tap", "empty.tap", "folder/game.tap"}},
        {"", {"A.TZX", "b.tap", "empty.tap", "folder/game.tap"}},
        {"*.tap", {"b.tap", "empty.tap", "folder/game.tap"}},
        {"*.TZX", {"A.TZX"}},
        {"*.tzx; b.*", {"A.TZX", "b.tap"}},
        {"?.tap", {"b.tap"}},
        {"folder/*", {"folder/game.tap"}},
        {"folder\\*.tap", {"folder/game.tap"}},
        {"*.z80", {}},
        {MaskList(FormatSet(), kCategorySpectrum),
         {"A.TZX", "b.tap", "empty.tap", "folder/game.tap"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_file.ListMembers(archivePath("t.zip"), false, false, true, false, c.masks),
                  kListOk);
        EXPECT_EQ(columnValues(m_file.members(), 1), c.names) << c.masks;
    }
    EXPECT_EQ(m_file.ListMembers(archivePath("t.zip"), true, false, true, false, "*.z80"),
              kListNothingFound);
    EXPECT_EQ(m_file.MemberCount(), 0);
}

TEST_F(ArchiveTest, ChooseMemberOffersTheSortedLinesAndReportsEmptyArchives) {
    makeSampleZip("t.zip");
    ScriptedUserInterface ui;
    UserInterfaceScope installed(ui);
    StringList offered;
    std::string shownArchive;
    const std::string chosen =
        ChooseMember(archivePath("t.zip"), "*.tap;*.tzx",
                     [&](const std::string& archive, const StringList& lines) {
                         shownArchive = archive;
                         offered = lines;
                         return 1;
                     });
    EXPECT_EQ(chosen, "b.tap");
    EXPECT_EQ(shownArchive, archivePath("t.zip"));
    EXPECT_EQ(columnValues(offered, 1),
              (std::vector<std::string>{"A.TZX", "b.tap", "empty.tap", "folder/game.tap"}));
    EXPECT_EQ(columnValues(offered, 5), (std::vector<std::string>{"R...", "....", "....", "...."}));
    EXPECT_TRUE(ui.messages.empty());

    EXPECT_EQ(ChooseMember(archivePath("t.zip"), "*.*",
                           [](const std::string&, const StringList&) { return -1; }),
              "");
    EXPECT_TRUE(ui.messages.empty());

    bool asked = false;
    EXPECT_EQ(ChooseMember(archivePath("t.zip"), "*.z80",
                           [&](const std::string&, const StringList&) {
                               asked = true;
                               return 0;
                           }),
              "");
    EXPECT_FALSE(asked);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kNoCompressedFileFound}));
}

// ---- Password protection ------------------------------------------------------

struct PasswordCase {
    const char* name;
    const char* program;
    QStringList arguments;
    const char* archive;
};

class PasswordArchives : public ArchiveTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordArchives, AreReportedWhenListedAndExtracted) {
    const PasswordCase& c = GetParam();
    if (!haveTool(c.program)) {
        GTEST_SKIP() << c.program << " is not installed";
    }
    writeSampleMembers(source());
    ASSERT_TRUE(make(c.program, c.arguments));
    const std::string archive = archivePath(c.archive);
    EXPECT_EQ(m_file.ListMembers(archive, true, false, true, false, "*.*"), kListPassword);
    EXPECT_EQ(m_file.problem(), CompressedProblem::Password);

    MemoryStream stream;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    EXPECT_EQ(m_file.ExtractToStream(archive, "b.tap", true, stream, crc, size), kExtractPassword);
    EXPECT_EQ(m_file.problem(), CompressedProblem::Password);
    EXPECT_EQ(stream.size(), 0);
    std::string path;
    EXPECT_EQ(m_file.ExtractToTemporaryFile(archive, "b.tap", false, path, crc, size),
              kExtractPassword);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(QDir(QString::fromStdString(m_temp->unzipDirectory()))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// Two zip encryption methods and two 7z variants. With -mhe=on the 7z headers are encrypted as
// well, so not even the names can be read, while the plain -p case hides only the data.
INSTANTIATE_TEST_SUITE_P(
    RealArchivers, PasswordArchives,
    ::testing::Values(
        PasswordCase{"ZipCrypto", "zip", {"-q", "-P", "secret", "p.zip", "b.tap"}, "p.zip"},
        PasswordCase{"ZipAes",
                     "7z",
                     {"a", "-tzip", "-mem=AES256", "-psecret", "-bd", "p.zip", "b.tap"},
                     "p.zip"},
        PasswordCase{"SevenZipData", "7z", {"a", "-psecret", "-bd", "p.7z", "b.tap"}, "p.7z"},
        PasswordCase{
            "SevenZipHeaders", "7z", {"a", "-psecret", "-mhe=on", "-bd", "p.7z", "b.tap"}, "p.7z"}),
    CaseName());

// ---- Extraction ---------------------------------------------------------------

TEST_F(ArchiveTest, MemberNamesMatchInAnyCaseWithEitherSeparator) {
    makeSampleZip("t.zip");
    for (const char* name :
         {"folder/game.tap", "FOLDER/GAME.TAP", "folder\\game.tap", "./folder/game.tap"}) {
        MemoryStream stream;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        ASSERT_EQ(m_file.ExtractToStream(archivePath("t.zip"), name, false, stream, crc, size),
                  kExtractOk)
            << name << ": " << m_file.errorText();
        EXPECT_EQ(stream.bytes(), "game data in a folder");
        EXPECT_EQ(crc, 0u);
    }
    MemoryStream stream;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    for (const char* name : {"game.tap", "folder", "folder/", "nothere.tap"}) {
        EXPECT_EQ(m_file.ExtractToStream(archivePath("t.zip"), name, false, stream, crc, size),
                  kExtractFailed)
            << name;
        EXPECT_EQ(m_file.problem(), CompressedProblem::NoMember) << name;
    }
}

TEST_F(ArchiveTest, ExtractingIntoTheTemporaryFolderUsesTheBaseName) {
    makeSampleZip("t.zip");
    std::string path;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    ASSERT_EQ(m_file.ExtractToTemporaryFile(archivePath("t.zip"), "folder/game.tap", true, path,
                                            crc, size),
              kExtractOk)
        << m_file.errorText();
    EXPECT_EQ(path, m_temp->directory() + "unzip/game.tap");
    EXPECT_EQ(readFile(QString::fromStdString(path)), QByteArray("game data in a folder"));
    EXPECT_EQ(crc32Hex(crc), crcOf("game data in a folder"));
    EXPECT_EQ(size, 21);

    // Extracting again replaces the file.
    writeFile(QString::fromStdString(path), "older and longer contents");
    ASSERT_EQ(m_file.ExtractToTemporaryFile(archivePath("t.zip"), "folder/game.tap", false, path,
                                            crc, size),
              kExtractOk);
    EXPECT_EQ(readFile(QString::fromStdString(path)), QByteArray("game data in a folder"));

    // An empty member leaves nothing behind.
    EXPECT_EQ(
        m_file.ExtractToTemporaryFile(archivePath("t.zip"), "empty.tap", false, path, crc, size),
        kExtractFailed);
    EXPECT_EQ(m_file.problem(), CompressedProblem::EmptyMember);
    EXPECT_EQ(QDir(QString::fromStdString(m_temp->unzipDirectory()))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"game.tap"});
}

TEST_F(ArchiveTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    makeSampleZip("t.zip");
    const QString outside = m_dir.filePath("outside.txt");
    writeFile(outside, "keep me");
    const QString unzip = QString::fromStdString(m_temp->unzipDirectory());
    ASSERT_TRUE(QFile::link(outside, unzip + "b.tap"));
    std::string path;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    ASSERT_EQ(m_file.ExtractToTemporaryFile(archivePath("t.zip"), "b.tap", false, path, crc, size),
              kExtractOk)
        << m_file.errorText();
    EXPECT_EQ(readFile(outside), QByteArray("keep me"));
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(readFile(QString::fromStdString(path)), sampleMembers()[0].data);

    // The same for a file the caller names.
    const QString target = m_dir.filePath("out.tap");
    ASSERT_TRUE(QFile::link(outside, target));
    ASSERT_EQ(m_file.extractToFile(archivePath("t.zip"), "A.TZX", false, native(target), crc, size),
              kExtractOk)
        << m_file.errorText();
    EXPECT_EQ(readFile(outside), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readFile(target), sampleMembers()[1].data);
}

TEST_F(ArchiveTest, NamesReachingOutsideExtractSafely) {
    if (!haveTool("tar")) {
        GTEST_SKIP() << "tar is not installed";
    }
    writeFile(source() + "/x", "escaped?");
    ASSERT_TRUE(make("tar", {"-cPf", "evil.tar", "--transform", "s,^x$,../x,", "x"}));
    ASSERT_TRUE(make("tar", {"-rPf", "evil.tar", "--transform", "s,^x$,/etc/shelvio-x,", "x"}));
    ASSERT_TRUE(make("tar", {"-rPf", "evil.tar", "--transform", "s,^x$,a/../../../y,", "x"}));
    QFile::remove(source() + "/x");
    ASSERT_EQ(m_file.ListMembers(archivePath("evil.tar"), false, false, true, false, "*.*"),
              kListOk);
    EXPECT_EQ(columnValues(m_file.members(), 1),
              (std::vector<std::string>{"../x", "/etc/shelvio-x", "a/../../../y"}));

    const QString unzip = QString::fromStdString(m_temp->unzipDirectory());
    struct Case {
        std::string member;
        std::string written;
    };
    for (const Case& c :
         std::vector<Case>{{"../x", "x"}, {"/etc/shelvio-x", "shelvio-x"}, {"a/../../../y", "y"}}) {
        std::string path;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        ASSERT_EQ(m_file.ExtractToTemporaryFile(archivePath("evil.tar"), c.member, false, path, crc,
                                                size),
                  kExtractOk)
            << c.member << ": " << m_file.errorText();
        EXPECT_EQ(path, native(unzip) + c.written);
        EXPECT_EQ(readFile(QString::fromStdString(path)), QByteArray("escaped?"));
    }
    EXPECT_FALSE(QFileInfo::exists("/etc/shelvio-x"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("private/x")));
    EXPECT_FALSE(QFileInfo::exists(source() + "/x"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("y")));

    // Names that are no file name are refused before anything is read.
    for (const char* member : {"", ".", "..", "a/..", "folder/"}) {
        std::string path;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        EXPECT_EQ(
            m_file.ExtractToTemporaryFile(archivePath("evil.tar"), member, false, path, crc, size),
            kExtractFailed)
            << member;
        EXPECT_EQ(m_file.problem(), CompressedProblem::BadMemberName) << member;
        EXPECT_TRUE(path.empty());
    }
}

TEST_F(ArchiveTest, NonAsciiNamesSurvive) {
    const QString name = QString::fromUtf8("Ñandú ĳzer.tap");
    writeFile(source() + "/" + name, "unicode");
    if (haveTool("7z")) {
        ASSERT_TRUE(make("7z", {"a", "-bd", "u.7z", name}));
    }
    ASSERT_TRUE(make("zip", {"-q", "u.zip", name}));
    for (const char* archive : {"u.zip", "u.7z"}) {
        if (!QFileInfo::exists(source() + "/" + archive)) {
            continue;
        }
        ASSERT_EQ(m_file.ListMembers(archivePath(archive), false, false, false, false, "*.TAP"),
                  kListOk)
            << archive << ": " << m_file.errorText();
        ASSERT_EQ(m_file.MemberCount(), 1) << archive;
        EXPECT_EQ(GetField(m_file.members()[0], 1, '\t'), name.toStdString()) << archive;
        std::string path;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        ASSERT_EQ(m_file.ExtractToTemporaryFile(archivePath(archive), name.toStdString(), false,
                                                path, crc, size),
                  kExtractOk)
            << archive << ": " << m_file.errorText();
        EXPECT_EQ(path, m_temp->directory() + "unzip/" + name.toStdString());
        EXPECT_EQ(readFile(QString::fromStdString(path)), QByteArray("unicode"));
    }
}

TEST_F(ArchiveTest, NamesThatAreNotUtf8AreReadAsCodePage437) {
    // A DOS name: byte 0x81 is "ü" in code page 437 and no UTF-8 at all.
    ASSERT_TRUE(QDir().mkpath(source() + "/dos"));
    const std::string raw = native(source()) + "/dos/\x81"
                                               "ber.tap";
    FILE* out = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("dos", out);
    std::fclose(out);
    ASSERT_EQ(runTool(source() + "/dos", "zip", {"-q", "../dos.zip", "-r", "."}), 0);
    ASSERT_EQ(m_file.ListMembers(archivePath("dos.zip"), false, false, false, false, "*.tap"),
              kListOk)
        << m_file.errorText();
    ASSERT_EQ(m_file.MemberCount(), 1);
    EXPECT_EQ(GetField(m_file.members()[0], 1, '\t'), "\xC3\xBC"
                                                      "ber.tap");
    std::string path;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    ASSERT_EQ(m_file.ExtractToTemporaryFile(archivePath("dos.zip"),
                                            "\xC3\xBC"
                                            "ber.tap",
                                            false, path, crc, size),
              kExtractOk)
        << m_file.errorText();
    EXPECT_EQ(path, m_temp->directory() + "unzip/\xC3\xBC"
                                          "ber.tap");
}

TEST_F(ArchiveTest, SingleCompressedFilesHoldOneMember) {
    writeSampleMembers(source());
    ASSERT_TRUE(make("gzip", {"-k", "b.tap"}));
    ASSERT_TRUE(make("bzip2", {"-k", "A.TZX"}));
    struct Case {
        const char* archive;
        const char* member;
        QByteArray data;
    };
    for (const Case& c : {Case{"b.tap.gz", "b.tap", sampleMembers()[0].data},
                          Case{"A.TZX.bz2", "A.TZX", sampleMembers()[1].data}}) {
        ASSERT_EQ(m_file.ListMembers(archivePath(c.archive), true, false, false, true, "*.*"),
                  kListOk)
            << c.archive << ": " << m_file.errorText();
        ASSERT_EQ(m_file.MemberCount(), 1);
        const std::string line = m_file.members()[0];
        EXPECT_EQ(GetField(line, 1, '\t'), c.member);
        EXPECT_EQ(GetField(line, 2, '\t'), std::to_string(c.data.size()));
        EXPECT_EQ(GetField(line, 6, '\t'), crcOf(c.data));
        EXPECT_NE(GetField(line, 3, '\t').find(" 1/1"), std::string::npos);
        MemoryStream stream;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        ASSERT_EQ(m_file.ExtractToStream(archivePath(c.archive), c.member, true, stream, crc, size),
                  kExtractOk);
        EXPECT_EQ(stream.bytes(), c.data.toStdString());
    }
}

// ---- What cannot be read -------------------------------------------------------

TEST_F(ArchiveTest, FilesOfNoReadableKindListNothing) {
    writeSampleMembers(source());
    writeFile(source() + "/text.zip", "just some text, no archive at all\n");
    writeFile(source() + "/plain.tap", "not an archive by extension");
    if (haveTool("arj")) {
        ASSERT_TRUE(make("arj", {"a", "t.arj", "b.tap"}));
    }
    struct Case {
        const char* archive;
        CompressedProblem problem;
    };
    for (const Case& c : {Case{"t.arj", CompressedProblem::NotAnArchive},
                          Case{"text.zip", CompressedProblem::NotAnArchive},
                          Case{"plain.tap", CompressedProblem::NotAnArchive},
                          Case{"nothere.zip", CompressedProblem::Missing},
                          Case{"folder.zip", CompressedProblem::NotAnArchive}}) {
        if (std::string(c.archive) == "t.arj" && !haveTool("arj")) {
            continue;
        }
        if (std::string(c.archive) == "folder.zip") {
            QDir(source()).mkdir("folder.zip");
        }
        EXPECT_EQ(m_file.ListMembers(archivePath(c.archive), false, false, true, false, "*.*"),
                  kListOk)
            << c.archive;
        EXPECT_EQ(m_file.MemberCount(), 0) << c.archive;
        EXPECT_EQ(m_file.problem(), c.problem) << c.archive << ": " << m_file.errorText();
        EXPECT_EQ(m_file.ListMembers(archivePath(c.archive), true, false, true, false, "*.*"),
                  kListNothingFound)
            << c.archive;
        MemoryStream stream;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        EXPECT_EQ(m_file.ExtractToStream(archivePath(c.archive), "b.tap", false, stream, crc, size),
                  kExtractFailed)
            << c.archive;
    }
    // The extension names an archive kind this program cannot read.
    ASSERT_EQ(m_file.ListMembers(archivePath("t.arj"), false, false, false, false, "*.*"), kListOk);
    if (haveTool("arj")) {
        EXPECT_NE(m_file.errorText().find("not an archive this program can read"),
                  std::string::npos)
            << m_file.errorText();
    }
}

TEST_F(ArchiveTest, DamagedAndTruncatedArchivesFailCleanly) {
    std::vector<QString> archives;
    for (const ArchiveKind& kind : archiveKinds()) {
        const QString folder = m_dir.filePath(kind.name);
        if (haveTool(kind.program) && makeArchive(kind, folder, nullptr)) {
            archives.push_back(folder + "/" + kind.fileName);
        }
    }
    ASSERT_GE(archives.size(), 5u);
    for (const QString& archive : archives) {
        const QByteArray whole = readFile(archive);
        const QString name = QFileInfo(archive).fileName();
        const QString suffix = name.mid(name.indexOf('.'));
        // Cut inside the second half (off any 512-byte step, where a tar may end
        // cleanly): the reader notices, or what it still lists is whole.
        const QString half = m_dir.filePath("half" + suffix);
        writeFile(half, whole.left(whole.size() / 2 + 77));
        EXPECT_EQ(m_file.ListMembers(native(half), false, false, false, false, "*.*"), kListOk)
            << archive.toStdString();
        if (m_file.MemberCount() == 0) {
            EXPECT_EQ(m_file.problem(), CompressedProblem::Damaged)
                << archive.toStdString() << ": " << m_file.errorText();
        }
        const StringList listed = m_file.members();
        for (const std::string& line : listed) {
            const std::string name = GetField(line, 1, '\t');
            const auto& samples = sampleMembers();
            const auto sample = std::find_if(samples.begin(), samples.end(), [&](const auto& s) {
                return s.name.toStdString() == name;
            });
            ASSERT_NE(sample, samples.end()) << name;
            EXPECT_EQ(GetField(line, 6, '\t'), crcOf(sample->data)) << archive.toStdString();
            MemoryStream stream;
            std::uint32_t crc = 0;
            std::int64_t size = 0;
            const int extracted =
                m_file.ExtractToStream(native(half), name, false, stream, crc, size);
            if (!sample->data.isEmpty()) {
                EXPECT_EQ(extracted, kExtractOk) << archive.toStdString() << " " << name;
                EXPECT_EQ(stream.bytes(), sample->data.toStdString());
            }
        }

        // Cut anywhere or with bytes overwritten: never a crash, and a listing either
        // succeeds or is empty with a reason.
        for (int step = 1; step < 16; ++step) {
            QByteArray damaged = whole;
            if (step % 2 == 0) {
                damaged.truncate(whole.size() * step / 16);
            } else {
                for (qsizetype at = whole.size() * step / 16; at < whole.size(); at += 7 + step) {
                    damaged[at] = static_cast<char>(damaged[at] ^ (0x5A + step));
                }
            }
            const QString path = m_dir.filePath("damaged" + suffix);
            writeFile(path, damaged);
            const int result = m_file.ListMembers(native(path), false, false, true, true, "*.*");
            EXPECT_TRUE(result == kListOk || result == kListPassword) << archive.toStdString();
            if (m_file.MemberCount() == 0) {
                EXPECT_NE(m_file.problem(), CompressedProblem::None) << archive.toStdString();
            }
            for (const SampleMember& sample : sampleMembers()) {
                MemoryStream stream;
                std::uint32_t crc = 0;
                std::int64_t size = 0;
                const int extracted = m_file.ExtractToStream(
                    native(path), sample.name.toStdString(), true, stream, crc, size);
                EXPECT_TRUE(extracted == kExtractOk || !m_file.errorText().empty());
                EXPECT_LE(stream.size(), Tcompressedfile::kMaxMemberSize);
            }
        }
    }
}

TEST_F(ArchiveTest, HugeClaimedSizesAreRefusedBeforeReading) {
    writeFile(source() + "/big.tap", QByteArray(1000, 'B'));
    ASSERT_TRUE(make("zip", {"-q", "-0", "-X", "big.zip", "big.tap"}));
    QByteArray bytes = readFile(source() + "/big.zip");
    // Both headers claim an unpacked size of 4294967280 bytes.
    const QByteArray claimed("\xF0\xFF\xFF\xFF", 4);
    const qsizetype local = bytes.indexOf("PK\x03\x04");
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    ASSERT_GE(local, 0);
    ASSERT_GT(central, local);
    bytes.replace(local + 22, 4, claimed);
    bytes.replace(central + 24, 4, claimed);
    writeFile(source() + "/big.zip", bytes);

    ASSERT_EQ(m_file.ListMembers(archivePath("big.zip"), false, false, false, false, "*.*"),
              kListOk);
    ASSERT_EQ(m_file.MemberCount(), 1);
    EXPECT_EQ(GetField(m_file.members()[0], 2, '\t'), "4294967280");
    MemoryStream stream;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    EXPECT_EQ(m_file.ExtractToStream(archivePath("big.zip"), "big.tap", false, stream, crc, size),
              kExtractFailed);
    EXPECT_EQ(m_file.problem(), CompressedProblem::TooLarge);
    EXPECT_EQ(stream.size(), 0);
}

TEST_F(ArchiveTest, MembersUnpackingBeyondTheLimitAreRefused) {
    if (!haveTool("bash") || !haveTool("gzip")) {
        GTEST_SKIP() << "bash and gzip are needed";
    }
    // 257 MiB of one repeated line: a small file that claims no size and unpacks past
    // the limit.
    ASSERT_TRUE(
        make("bash", {"-c", "yes 'ZX Spectrum' | head -c 269484032 | gzip -1 -n > zeros.tap.gz"}));
    MemoryStream stream;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    EXPECT_EQ(
        m_file.ExtractToStream(archivePath("zeros.tap.gz"), "zeros.tap", false, stream, crc, size),
        kExtractFailed);
    EXPECT_EQ(m_file.problem(), CompressedProblem::TooLarge) << m_file.errorText();
    EXPECT_EQ(stream.size(), 0);
    EXPECT_TRUE(m_file.buffer().empty());
    std::string path;
    EXPECT_EQ(m_file.ExtractToTemporaryFile(archivePath("zeros.tap.gz"), "zeros.tap", false, path,
                                            crc, size),
              kExtractFailed);
    EXPECT_EQ(m_file.problem(), CompressedProblem::TooLarge);
    EXPECT_TRUE(QDir(QString::fromStdString(m_temp->unzipDirectory()))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(ArchiveTest, AMissingTemporaryFolderIsReported) {
    makeSampleZip("t.zip");
    writeFile(m_dir.filePath("a-file"), "blocks the folder");
    TempFolder blocked(native(m_dir.filePath("a-file/private")));
    EXPECT_FALSE(blocked.Create());
    EXPECT_EQ(blocked.unzipDirectory(), "");
    EXPECT_EQ(blocked.errorText(), kTempFolderMissing);
    m_file.setTempFolder(&blocked);
    std::string path;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    EXPECT_EQ(m_file.ExtractToTemporaryFile(archivePath("t.zip"), "b.tap", false, path, crc, size),
              kExtractFailed);
    EXPECT_EQ(m_file.problem(), CompressedProblem::TempFolder);
    EXPECT_EQ(m_file.errorText(), "Temporary files folder not present!");
}

} // namespace
