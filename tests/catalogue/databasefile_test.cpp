/*
 * Checks that the two tables of a catalogue, games and folders, survive being written to a
 * database file and read back, and that a failure leaves the old file and the open catalogue as
 * they were. The round-trip tests save a filled Catalogue into a temporary folder, then load it
 * into a second one or compare raw bytes. The tests of short, damaged and refused files put the
 * bytes together themselves. They rely on the file's layout: the games block, the folders block,
 * then one counted width string per table.
 */
#include "catalogue/catalogcolumns.h"
#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "engine/stream.h"
#include "engine/velmora.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Binary mode keeps every byte as stored, so two results can be compared for identity. A file that
// cannot be opened reads as an empty string, not as an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

// The stream is a temporary, so the file is flushed and closed before the function returns and a
// load right after it sees all the bytes. Existing content is replaced, which lets the loops below
// reuse one path.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A catalogue with two folders and three games.
void fillCatalogue(Catalogue& catalogue) {
    // A new catalogue already has a start line in its games table. That line does not stay behind
    // as an extra record: after this function the tests count exactly three games and two folders.
    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    folders.AddRecordByColumns("ID|Directory", "1|/zx/games/ultimate/");
    folders.AddRecordByColumns("ID|Directory", "2|/zx/games/ocean/");
    TDatabaseGrid& games = catalogue.DetectionTable();
    // The Directory cell holds the ID of a line in the folder table, not a path. Games 1 and 2
    // point to the ultimate folder, game 3 to ocean.
    games.AddRecordByColumns("ID|Directory|File name|Game name|Year", "1|1|jetpac.tap|Jetpac|1983");
    games.AddRecordByColumns("ID|Directory|File name|Game name|Year",
                             "2|1|knightlore.tzx|Knight Lore|1984", 0);
    games.AddRecordByColumns("ID|Directory|File name|Game name|Year",
                             "3|2|daley.z80|Daley Thompson's Decathlon|1984", 0);
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own and can use names such as games.ldb again. The folder and its content go when the fixture is
// destroyed.
class DatabaseFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Joins the name to the folder's path and creates nothing, so it also serves for files that
    // must not exist yet.
    std::string testPath(const char* name) const {
        return QDir(m_dir.path()).filePath(name).toStdString();
    }
};

} // namespace

TEST(CatalogueColumns, NewCatalogueHasTheDefaultTables) {
    Catalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    // 19 of the 24 standard columns counted at the end of this test; the others have to be
    // switched on.
    EXPECT_EQ(games.ColCount(), 19);
    EXPECT_EQ(games.DatabaseColumns(), DefaultGamesColumns);
    EXPECT_EQ(games.ColumnTypes(), DefaultGamesColumnTypes);
    EXPECT_EQ(games.getcolumnwidths(), DefaultGamesColumnWidths);
    EXPECT_EQ(games.PrimaryKeyColumn(), "ID");
    EXPECT_EQ(games.LookupColumns(), "Directory");
    EXPECT_EQ(games.DatabaseName(), "DetectedGames");
    EXPECT_EQ(games.cell(0, 1), "1"); // the start line has key 1
    // Roles only go to the columns present: no Pokes, Extra info or Coded problems.
    EXPECT_EQ(games.ButtonColumns(), "Flags|File name|Archive|Inlay card|Extra Screen|Joysticks");
    // The lists are compared as whole strings, so the order of the names counts too: Joysticks
    // comes last among the button columns but second here.
    EXPECT_EQ(games.OwnerDrawColumns(),
              "Flags|Joysticks|File name|Archive|Inlay card|Extra Screen");
    EXPECT_EQ(games.DeniedColumns(), "Flags");
    EXPECT_FALSE(catalogue.HasChanged());

    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    EXPECT_EQ(folders.DatabaseColumns(), "ID|Directory");
    EXPECT_EQ(folders.ColumnTypes(), "Number|File");
    EXPECT_EQ(folders.getcolumnwidths(), "48|513");
    EXPECT_EQ(folders.ButtonColumns(), "Directory");
    EXPECT_EQ(folders.DatabaseDescription(),
              "stores directories of detected ZX-Spectrum game files");

    EXPECT_EQ(FieldCount(StandardColumnNames, '|'), 24);
    EXPECT_EQ(FieldCount(StandardColumnTypes, '|'), 24);
    // The lookup ignores case.
    EXPECT_TRUE(isStandardColumn("re-release game name"));
    EXPECT_FALSE(isStandardColumn("Rating"));
}

TEST(CatalogueColumns, DirectoryCellsShowTheFolderPath) {
    Catalogue catalogue;
    fillCatalogue(catalogue);
    TDatabaseGrid& games = catalogue.DetectionTable();
    const int directory = games.ColumnIndex("Directory");
    EXPECT_EQ(games.displayText(directory, 3), "/zx/games/ocean/");
    // The folder table has the IDs 1 and 2 only. A key without a folder shows as empty text; the
    // bare 7 must not appear as if it were a path.
    games.setCell(directory, 3, "7");
    EXPECT_EQ(games.displayText(directory, 3), "");
    // Other columns get no lookup target.
    EXPECT_EQ(games.displayText(games.ColumnIndex("Year"), 1), "1983");

    // The pattern is matched against the folder path that is shown, not the stored key: no
    // Directory cell contains "ultimate", yet games 1 and 2 are marked because key 1 leads to
    // /zx/games/ultimate/. The result lists the keys of the marked lines.
    games.MarkMatching("*ultimate*", "Directory", false, true, true, true);
    EXPECT_EQ(games.MarkedIds(), "1|2");
}

TEST_F(DatabaseFileTest, SaveAndOpenRoundTrip) {
    Catalogue catalogue;
    fillCatalogue(catalogue);
    // A column outside the standard set has to come back as well, after the default ones.
    catalogue.DetectionTable().AddColumn("Rating", "Number");
    // Two widths for twenty columns set the first two. The bar after 60 in the check below shows
    // that widths for further columns follow in the reopened table.
    catalogue.DetectionTable().setcolumnwidths("50|60");
    catalogue.DirectoriesTable().setcolumnwidths("30|300");
    const std::string path = testPath("games.ldb");
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error)) << error;
    EXPECT_FALSE(catalogue.HasChanged());

    Catalogue reopened;
    const Result<void> loaded = loadDatabaseFile(path, reopened);
    ASSERT_TRUE(loaded) << loaded.errorString();
    TDatabaseGrid& games = reopened.DetectionTable();
    EXPECT_EQ(games.DatabaseColumns(), DefaultGamesColumns + "|Rating");
    EXPECT_EQ(games.RecordCount(), 3);
    EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 3), "Daley Thompson's Decathlon");
    EXPECT_EQ(games.getcolumnwidths().substr(0, 6), "50|60|");
    EXPECT_EQ(reopened.DirectoriesTable().getcolumnwidths(), "30|300");
    EXPECT_EQ(games.displayText(games.ColumnIndex("Directory"), 2), "/zx/games/ultimate/");
    // Filling the tables from a file is no change to save, although the same cells set by hand
    // would be.
    EXPECT_FALSE(reopened.HasChanged());
    EXPECT_EQ(games.DeniedColumns(), "Flags");
}

// A catalogue read in place from its file's mapping holds what a copied one
// holds; edits, sorting and saving (even over the mapped file itself, twice)
// leave the mapping alone and give the same bytes as the copy does.
TEST_F(DatabaseFileTest, AMappedCatalogueBehavesAsACopiedOne) {
    Catalogue source;
    fillCatalogue(source);
    const std::string path = testPath("games.ldb");
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, source, error)) << error;
    const std::string original = readAll(path);

    Catalogue copied;
    Catalogue mapped;
    const Result<void> copiedLoad = loadDatabaseFile(path, copied);
    ASSERT_TRUE(copiedLoad) << copiedLoad.errorString();
    const Result<void> mappedLoad = loadDatabaseFile(path, mapped, CatalogueAccess::Mapped);
    ASSERT_TRUE(mappedLoad) << mappedLoad.errorString();
    // Both catalogues get the same edits, so any difference in the saved bytes comes from the way
    // they were loaded. One cell outgrows its stored text, one becomes empty, and sorting then
    // moves the lines.
    for (Catalogue* catalogue : {&copied, &mapped}) {
        TDatabaseGrid& games = catalogue->DetectionTable();
        ASSERT_EQ(games.RecordCount(), 3);
        EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 2), "Knight Lore");
        EXPECT_EQ(games.displayText(games.ColumnIndex("Directory"), 3), "/zx/games/ocean/");
        games.setCell(games.ColumnIndex("Game name"), 1, "Jetpac (edited)");
        games.setCell(games.ColumnIndex("Year"), 2, "");
        games.setSortColumns("Game name");
        games.Sort();
    }
    ASSERT_TRUE(saveDatabaseFile(testPath("copied.ldb"), copied, error)) << error;
    // Here the target is the very file the mapping still reads from, so cells that were not edited
    // must stay readable while it is being replaced. The second save does this once more with the
    // first result in place.
    ASSERT_TRUE(saveDatabaseFile(path, mapped, error)) << error;
    ASSERT_TRUE(saveDatabaseFile(path, mapped, error)) << error;
    EXPECT_EQ(readAll(path), readAll(testPath("copied.ldb")));
    // After two saves the backup holds what the first one wrote and the file itself what the
    // second one wrote. Comparing both with the copy therefore checks each save.
    EXPECT_EQ(readAll(backupFileName(path)), readAll(testPath("copied.ldb")));
    TDatabaseGrid& games = mapped.DetectionTable();
    // In order of name the lines are Daley Thompson's Decathlon, Jetpac (edited), Knight Lore.
    EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 1), "Daley Thompson's Decathlon");
    EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 2), "Jetpac (edited)");
    EXPECT_NE(readAll(path), original);
}

// Another program cutting the file short under the mapping ends the process
// with SIGBUS when a lost cell is read; the command line turns that into a
// message (see the command-line tests).
TEST_F(DatabaseFileTest, AMappedCatalogueCutShortRaisesSigbus) {
    Catalogue source;
    fillCatalogue(source);
    const std::string path = testPath("games.ldb");
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, source, error)) << error;
    // The block runs in a child process, so the signal does not end the test program. Codes 3 and
    // 4 mean that loading or truncating failed, 5 and 6 that the read came back; the predicate
    // accepts none of them. Cutting the file to 0 bytes leaves no page of the mapping backed by
    // it.
    EXPECT_EXIT(
        {
            Catalogue mapped;
            if (!loadDatabaseFile(path, mapped, CatalogueAccess::Mapped))
                std::_Exit(3);
            if (::truncate(path.c_str(), 0) != 0)
                std::_Exit(4);
            TDatabaseGrid& games = mapped.DetectionTable();
            std::_Exit(games.cell(games.ColumnIndex("Game name"), 1).size() == 99 ? 5 : 6);
        },
        // The address sanitizer, where it runs, reports the SIGBUS and exits with 1.
        [](int status) {
            return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
                   (WIFEXITED(status) && WEXITSTATUS(status) == 1);
        },
        "");
}

TEST_F(DatabaseFileTest, SavingKeepsThePreviousVersionAsBackup) {
    const std::string path = testPath("games.ldb");
    const std::string backup = testPath("games.bak");
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error));
    // The first save finds no older file, so there is nothing to keep.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(backup)));
    const std::string first = readAll(path);

    fillCatalogue(catalogue);
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error));
    EXPECT_EQ(readAll(backup), first);
    const std::string second = readAll(path);
    EXPECT_NE(second, first);

    // Another change makes the third content differ from the second. The backup must then be the
    // second, which shows that it is replaced at every save and does not stay at the first.
    catalogue.DetectionTable().AddRecord("4", 0);
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error));
    EXPECT_EQ(readAll(backup), second);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(DatabaseFileTest, SavingThroughALinkKeepsTheLink) {
    const std::string target = testPath("real.ldb");
    const std::string link = testPath("link.ldb");
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(target, catalogue, error));
    // The target is saved before the link is made, so the save through the link meets an existing
    // file and has something to back up.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    fillCatalogue(catalogue);
    ASSERT_TRUE(saveDatabaseFile(link, catalogue, error)) << error;
    struct stat st {};
    // lstat describes the link itself. stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The backup is named after the file the link leads to and lies beside it: real.bak, not
    // link.bak.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(testPath("real.bak"))));
    Catalogue reopened;
    // Loading by the real name proves that the new content went through the link.
    ASSERT_TRUE(loadDatabaseFile(target, reopened));
    EXPECT_EQ(reopened.DetectionTable().RecordCount(), 3);
}

TEST_F(DatabaseFileTest, AFailedSaveLeavesTheOldFileAndTheChangeFlags) {
    const std::string path = testPath("games.ldb");
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(path, catalogue, error));
    const std::string before = readAll(path);
    fillCatalogue(catalogue);
    // A folder where the new file would be written makes the write fail.
    const std::string blocker = path + ".saving-" + std::to_string(::getpid());
    // The blocker's name must equal the one the save writes to: the path, ".saving-" and the
    // process id. With any other name the save would succeed and the next check fail.
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    EXPECT_FALSE(saveDatabaseFile(path, catalogue, error));
    ::rmdir(blocker.c_str());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(path), before);
    // The edits are still unsaved, so the flags must go on saying so; clearing them before the
    // write had succeeded would lose that.
    EXPECT_TRUE(catalogue.HasChanged());
}

TEST_F(DatabaseFileTest, SaveIntoAMissingFolderFails) {
    Catalogue catalogue;
    std::string error;
    // Missing parent folders are not created; the save fails and gives a reason.
    EXPECT_FALSE(saveDatabaseFile(testPath("no/such/folder/games.ldb"), catalogue, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DatabaseFileTest, WidthStringsAreOptional) {
    Catalogue source;
    fillCatalogue(source);
    // Holds the two table blocks without anything after them, so each case can add its own ending.
    MemoryStream blocks;
    ASSERT_TRUE(source.DetectionTable().SaveToStream(blocks, true));
    ASSERT_TRUE(source.DirectoriesTable().SaveToStream(blocks, true));

    // The tail is what follows the two blocks, and gamesWidthsStart is how the games table's
    // widths must begin after loading.
    struct Case {
        const char* what;
        std::string tail;
        const char* gamesWidthsStart;
    };
    // The count is four bytes, lowest first, so these give 2147483647, far more than any data that
    // follows. The explicit length 4 in the strings below is needed because a plain literal would
    // end at its first zero byte.
    const std::string hugeCount("\xff\xff\xff\x7f", 4);
    // fe ff ff ff is -2 as a signed number, and 05 00 00 00 announces the five characters of
    // "11|22". A count that cannot be met is treated like a missing string: the file still loads
    // and the default widths stay.
    const Case cases[] = {
        {"no width strings", "", "42|116|"},
        {"a count with nothing after it", hugeCount, "42|116|"},
        {"a negative count", std::string("\xfe\xff\xff\xff", 4), "42|116|"},
        {"a games width string only", std::string("\x05\0\0\0", 4) + "11|22", "11|22|"},
    };
    for (const Case& c : cases) {
        const std::string path = testPath("widths.ldb");
        writeAll(path, blocks.bytes() + c.tail);
        Catalogue catalogue;
        const Result<void> loaded = loadDatabaseFile(path, catalogue);
        ASSERT_TRUE(loaded) << c.what << ": " << loaded.errorString();
        EXPECT_EQ(catalogue.DetectionTable().getcolumnwidths().substr(
                      0, std::string(c.gamesWidthsStart).size()),
                  c.gamesWidthsStart)
            << c.what;
        EXPECT_EQ(catalogue.DirectoriesTable().getcolumnwidths(), "48|513") << c.what;
        EXPECT_EQ(catalogue.DetectionTable().RecordCount(), 3) << c.what;
    }
}

TEST_F(DatabaseFileTest, DamagedFilesLeaveTheOpenCatalogueAlone) {
    Catalogue good;
    fillCatalogue(good);
    MemoryStream whole;
    ASSERT_TRUE(WriteDatabase(whole, good.DetectionTable(), good.DirectoriesTable()));
    const std::string bytes = whole.bytes();
    // Each width string takes four bytes for its count plus its text, so the folders' "48|513"
    // accounts for 10 bytes. What remains is the position just after the second block. Cuts must
    // lie before it, because the width strings are optional and a file cut after it may still
    // load.
    const std::size_t blocksEnd = bytes.size() -
                                  (4 + good.DetectionTable().getcolumnwidths().size()) -
                                  (4 + good.DirectoriesTable().getcolumnwidths().size());

    Catalogue open;
    fillCatalogue(open);
    // The file has Jetpac in this cell. If the loader put the games table in place before it had
    // read the folders, "Mine" would be gone after the first cut.
    open.DetectionTable().setCell(open.DetectionTable().ColumnIndex("Game name"), 1, "Mine");
    // Cut inside the second block: the first block is whole, the second is not.
    const std::string path = testPath("damaged.ldb");
    for (std::size_t cut :
         {blocksEnd - 1, blocksEnd - 20, bytes.size() / 2, std::size_t{10}, std::size_t{0}}) {
        writeAll(path, bytes.substr(0, cut));
        const Result<void> loaded = loadDatabaseFile(path, open);
        EXPECT_FALSE(loaded) << cut;
        EXPECT_FALSE(loaded.errorString().empty()) << cut;
        EXPECT_EQ(open.DetectionTable().cell(open.DetectionTable().ColumnIndex("Game name"), 1),
                  "Mine");
        EXPECT_EQ(open.DirectoriesTable().RecordCount(), 2);
    }
    EXPECT_FALSE(loadDatabaseFile(testPath("missing.ldb"), open));
    // A folder exists but is no file, so it gets a reason of its own.
    const Result<void> folder = loadDatabaseFile(m_dir.path().toStdString(), open);
    EXPECT_FALSE(folder);
    EXPECT_EQ(folder.errorString(), "is a folder");
}

// What follows the last dot of the file name is replaced, whatever its case. A dot in a folder
// name, as in /a/b.d/games, or at the start of the name, as in .hidden, begins no extension, so
// .bak is appended there.
TEST(DatabaseFile, BackupFileName) {
    struct Case {
        const char* path;
        const char* backup;
    };
    for (const Case& c :
         {Case{"games.ldb", "games.bak"}, Case{"/a/b/games.ldb", "/a/b/games.bak"},
          Case{"/a/b.d/games", "/a/b.d/games.bak"}, Case{"/a/.hidden", "/a/.hidden.bak"},
          Case{"my.games.LDB", "my.games.bak"}})
        EXPECT_EQ(backupFileName(c.path), c.backup) << c.path;
}

TEST_F(DatabaseFileTest, RefusedColumnListsLeaveTheOpenCatalogueAndSayWhy) {
    // Writes a string as the blocks store it: two length bytes, lowest first, then the text.
    // "DetectedGames" has 13 characters and becomes 0d 00 and the text. Two bytes can express
    // lengths up to 65535.
    auto counted = [](const std::string& text) {
        return std::string{static_cast<char>(text.size() & 0xFF),
                           static_cast<char>(text.size() >> 8)} +
               text;
    };
    // The header has a fixed size of 128 bytes, filled up with zeros. The text is exactly 36
    // characters long, so replacing 36 bytes keeps that size.
    std::string signature(128, '\0');
    signature.replace(0, 36, "Database file (C) 2003 by Quillmatic");
    // Builds one table block. The record count is written as decimal text, like the other fields,
    // and the cells come last, already counted by the caller, one string per column.
    auto block = [&](const std::string& count, const std::string& columns,
                     const std::string& cells) {
        return signature + counted("v1.00") + counted("DetectedGames") + counted("") +
               counted(count) + counted(columns) + counted("") + counted("") + counted("") + cells;
    };
    struct Case {
        const char* what;
        std::string games;
        const char* reason;
    };
    // Names that differ only in case count as the same column, since columns are looked up without
    // regard to case. In the last case the huge count must not matter: the table is refused for
    // having no columns.
    const Case cases[] = {
        {"names equal but for case",
         block("1", "ID|Game name|Game Name", counted("1") + counted("a") + counted("b")),
         "\"Game Name\" appears twice"},
        {"an empty name", block("1", "ID||Year", counted("1") + counted("") + counted("1984")),
         "empty column name"},
        {"records without columns", block("2147483647", "", ""), "no columns"},
    };
    for (const Case& c : cases) {
        Catalogue catalogue;
        fillCatalogue(catalogue);
        const std::string path = testPath("hostile.ldb");
        // The folders block is valid, so the refusal can only come from the first block, and the
        // message has to name the games table.
        writeAll(path, c.games + block("1", "ID|Directory", counted("1") + counted("/zx/")));
        const Result<void> loaded = loadDatabaseFile(path, catalogue);
        EXPECT_FALSE(loaded) << c.what;
        const std::string& error = loaded.errorString();
        EXPECT_NE(error.find("games table"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(catalogue.DetectionTable().RecordCount(), 3) << c.what;
    }
}
