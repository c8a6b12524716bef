// The main window as a new user meets it: the caption names the catalogue, a
// window state without a position keeps the default place, and the messages
// about files say which file and why.

#include "app/mainform.h"
#include "catalogue/databasefile.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "fakes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Drives the real main window against a scripted user interface that answers No and keeps the
// messages and details it is given, so the tests can compare them afterwards. Each test starts and
// ends with the stored user settings cleared, because the window takes its position from them. The
// position tests build on the same fixture: they open one window on empty settings to learn the
// default place and size, store a chosen set of values, then open a second window and compare.
class MainWindowNewUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUserInterface(&m_ui);
        setProgramArguments({});
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
    }
    void TearDown() override {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
        // Only a pointer to m_ui was handed over, and m_ui is destroyed with the fixture, so it is
        // detached here first.
        setUserInterface(nullptr);
    }
    ScriptedUserInterface m_ui{Answer::No};
    QTemporaryDir m_dir;
};

TEST_F(MainWindowNewUserTest, CaptionNamesTheOpenCatalogue) {
    const std::string file = QDir(m_dir.path()).filePath("My Games.ldb").toStdString();
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(saveDatabaseFile(file, catalogue, error)) << error;
    Tmainform window;
    window.show();
    // Qt shows "[*]" as the modified marker, but windowTitle() returns the placeholder unchanged,
    // so the expected text contains it.
    EXPECT_EQ(window.windowTitle(), "Shelvio    [*]");
    ASSERT_TRUE(window.OpenDatabase(file));
    EXPECT_EQ(window.windowTitle(), "Shelvio    My Games.ldb[*]");
    EXPECT_TRUE(window.windowTitle().startsWith("Shelvio    "));
}

TEST_F(MainWindowNewUserTest, FileMessagesNameTheFileAndTheReason) {
    const std::string missing = QDir(m_dir.path()).filePath("gone.ldb").toStdString();
    const std::string broken = QDir(m_dir.path()).filePath("broken.ldb").toStdString();
    {
        // The inner block closes the file, which flushes its bytes to disk before the window tries
        // to load it.
        QFile file(QString::fromStdString(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a catalogue at all");
    }
    Tmainform window;
    window.show();
    // The order of these two calls fixes the indexes below: entry 0 belongs to the missing file,
    // entry 1 to the broken one.
    EXPECT_FALSE(window.OpenDatabase(missing));
    EXPECT_FALSE(window.OpenDatabase(broken));
    ASSERT_EQ(m_ui.messages,
              (std::vector<std::string>{"The file does not exist!", "File loading error!"}));
    ASSERT_EQ(m_ui.details.size(), 2u);
    EXPECT_NE(m_ui.details[0].find(missing), std::string::npos) << m_ui.details[0];
    EXPECT_NE(m_ui.details[1].find(broken), std::string::npos) << m_ui.details[1];
    EXPECT_NE(m_ui.details[1].find("Reason: "), std::string::npos) << m_ui.details[1];
    // "Reason: " is 8 characters long, so a size above its position plus 8 means at least one
    // character follows it.
    EXPECT_GT(m_ui.details[1].size(), m_ui.details[1].find("Reason: ") + 8) << "a reason follows";
}

// The position values are read in the order State, LeftPos, TopPos, Width,
// Height; the first missing one ends the reading and only those before it apply.
struct PositionCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    // Keys lack the common prefix: "LeftPos" is stored as "Settings/MainWindowLeftPos".
    std::map<std::string, int> values;
    bool movedToStored; // left and top applied
    bool sized;         // width applied
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw contents.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWindowPositionTest : public MainWindowNewUserTest,
                               public ::testing::WithParamInterface<PositionCase> {};

TEST_P(MainWindowPositionTest, OnlyTheValuesBeforeTheFirstMissingOneApply) {
    const PositionCase& c = GetParam();
    QPoint defaultPosition;
    QSize defaultSize;
    {
        Tmainform window;
        window.show();
        defaultPosition = window.pos();
        defaultSize = window.size();
        window.close();
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio");
    // Removes anything the first window may have stored, so only the case's own values remain.
    settings.clear();
    for (const auto& [name, value] : c.values)
        settings.setValue(QString::fromStdString("Settings/MainWindow" + name), value);
    settings.sync();
    Tmainform window;
    window.show();
    if (c.movedToStored) {
        EXPECT_EQ(window.pos(), QPoint(70, 80));
    } else {
        EXPECT_EQ(window.pos(), defaultPosition);
        // Catches a missing position that is read as zero and applied.
        EXPECT_NE(window.pos(), QPoint(0, 0));
    }
    // NoWidth moves to 70, 80 yet keeps the default width. The numbers here and above must match
    // the case table.
    EXPECT_EQ(window.width(), c.sized ? 640 : defaultSize.width());
}

// NoState stores left, top and width, but State is read first and is missing, so none of them
// applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowPositionTest,
    ::testing::Values(
        PositionCase{"StateOnly", {{"State", 0}}, false, false},
        PositionCase{"NoState", {{"LeftPos", 70}, {"TopPos", 80}, {"Width", 640}}, false, false},
        PositionCase{"NoWidth", {{"State", 0}, {"LeftPos", 70}, {"TopPos", 80}}, true, false},
        PositionCase{
            "All",
            {{"State", 0}, {"LeftPos", 70}, {"TopPos", 80}, {"Width", 640}, {"Height", 400}},
            true,
            true}),
    [](const ::testing::TestParamInfo<PositionCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
