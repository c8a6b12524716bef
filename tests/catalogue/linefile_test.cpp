/*
 * Checks how a games line is turned into paths and messages. The line's directory number is looked
 * up in the directories table, and the folder found there is joined with the archive or file name,
 * or with the name of a companion file. LocateLineFile also gives a code, which lineFileProblem
 * takes later to word the reason why a file cannot be used. Each test writes its cases one after
 * another into row 1 of the same table, so a case has to set each cell it depends on.
 */
#include "catalogue/catalogue.h"
#include "catalogue/flags.h"
#include "catalogue/linefile.h"
#include "catalogue/running.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LineFile, LocatesFilesAndMembers) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    // One byte is enough, even for games.zip: locating a member checks that the archive file
    // exists and does not open it, so a file that is no real archive still gives kFilePresent.
    for (const char* name : {"jetpac.tap", "games.zip"}) {
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    Catalogue catalogue;
    // The directory is stored without its last slash, while the expected paths have one, so the
    // join has to add it.
    catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory",
                                                    "1|" + dir.path().toStdString());
    TDatabaseGrid& games = catalogue.DetectionTable();

    // member is the name inside the archive, empty for a plain file; fullPath is the file on disk,
    // which is the archive itself when there is one.
    struct Case {
        const char* directory;
        const char* archive;
        const char* fileName;
        int code;
        std::string member;
        std::string fullPath;
    };
    // The archive cell is split at its first backslash. "games.zip\tapes" gives the file games.zip
    // and the member tapes\jetpac.tap, and a backslash at the end adds nothing. With "\x" nothing
    // is left as archive name, so the line is unusable and has no path. A missing file keeps its
    // path, but an empty file name or an unknown directory gives kNoLocation and none.
    const Case cases[] = {
        {"1", "", "jetpac.tap", kFilePresent, "", folder + "jetpac.tap"},
        {"1", "", "missing.tap", kUnusable, "", folder + "missing.tap"},
        {"1", "", "", kNoLocation, "", ""},
        {"7", "", "jetpac.tap", kNoLocation, "", ""}, // no directories line 7
        {"", "", "jetpac.tap", kNoLocation, "", ""},
        {"1", "games.zip", "jetpac.tap", kFilePresent, "jetpac.tap", folder + "games.zip"},
        {"1", "games.zip\\", "jetpac.tap", kFilePresent, "jetpac.tap", folder + "games.zip"},
        {"1", "games.zip\\tapes", "jetpac.tap", kFilePresent, "tapes\\jetpac.tap",
         folder + "games.zip"},
        {"1", "other.zip", "jetpac.tap", kUnusable, "jetpac.tap", folder + "other.zip"},
        {"1", "\\x", "jetpac.tap", kUnusable, "", ""},
        {"1", "games.zip", "", kNoLocation, "", ""},
    };
    for (const Case& c : cases) {
        games.setCell(games.ColumnIndex("Directory"), 1, c.directory);
        games.setCell(games.ColumnIndex("Archive"), 1, c.archive);
        games.setCell(games.ColumnIndex("File name"), 1, c.fileName);
        const LineFile file = LocateLineFile(games, 1);
        const std::string what = std::string(c.directory) + " " + c.archive + " " + c.fileName;
        EXPECT_EQ(file.code, c.code) << what;
        EXPECT_EQ(file.member, c.member) << what;
        EXPECT_EQ(file.fullPath, c.fullPath) << what;
    }
}

TEST(LineFile, CompanionFilesLieInTheLinesFolder) {
    Catalogue catalogue;
    // One folder without and one with a slash at the end: both have to give exactly one slash in
    // the joined path.
    catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory", "1|/games/tapes");
    catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory", "2|/games/disks/");
    TDatabaseGrid& games = catalogue.DetectionTable();

    struct Case {
        const char* directory;
        const char* cell;
        std::string file;
    };
    // The folders do not have to exist, since only text is joined. A relative name, with or
    // without a subfolder, goes below the line's folder; an absolute path stays as it is. Without
    // a usable directory the name comes back unchanged, and an empty cell gives an empty result,
    // not the bare folder.
    const Case cases[] = {
        {"1", "jetpac.txt", "/games/tapes/jetpac.txt"},
        {"2", "jetpac.txt", "/games/disks/jetpac.txt"},
        {"1", "info/jetpac.txt", "/games/tapes/info/jetpac.txt"},
        {"1", "/elsewhere/jetpac.txt", "/elsewhere/jetpac.txt"},
        {"", "jetpac.txt", "jetpac.txt"},
        {"7", "jetpac.txt", "jetpac.txt"}, // no directories line 7
        {"1", "", ""},
    };
    for (const char* column : {"Extra info", "Extra screen", "Inlay card"}) {
        // A new catalogue need not have all three columns, and a cell can be set only once its
        // column exists.
        if (games.ColumnIndex(column) < 0)
            games.AddColumn(column, "File");
        for (const Case& c : cases) {
            games.setCell(games.ColumnIndex("Directory"), 1, c.directory);
            games.setCell(games.ColumnIndex(column), 1, c.cell);
            EXPECT_EQ(lineCompanionFile(games, 1, column), c.file)
                << column << " " << c.directory << " " << c.cell;
            games.setCell(games.ColumnIndex(column), 1, "");
        }
    }
    // An unknown column gives an empty string, just as an empty cell does, so callers need no
    // check of their own.
    EXPECT_EQ(lineCompanionFile(games, 1, "No such column"), "");
}

TEST(LineFile, StatusTextSaysWhyALineHasNoFileToUse) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    {
        // The block closes the file before the cases run, so the byte is on disk by then.
        QFile file(QDir(dir.path()).filePath("jetpac.tap"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    Catalogue catalogue;
    catalogue.DirectoriesTable().AddRecordByColumns("ID|Directory",
                                                    "1|" + dir.path().toStdString());
    TDatabaseGrid& games = catalogue.DetectionTable();
    // code is handed in as the result of an earlier try and not worked out here, so the text has
    // to fit both the code and what is on disk.
    struct Case {
        const char* directory;
        const char* archive;
        const char* fileName;
        int code; // as the run or load gave it
        std::string text;
    };
    // kUnusable covers two situations, told apart by looking at the disk. gone.zip does not exist,
    // so the message is "File not found"; jetpac.tap exists, so when it serves as an archive the
    // trouble must be its member a.tap. For "\x" there is no path to show, and the cell's own text
    // is used.
    const Case cases[] = {
        {"1", "", "jetpac.tap", kFilePresent, ""},
        {"1", "", "moved.tap", kUnusable, "File not found: " + folder + "moved.tap"},
        {"1", "", "", kNoLocation, "This line names no file"},
        {"", "", "jetpac.tap", kNoLocation, "This line names no file"},
        {"1", "gone.zip", "jetpac.tap", kUnusable, "File not found: " + folder + "gone.zip"},
        {"1", "\\x", "jetpac.tap", kUnusable, "File not found: \\x"},
        // The archive is there but its member could not be read.
        {"1", "jetpac.tap", "a.tap", kUnusable, "Cannot read a.tap in " + folder + "jetpac.tap"},
    };
    for (const Case& c : cases) {
        games.setCell(games.ColumnIndex("Directory"), 1, c.directory);
        games.setCell(games.ColumnIndex("Archive"), 1, c.archive);
        games.setCell(games.ColumnIndex("File name"), 1, c.fileName);
        EXPECT_EQ(lineFileProblem(games, 1, c.code), c.text)
            << c.directory << " " << c.archive << " " << c.fileName;
    }
}
