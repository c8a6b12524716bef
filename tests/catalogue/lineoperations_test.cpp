#include "catalogue/catalogue.h"
#include "catalogue/lineoperations.h"

#include <gtest/gtest.h>

TEST(LineOperations, LinkDirectoryFindsOrAddsTheFolder) {
    TCatalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    TDatabaseGrid& folders = catalogue.DirectoriesTable();
    folders.SetCell(1, 1, "/zx/ultimate/");  // the start line, ID 1

    // The same folder with or without its trailing "/" is the same line.
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/zx/ultimate", "Directory", folders), "1");
    EXPECT_EQ(folders.RecordCount(), 1);
    EXPECT_EQ(games.Cell(games.ColumnIndex("Directory"), 1), "1");

    // Another letter case is another folder here.
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/zx/Ultimate/", "Directory", folders), "2");
    EXPECT_EQ(folders.RecordCount(), 2);
    EXPECT_EQ(folders.Cell(1, 2), "/zx/Ultimate/");
    EXPECT_EQ(games.DisplayText(games.ColumnIndex("Directory"), 1), "/zx/Ultimate/");

    // A line empty apart from its ID is reused, with the next free ID.
    folders.AddRecordByColumns("ID", "7", 0);
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/zx/ocean/", "Directory", folders), "8");
    EXPECT_EQ(folders.RecordCount(), 3);

    TDatabaseGrid noIds;
    noIds.SetDatabaseColumns("Directory");
    EXPECT_EQ(LinkDirectory(games, "Directory", 1, "/x/", "Directory", noIds), "");
    EXPECT_EQ(games.Cell(games.ColumnIndex("Directory"), 1), "");
}

TEST(LineOperations, LockAndAddLine) {
    TCatalogue catalogue;
    TDatabaseGrid& games = catalogue.DetectionTable();
    const int flags = games.ColumnIndex("Flags");
    games.SetCell(flags, 1, "VN");
    SetLock(games, 1, true);
    EXPECT_EQ(games.Cell(flags, 1), "VLN");
    SetLock(games, 1, false);
    EXPECT_EQ(games.Cell(flags, 1), "VN");

    EXPECT_EQ(AddLine(games), 2);  // the last line is not empty
    EXPECT_EQ(games.Cell(0, 2), "2");
    EXPECT_EQ(AddLine(games), 2);  // now it is: it is selected, nothing added
    EXPECT_EQ(games.RecordCount(), 2);
}
