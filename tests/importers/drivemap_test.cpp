// The drive map: DOS paths of foreign catalogues as paths here, the guess
// from the catalogue's folder, and the settings it is kept in.
#include "importers/drivemap.h"

#include "casename.h"
#include "databaseimporttest.h"
#include "engine/saferegistry.h"

#include <QTemporaryDir>

namespace {

// A path as a foreign catalogue writes it and what it must become under the map that the test sets
// up.
struct LocalCase {
    std::string name, dosPath, local;
};
void PrintTo(const LocalCase& c, std::ostream* out) {
    *out << c.name;
}
// C: is the only drive mapped, so D: shows what happens without a folder: the letter stays and
// only the slashes turn. Separators at the end are dropped, and a path that begins with a single
// backslash counts as one on C:.
const LocalCase kLocalCases[] = {
    {"DriveAndFolders", "C:\\GAMES\\SPECTRUM\\", "/mnt/c/GAMES/SPECTRUM"},
    {"LowerCaseDriveLetter", "c:\\games", "/mnt/c/games"},
    {"DriveRoot", "C:\\", "/mnt/c"},
    {"DriveAlone", "C:", "/mnt/c"},
    {"RootedPathIsOnDriveC", "\\GAMES", "/mnt/c/GAMES"},
    {"RelativePathLiesInTheCatalogueFolder", "GAMES\\JETPAC", "/home/me/sgd/GAMES/JETPAC"},
    {"UnmappedDriveKeepsItsLetter", "D:\\OLD\\", "D:/OLD"},
    {"PathOfThisSystemStays", "/home/me/games/", "/home/me/games"},
    {"DoubleBackslashesAreOneSeparator", "C:\\GAMES\\\\ZX", "/mnt/c/GAMES//ZX"},
};
class DriveMapPaths : public ::testing::TestWithParam<LocalCase> {};
TEST_P(DriveMapPaths, BecomeLocal) {
    DriveMap map;
    // Both folders are given with a slash at the end, yet the expected paths have just one slash
    // at the join.
    map.set('C', "/mnt/c/");
    map.setBaseFolder("/home/me/sgd/");
    EXPECT_EQ(map.toLocal(GetParam().dosPath), GetParam().local);
}
INSTANTIATE_TEST_SUITE_P(Cases, DriveMapPaths, ::testing::ValuesIn(kLocalCases), CaseName());

TEST(DriveMap, TakesLetterAndFolderFromText) {
    DriveMap map;
    EXPECT_TRUE(map.setFromText("c=/mnt/c/"));
    EXPECT_EQ(map.folder('C'), "/mnt/c");
    EXPECT_EQ(map.folder('c'), "/mnt/c");
    // Refused are an empty folder, two letters, a digit as letter, a colon in place of "=" and an
    // empty text. The single entry counted afterwards shows that none of them changed the map.
    for (const char* bad : {"C=", "CC=/x", "1=/x", "C:/x", ""})
        EXPECT_FALSE(map.setFromText(bad)) << bad;
    EXPECT_EQ(map.entries().size(), 1u);
    EXPECT_EQ(dosDriveLetter("d:\\x"), 'D');
    EXPECT_EQ(dosDriveLetter("\\x"), 0);
    EXPECT_EQ(dosDriveLetter("1:\\x"), 0);
}

TEST(DriveMap, IsKeptInTheSettings) {
    DriveMap map;
    map.set('C', "/mnt/c");
    map.set('E', "/media/cd");
    ASSERT_TRUE(map.save());
    DriveMap read;
    read.load();
    EXPECT_EQ(read, map);
    map.remove('E');
    ASSERT_TRUE(map.save());
    // This map still holds E: from its first load, so loading must replace the entries and not add
    // to them.
    read.load();
    EXPECT_EQ(read, map) << "a removed letter is gone from the settings";
    // Looks past DriveMap at the stored form: one value for a drive, named by its letter.
    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(DriveMapKey));
    EXPECT_EQ(registry.readString("C").value_or(""), "/mnt/c");
    EXPECT_FALSE(registry.valueExists("E"));
}

TEST(DriveMap, IsGuessedFromTheAncestorsOfTheCatalogueFolder) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    makeFolder(root + "/dos/Games/Spectrum");
    makeFolder(root + "/dos/SGD/a");
    makeFolder(root + "/dos/a");
    makeFolder(root + "/dos/B");
    // Not an ancestor of the source folder, so only a remembered mapping can lead here.
    makeFolder(root + "/alt/GAMES/SPECTRUM");
    const std::string source = root + "/dos/SGD";
    // C:\UTILS exists nowhere, so a folder may win without holding every path named. Letters and
    // folder names differ in case from those on disk, and "\GAMES\SPECTRUM" counts for C:.
    const std::vector<std::string> named = {
        "C:\\GAMES\\SPECTRUM\\", "C:\\UTILS",        "E:\\A", "e:\\b\\",
        "F:\\NOWHERE",           "\\GAMES\\SPECTRUM"};

    DriveMap guess = DriveMap::guess(source, named);
    EXPECT_EQ(guess.folder('C'), root + "/dos") << "the folder under which GAMES\\SPECTRUM exists";
    EXPECT_EQ(guess.folder('E'), root + "/dos")
        << "the ancestor holding both of E's folders beats the nearer one holding one";
    EXPECT_FALSE(guess.isMapped('F')) << "nothing found, nothing remembered";
    EXPECT_EQ(guess.baseFolder(), source);

    DriveMap remembered;
    remembered.set('C', root + "/alt");
    remembered.set('F', "/media/f");
    remembered.set('G', "/media/g");
    guess = DriveMap::guess(source, named, remembered);
    EXPECT_EQ(guess.folder('C'), root + "/alt") << "a remembered folder that holds them stays";
    EXPECT_EQ(guess.folder('F'), "/media/f") << "nothing found: the remembered folder";
    EXPECT_EQ(guess.folder('G'), "/media/g") << "letters not named stay";

    // This folder exists, but there is no GAMES\SPECTRUM below it.
    remembered.set('C', root + "/dos/Games");
    EXPECT_EQ(DriveMap::guess(source, named, remembered).folder('C'), root + "/dos")
        << "a remembered folder that holds none of them gives way to the guess";
}

} // namespace
