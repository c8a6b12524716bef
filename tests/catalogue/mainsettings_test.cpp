/*
 * Tests the settings of the main window through the user's real QSettings store.
 * LoadWindowPosition reads from a registry over values written straight into that store. The round
 * trip goes the other way: one MainSettings saves, a second one loads, and raw QSettings then
 * looks at what was written. Those two tests share the store, so they empty it before they write
 * to it. The recent-files test works in memory alone.
 */
#include "catalogue/mainsettings.h"
#include "engine/saferegistry.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The temporary QSettings is destroyed at the end of the statement, which writes the removal out
// before anything else opens the store.
void clearSettings() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
}

} // namespace

TEST(MainSettings, WindowPositionStopsAtTheFirstMissingValue) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QVariant>> stored;
        int read;
        WindowPosition expected;
    };
    // Whatever is not read must keep these values.
    const WindowPosition design{0, 10, 20, 733, 418};
    // With Width missing, State, LeftPos and TopPos count as 3; the stored Height of 200 is not
    // reached and 418 stays. A State of 5 counts as read but leaves 0 in place.
    const Case cases[] = {
        {"all five",
         {{"State", 2}, {"LeftPos", 1}, {"TopPos", 2}, {"Width", 300}, {"Height", 200}},
         5,
         {2, 1, 2, 300, 200}},
        {"state 5 is ignored",
         {{"State", 5}, {"LeftPos", 1}, {"TopPos", 2}, {"Width", 300}, {"Height", 200}},
         5,
         {0, 1, 2, 300, 200}},
        {"width missing",
         {{"State", 1}, {"LeftPos", 1}, {"TopPos", 2}, {"Height", 200}},
         3,
         {1, 1, 2, 733, 418}},
        {"left unreadable", {{"State", 0}, {"LeftPos", "left"}, {"TopPos", 2}}, 1, design},
        {"nothing", {}, 0, design},
    };
    for (const Case& c : cases) {
        clearSettings();
        {
            // The inner block destroys this object, so its values are written out before the
            // registry opens the key.
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio");
            for (const auto& [name, value] : c.stored)
                settings.setValue(QStringLiteral("Settings/MainWindow") + name, value);
        }
        TSafeRegistry registry;
        // With nothing stored the open is not even tried, so the load runs on a registry without a
        // key.
        ASSERT_TRUE(c.stored.empty() || registry.openKeyReadOnly(SettingsKey)) << c.what;
        WindowPosition position = design;
        EXPECT_EQ(LoadWindowPosition(registry, "MainWindow", position), c.read) << c.what;
        EXPECT_EQ(position.State, c.expected.State) << c.what;
        EXPECT_EQ(position.Left, c.expected.Left) << c.what;
        EXPECT_EQ(position.Top, c.expected.Top) << c.what;
        EXPECT_EQ(position.Width, c.expected.Width) << c.what;
        EXPECT_EQ(position.Height, c.expected.Height) << c.what;
    }
}

TEST(MainSettings, RecentFilesKeepTenMostRecentFirst) {
    RecentFileList recent;
    // Twelve additions overflow the limit of ten: 1 and 2 drop out and 3 becomes the oldest.
    for (int i = 1; i <= 12; ++i)
        recent.add("/c/" + std::to_string(i) + ".ldb");
    ASSERT_EQ(recent.items().size(), 10u);
    EXPECT_EQ(recent.items().front(), "/c/12.ldb");
    EXPECT_EQ(recent.items().back(), "/c/3.ldb");
    // A name already listed moves to the front and does not grow the list.
    recent.add("/c/5.ldb");
    EXPECT_EQ(recent.items().front(), "/c/5.ldb");
    EXPECT_EQ(recent.items().size(), 10u);
    recent.add("/c/5.LDB"); // another file on this system
    EXPECT_EQ(recent.items()[1], "/c/5.ldb");
}

TEST(MainSettings, RoundTripWithDefaultsForMissingValues) {
    clearSettings();
    MainSettings fresh;
    EXPECT_FALSE(fresh.load()); // no settings yet: the defaults stay
    EXPECT_EQ(fresh.PressingENTER, 1);
    EXPECT_EQ(fresh.MarkedLineColor, 65535);

    MainSettings changed;
    changed.MouseClick = 3;
    changed.ScreensBlinking = true;
    changed.DatabaseFontName = "DejaVu Sans";
    changed.MainWindow = {2, 5, 6, 700, 500};
    changed.RecentFiles.add("/b.ldb");
    changed.RecentFiles.add("/a.ldb");
    changed.BarsState = "AAAA";
    changed.save("/usr/bin/shelvio");

    MainSettings read;
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.MouseClick, 3);
    EXPECT_TRUE(read.ScreensBlinking);
    EXPECT_EQ(read.DatabaseFontName, "DejaVu Sans");
    EXPECT_TRUE(read.MainWindowPositionRead);
    EXPECT_EQ(read.MainWindow.Width, 700);
    EXPECT_EQ(read.RecentFiles.items(), (std::vector<std::string>{"/a.ldb", "/b.ldb"}));
    EXPECT_EQ(read.BarsState, "AAAA");
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio");
    EXPECT_EQ(settings.value("Path").toString(), "/usr/bin/shelvio");
    // A boolean must be stored as the number 1; the word "true" would convert to 0 here.
    EXPECT_EQ(settings.value("Settings/ScreensBlinking").toInt(), 1);
}
