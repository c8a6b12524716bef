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

// QDir leaves out links whose target is missing unless System is given, and dot files unless
// Hidden is given. Both are needed for an empty result to mean an empty folder.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class TempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it.
    std::string base = native(dir.filePath("shelvio-test"));
};

TEST_F(TempFolderTest, CreateMakesAPrivateFolderWithUnzip) {
    TempFolder folder(base);
    // The path is empty until Create has succeeded.
    EXPECT_EQ(folder.directory(), "");
    ASSERT_TRUE(folder.Create()) << folder.ErrorText();
    EXPECT_EQ(folder.directory(), base + "/");
    EXPECT_TRUE(S_ISDIR(modeOf(base)));
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode must
    // be exactly 0700.
    EXPECT_EQ(modeOf(base) & 07777, 0700u);
    EXPECT_EQ(modeOf(base + "/unzip") & 07777, 0700u);
    EXPECT_EQ(folder.unzipDirectory(), base + "/unzip/");

    // A folder left open to others by an earlier run is closed again.
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    TempFolder again(base);
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(modeOf(base) & 07777, 0700u);
}

TEST_F(TempFolderTest, UnzipIsMadeAgainWhenItHasGone) {
    TempFolder folder(base);
    ASSERT_TRUE(folder.Create());
    ASSERT_TRUE(QDir(QString::fromStdString(base + "/unzip")).removeRecursively());
    // The call itself makes the folder again, so it has to come before the check of the mode.
    EXPECT_EQ(folder.unzipDirectory(), base + "/unzip/");
    EXPECT_TRUE(S_ISDIR(modeOf(base + "/unzip")));
}

TEST_F(TempFolderTest, EmptyDeletesEverythingInsideButFollowsNoLink) {
    TempFolder folder(base);
    ASSERT_TRUE(folder.Create());
    const QString unzip = QString::fromStdString(folder.unzipDirectory());
    const QString outside = dir.filePath("outside");
    writeFile(outside + "/keep.tap", "keep");
    writeFile(unzip + "game.tap", "game");
    writeFile(unzip + ".hidden", "hidden");
    writeFile(unzip + "sub/deeper/inner.tap", "inner");
    ASSERT_TRUE(QFile::link(outside, unzip + "link-to-folder"));
    ASSERT_TRUE(QFile::link(outside + "/keep.tap", unzip + "link-to-file"));
    ASSERT_TRUE(QFile::link(outside, unzip + "sub/deeper/link-inside"));
    ASSERT_TRUE(QFile::link(dir.filePath("nothing-there"), unzip + "dangling"));
    // A read-only sub-folder is emptied as well.
    ASSERT_EQ(chmod(native(unzip + "sub/deeper").c_str(), 0500), 0);

    // A folder of mode 0500 does not let an ordinary owner delete its entries, so emptying has to
    // deal with the permissions first.
    EXPECT_TRUE(folder.emptyFolder());
    EXPECT_TRUE(Entries(unzip).isEmpty()) << Entries(unzip).join(", ").toStdString();
    // The contents go, but the unzip folder itself stays.
    EXPECT_TRUE(QFileInfo(unzip).isDir());
    EXPECT_EQ(readFile(outside + "/keep.tap"), QByteArray("keep"));
    EXPECT_EQ(Entries(outside), QStringList{"keep.tap"});
}

TEST_F(TempFolderTest, AnUnzipLinkIsRemovedNotFollowed) {
    TempFolder folder(base);
    ASSERT_TRUE(folder.Create());
    const QString outside = dir.filePath("outside");
    writeFile(outside + "/keep.tap", "keep");
    // A link cannot be made over an existing name, so the real folder has to go first.
    ASSERT_TRUE(QDir(QString::fromStdString(base + "/unzip")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, QString::fromStdString(base + "/unzip")));
    EXPECT_TRUE(folder.emptyFolder());
    EXPECT_EQ(readFile(outside + "/keep.tap"), QByteArray("keep"));
    // exists() follows links and the target is still there, so false means the link itself was
    // deleted.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/unzip")));
    EXPECT_EQ(folder.unzipDirectory(), base + "/unzip/");
    EXPECT_TRUE(S_ISDIR(modeOf(base + "/unzip")));
}

TEST_F(TempFolderTest, APlantedFolderIsNotUsed) {
    // Someone left a link (or a file) where the private folder belongs: a fresh
    // folder of a made-up name is used instead, and removed whole at the end.
    const QString target = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(target));
    struct Plant {
        const char* what;
        std::function<bool()> make;
    };
    const std::vector<Plant> plants = {
        {"link", [&] { return QFile::link(target, QString::fromStdString(base)); }},
        {"file", [&] {
             writeFile(QString::fromStdString(base), "file");
             return true;
         }}};
    for (const Plant& plant : plants) {
        // Clears what the previous case planted. For the link this deletes only the link, so
        // target stays for the check below.
        QFile::remove(QString::fromStdString(base));
        ASSERT_TRUE(plant.make()) << plant.what;
        TempFolder folder(base);
        ASSERT_TRUE(folder.Create()) << plant.what << ": " << folder.ErrorText();
        EXPECT_NE(folder.directory(), base + "/") << plant.what;
        // rfind with position 0 can match only at the start, so this tests for a prefix: the base,
        // a dash, then the made-up part.
        EXPECT_EQ(folder.directory().rfind(base + "-", 0), 0u) << folder.directory();
        EXPECT_EQ(modeOf(folder.directory()) & 07777, 0700u);
        const std::string unzip = folder.unzipDirectory();
        writeFile(QString::fromStdString(unzip + "game.tap"), "game");
        EXPECT_TRUE(Entries(target).isEmpty()) << plant.what;
        // Kept before emptying, as the folder is expected to be gone afterwards.
        const std::string made = folder.directory();
        EXPECT_TRUE(folder.emptyFolder());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(made))) << plant.what;
    }
}

TEST_F(TempFolderTest, TheProgramFolderIsPerUserInTheSystemTemporaryDirectory) {
    EXPECT_EQ(&TempFolder::program(), &TempFolder::program());
    // The system temporary directory follows TMPDIR; the test's own stands in for it.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    TempFolder fresh;
    const bool created = fresh.Create();
    // The variable is put back before any ASSERT, since a failing ASSERT leaves the test at once
    // and later tests would inherit the changed value. A null QByteArray means it was not set at
    // all, which differs from set but empty.
    if (saved.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", saved);
    }
    ASSERT_TRUE(created) << fresh.ErrorText();
    // For user id 1000 the path ends in "/shelvio-1000/".
    EXPECT_EQ(fresh.directory(),
              native(dir.path()) + "/shelvio-" + std::to_string(geteuid()) + "/");
    EXPECT_EQ(modeOf(fresh.directory()) & 07777, 0700u);
}

} // namespace
