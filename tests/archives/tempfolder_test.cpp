// The private temporary folder: made with mode 0700 and "unzip" inside, emptied
// without ever following a link out of it.
#include "archivetools.h"

#include "archives/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises TempFolder on real directories: creation with exact permissions, the unzip folder
// coming back on demand, emptying, and the substitute used when the wanted name is already taken.
// Each test works below its own QTemporaryDir, with a base path that does not exist until Create
// runs. Modes are read with lstat, so a link shows up as a link and not as its target, and a path
// that cannot be read gives 0. Directory listings include hidden entries and broken links, so
// leftovers cannot go unseen.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class TempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    std::string m_base = native(m_dir.filePath("shelvio-test"));
};

TEST_F(TempFolderTest, CreateMakesAPrivateFolderWithUnzip) {
    TempFolder folder(m_base);
    EXPECT_EQ(folder.directory(), "");
    ASSERT_TRUE(folder.Create()) << folder.errorText();
    EXPECT_EQ(folder.directory(), m_base + "/");
    EXPECT_TRUE(S_ISDIR(modeOf(m_base)));
    EXPECT_EQ(modeOf(m_base) & 07777, 0700u);
    EXPECT_EQ(modeOf(m_base + "/unzip") & 07777, 0700u);
    EXPECT_EQ(folder.unzipDirectory(), m_base + "/unzip/");

    // A folder left open to others by an earlier run is closed again.
    ASSERT_EQ(chmod(m_base.c_str(), 0755), 0);
    TempFolder again(m_base);
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(modeOf(m_base) & 07777, 0700u);
}

TEST_F(TempFolderTest, UnzipIsMadeAgainWhenItHasGone) {
    TempFolder folder(m_base);
    ASSERT_TRUE(folder.Create());
    ASSERT_TRUE(QDir(QString::fromStdString(m_base + "/unzip")).removeRecursively());
    EXPECT_EQ(folder.unzipDirectory(), m_base + "/unzip/");
    EXPECT_TRUE(S_ISDIR(modeOf(m_base + "/unzip")));
}

TEST_F(TempFolderTest, EmptyDeletesEverythingInsideButFollowsNoLink) {
    TempFolder folder(m_base);
    ASSERT_TRUE(folder.Create());
    const QString unzip = QString::fromStdString(folder.unzipDirectory());
    const QString outside = m_dir.filePath("outside");
    writeFile(outside + "/keep.tap", "keep");
    writeFile(unzip + "game.tap", "game");
    writeFile(unzip + ".hidden", "hidden");
    writeFile(unzip + "sub/deeper/inner.tap", "inner");
    ASSERT_TRUE(QFile::link(outside, unzip + "link-to-folder"));
    ASSERT_TRUE(QFile::link(outside + "/keep.tap", unzip + "link-to-file"));
    ASSERT_TRUE(QFile::link(outside, unzip + "sub/deeper/link-inside"));
    ASSERT_TRUE(QFile::link(m_dir.filePath("nothing-there"), unzip + "dangling"));
    // A read-only sub-folder is emptied as well.
    ASSERT_EQ(chmod(native(unzip + "sub/deeper").c_str(), 0500), 0);

    EXPECT_TRUE(folder.emptyFolder());
    EXPECT_TRUE(entries(unzip).isEmpty()) << entries(unzip).join(", ").toStdString();
    EXPECT_TRUE(QFileInfo(unzip).isDir());
    EXPECT_EQ(readFile(outside + "/keep.tap"), QByteArray("keep"));
    EXPECT_EQ(entries(outside), QStringList{"keep.tap"});
}

TEST_F(TempFolderTest, AnUnzipLinkIsRemovedNotFollowed) {
    TempFolder folder(m_base);
    ASSERT_TRUE(folder.Create());
    const QString outside = m_dir.filePath("outside");
    writeFile(outside + "/keep.tap", "keep");
    ASSERT_TRUE(QDir(QString::fromStdString(m_base + "/unzip")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, QString::fromStdString(m_base + "/unzip")));
    EXPECT_TRUE(folder.emptyFolder());
    EXPECT_EQ(readFile(outside + "/keep.tap"), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_base + "/unzip")));
    EXPECT_EQ(folder.unzipDirectory(), m_base + "/unzip/");
    EXPECT_TRUE(S_ISDIR(modeOf(m_base + "/unzip")));
}

TEST_F(TempFolderTest, APlantedFolderIsNotUsed) {
    // Someone left a link (or a file) where the private folder belongs: a fresh
    // folder of a made-up name is used instead, and removed whole at the end.
    const QString target = m_dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(target));
    struct Plant {
        const char* what;
        std::function<bool()> make;
    };
    const std::vector<Plant> plants = {
        {"link", [&] { return QFile::link(target, QString::fromStdString(m_base)); }},
        {"file", [&] {
             writeFile(QString::fromStdString(m_base), "file");
             return true;
         }}};
    for (const Plant& plant : plants) {
        QFile::remove(QString::fromStdString(m_base));
        ASSERT_TRUE(plant.make()) << plant.what;
        TempFolder folder(m_base);
        ASSERT_TRUE(folder.Create()) << plant.what << ": " << folder.errorText();
        EXPECT_NE(folder.directory(), m_base + "/") << plant.what;
        EXPECT_EQ(folder.directory().rfind(m_base + "-", 0), 0u) << folder.directory();
        EXPECT_EQ(modeOf(folder.directory()) & 07777, 0700u);
        const std::string unzip = folder.unzipDirectory();
        writeFile(QString::fromStdString(unzip + "game.tap"), "game");
        EXPECT_TRUE(entries(target).isEmpty()) << plant.what;
        const std::string made = folder.directory();
        EXPECT_TRUE(folder.emptyFolder());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(made))) << plant.what;
    }
}

TEST_F(TempFolderTest, TheProgramFolderIsPerUserInTheSystemTemporaryDirectory) {
    EXPECT_EQ(&TempFolder::program(), &TempFolder::program());
    // The system temporary directory follows TMPDIR; the test's own stands in for it.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_dir.path().toLocal8Bit());
    TempFolder fresh;
    const bool created = fresh.Create();
    if (saved.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", saved);
    }
    ASSERT_TRUE(created) << fresh.errorText();
    EXPECT_EQ(fresh.directory(),
              native(m_dir.path()) + "/shelvio-" + std::to_string(geteuid()) + "/");
    EXPECT_EQ(modeOf(fresh.directory()) & 07777, 0700u);
}

} // namespace
