// Saving a catalogue: what a save leaves behind when it is stopped between two
// steps, on file systems with and without hard links, with long names, and the
// temporary files of saves killed earlier.

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

QStringList savingFiles(const QString& folder) {
    return QDir(folder).entryList({"*.saving-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

void fillCatalogue(Catalogue& catalogue, int games) {
    catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory", "1|/zx/games/");
    for (int i = 1; i <= games; ++i)
        catalogue.DetectionTable().AddRecordByColumns(
            "ID|Directory|File name|Game name",
            std::to_string(i) + "|1|game" + std::to_string(i) + ".tap|Game " + std::to_string(i));
}

// A process number that no process has: a child that has ended and been reaped.
long endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

struct Stop {};

// The real file system, with hard links failing when asked (as on vfat), and a
// stop (standing for a crash or a kill) before the call numbered stopAt.
class ScriptedFileSystem final : public SaveFileSystem {
public:
    bool linksFail = false;
    bool copiesFail = false;
    int stopAt = -1;
    int calls = 0;
    int copies = 0;

    int link(const std::string& from, const std::string& to) override {
        step();
        if (linksFail) {
            errno = EPERM;
            return -1;
        }
        return SaveFileSystem::link(from, to);
    }
    int rename(const std::string& from, const std::string& to) override {
        step();
        return SaveFileSystem::rename(from, to);
    }
    int unlink(const std::string& path) override {
        step();
        return SaveFileSystem::unlink(path);
    }
    int copyFile(const std::string& from, const std::string& to) override {
        step();
        ++copies;
        if (copiesFail) {
            errno = ENOSPC;
            return -1;
        }
        return SaveFileSystem::copyFile(from, to);
    }

private:
    void step() {
        if (calls++ == stopAt)
            throw Stop();
    }
};

// Which catalogue a file holds: its number of named games, -1 when it does not load.
int gamesIn(const std::string& path) {
    Catalogue catalogue;
    if (!loadDatabaseFile(path, catalogue))
        return -1;
    const TDatabaseGrid& games = catalogue.DetectionTable();
    const int name = games.ColumnIndex("Game name");
    int count = 0;
    for (int record = 1; record <= games.RecordCount(); ++record)
        count += games.cell(name, record).empty() ? 0 : 1;
    return count;
}

} // namespace

class StoppedSave : public ::testing::TestWithParam<bool> {};

// Stopping a save before each of its file-system calls in turn: the catalogue's
// name always holds the old or the new catalogue whole, the backup (when there
// is one) a whole catalogue, and the next save cleans up after the stopped one.
TEST_P(StoppedSave, TheCatalogueStaysInPlaceAtEveryStep) {
    const bool linksFail = GetParam();
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("games.ldb").toStdString();
    const std::string backup = QDir(dir.path()).filePath("games.bak").toStdString();

    // A whole save first, to learn how many calls a save makes.
    int steps = 0;
    {
        Catalogue old;
        fillCatalogue(old, 2);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(path, old, error)) << error;
        Catalogue changed;
        fillCatalogue(changed, 5);
        ScriptedFileSystem counting;
        counting.linksFail = linksFail;
        ASSERT_TRUE(saveDatabaseFile(path, changed, error, counting)) << error;
        EXPECT_EQ(counting.copies, linksFail ? 1 : 0);
        EXPECT_EQ(gamesIn(path), 5);
        EXPECT_EQ(gamesIn(backup), 2);
        EXPECT_TRUE(savingFiles(dir.path()).isEmpty())
            << savingFiles(dir.path()).join(" ").toStdString();
        steps = counting.calls;
        ASSERT_GE(steps, 3);
    }

    for (int stopAt = 0; stopAt < steps; ++stopAt) {
        SCOPED_TRACE("stopped before call " + std::to_string(stopAt));
        Catalogue old;
        fillCatalogue(old, 2);
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(path, old, error)) << error;
        const std::string oldBytes = readAll(path);

        Catalogue changed;
        fillCatalogue(changed, 5);
        ScriptedFileSystem stopping;
        stopping.linksFail = linksFail;
        stopping.stopAt = stopAt;
        EXPECT_THROW(saveDatabaseFile(path, changed, error, stopping), Stop);

        const int games = gamesIn(path);
        EXPECT_TRUE(games == 2 || games == 5) << games;
        if (games == 2) {
            EXPECT_EQ(readAll(path), oldBytes);
        }
        if (exists(backup)) {
            EXPECT_NE(gamesIn(backup), -1);
        }

        // The next save takes over: it removes what the stopped one left.
        ASSERT_TRUE(saveDatabaseFile(path, changed, error)) << error;
        EXPECT_EQ(gamesIn(path), 5);
        EXPECT_TRUE(savingFiles(dir.path()).isEmpty())
            << savingFiles(dir.path()).join(" ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SaveFile, StoppedSave, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithoutHardLinks")
                                               : std::string("WithHardLinks");
                         });

// Without hard links and without room for the backup copy the save stops
// before the catalogue is touched, and says why.
TEST(SaveFile, ABackupThatCannotBeMadeStopsTheSave) {
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("games.ldb").toStdString();
    Catalogue catalogue;
    fillCatalogue(catalogue, 2);
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error)) << error;
    const std::string before = readAll(path);

    fillCatalogue(catalogue, 1);
    ScriptedFileSystem full;
    full.linksFail = true;
    full.copiesFail = true;
    EXPECT_FALSE(saveDatabaseFile(path, catalogue, error, full));
    EXPECT_EQ(error,
              "cannot make the backup " + backupFileName(path) + ": " + std::strerror(ENOSPC));
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(catalogue.HasChanged());
    EXPECT_TRUE(savingFiles(dir.path()).isEmpty())
        << savingFiles(dir.path()).join(" ").toStdString();
}

TEST(SaveFile, TemporaryFilesOfEndedSavesAreRemoved) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const std::string path = folder.filePath("games.ldb").toStdString();
    const long ended = endedProcess();
    const long running = ::getppid();

    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"games.ldb.saving-" + std::to_string(ended), true},
        {"games.ldb.saving-" + std::to_string(ended) + "b", true},
        {"games.ldb.saving-" + std::to_string(::getpid()), true},
        {"games.ldb.saving-" + std::to_string(running), false}, // a save in progress elsewhere
        {"games.ldb.saving-" + std::to_string(running) + "b", false},
        {"other.ldb.saving-" + std::to_string(ended), false}, // another catalogue's
        {"games.ldb.saving-notes", false},
        {"games.ldb.saving-0" + std::to_string(ended), false},
        {"games.ldbx.saving-" + std::to_string(ended), false},
    };
    for (const Case& c : cases)
        std::ofstream(folder.filePath(QString::fromStdString(c.name)).toStdString()) << "partial";

    Catalogue catalogue;
    fillCatalogue(catalogue, 3);
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error)) << error;
    for (const Case& c : cases)
        EXPECT_EQ(exists(folder.filePath(QString::fromStdString(c.name)).toStdString()), !c.removed)
            << c.name;
    EXPECT_EQ(gamesIn(path), 3);
}

class LongNameSave : public ::testing::TestWithParam<std::string> {};

// Every name the file system accepts can be saved, twice (the second save makes
// the backup), and leaves no temporary file behind.
TEST_P(LongNameSave, SavesAndKeepsABackup) {
    QTemporaryDir dir;
    const std::string name = GetParam();
    const std::string path = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    Catalogue catalogue;
    fillCatalogue(catalogue, 1);
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error)) << error;
    fillCatalogue(catalogue, 2);
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error)) << error;
    EXPECT_EQ(gamesIn(path), 3);
    EXPECT_EQ(gamesIn(backupFileName(path)), 1);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 2) << files.join(" ").toStdString();
}

namespace {
std::vector<std::string> longNames() {
    std::vector<std::string> names;
    for (std::size_t bytes = 244; bytes <= 255; ++bytes)
        names.push_back(std::string(bytes - 4, 'g') + ".ldb");
    names.push_back(std::string(255, 'n')); // no extension: the backup name is shortened
    // Two-byte characters: the shortened names must not cut one in half.
    std::string accented;
    while (accented.size() + 2 <= 251)
        accented += "\xc3\xa9";
    names.push_back(accented + ".ldb");
    std::string accentedBare;
    while (accentedBare.size() + 2 <= 255)
        accentedBare += "\xc3\xa9";
    names.push_back(accentedBare);
    return names;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(SaveFile, LongNameSave, ::testing::ValuesIn(longNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             const std::string& name = info.param;
                             const bool extension =
                                 name.size() > 4 && name.substr(name.size() - 4) == ".ldb";
                             const bool accented = static_cast<unsigned char>(name[0]) >= 0x80;
                             return std::string(accented ? "Accented" : "Plain") +
                                    (extension ? "Ldb" : "Bare") + std::to_string(name.size()) +
                                    "Bytes";
                         });

TEST(SaveFile, TemporaryNamesFitAFileName) {
    struct Case {
        std::string name;
        std::string prefix;
    };
    const std::string cut(255 - 16, 'x');
    const Case cases[] = {
        {"games.ldb", "games.ldb.saving-"},
        {std::string(255, 'x'), cut + ".saving-"},
        // A two-byte character across the cut is left out whole.
        {std::string(238, 'x') + "\xc3\xa9" + "yy", std::string(238, 'x') + ".saving-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(savingFilePrefix("/a/" + c.name), "/a/" + c.prefix) << c.name.size();
    EXPECT_EQ(backupFileName("/a/" + std::string(255, 'x')),
              "/a/" + std::string(251, 'x') + ".bak");
}
