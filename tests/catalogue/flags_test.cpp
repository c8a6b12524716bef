/*
 * Checks the letters kept in a game's Flags cell, first as plain text through AddFlag and
 * RemoveFlag, then in a table through SetLocationFlags.
 */
#include "catalogue/catalogue.h"
#include "catalogue/flags.h"

#include <gtest/gtest.h>

TEST(Flags, AddAndRemove) {
    struct Case {
        const char* text;
        char letter;
        const char* added;
        const char* removed;
    };
    // Adding a missing letter puts the text into a fixed order and drops unknown letters: xN plus
    // U gives NU. A letter already there changes nothing. Removing takes the first match only: VIV
    // minus V leaves IV.
    for (const Case& c :
         {Case{"LV", 'N', "VLN", "LV"}, Case{"IVL", 'V', "IVL", "IL"}, Case{"xN", 'U', "NU", "xN"},
          Case{"VIV", 'V', "VIV", "IV"}, Case{"", 'L', "L", ""}}) {
        EXPECT_EQ(AddFlag(c.text, c.letter), c.added) << c.text << " + " << c.letter;
        EXPECT_EQ(RemoveFlag(c.text, c.letter), c.removed) << c.text << " - " << c.letter;
    }
}

TEST(Flags, LocationCodesBecomeFlags) {
    struct Case {
        const char* before;
        int code;
        const char* after;
    };
    for (const Case& c : {Case{"IL", kFilePresent, "VL"}, Case{"VLN", kUnusable, "ILN"},
                          Case{"IVL", kNoLocation, "L"}, Case{"", kFilePresent, "V"},
                          Case{"VL", kFilePresent, "VL"}, Case{"LI", kUnusable, "LI"},
                          Case{"L", kNoLocation, "L"}}) {
        Catalogue catalogue;
        TDatabaseGrid& games = catalogue.DetectionTable();
        games.setCell(games.ColumnIndex("Flags"), 1, c.before);
        games.setHasChanged(false);
        SetLocationFlags(games, 1, c.code);
        EXPECT_EQ(games.cell(games.ColumnIndex("Flags"), 1), c.after) << c.before << " " << c.code;
        // Flags that already said so are no change to save.
        EXPECT_EQ(games.HasChanged(), std::string(c.before) != c.after)
            << c.before << " " << c.code;
    }
    // Without a Flags column the call does nothing.
    TDatabaseGrid noFlags;
    noFlags.setDatabaseColumns("ID|Name");
    noFlags.setHasChanged(false);
    SetLocationFlags(noFlags, 1, kFilePresent);
    EXPECT_FALSE(noFlags.HasChanged());
}
