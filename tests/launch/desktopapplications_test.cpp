// The desktop's default application of a file, looked up through GIO in
// private XDG trees: the Exec line, the mimeapps.list order, removed and added
// associations, the caches, desktop file IDs, the fallback emulators, and the
// fake emulator started with the file. GIO reads the XDG folders once per
// process, so every lookup runs in a fresh process of this test program.
#include "casename.h"
#include "xdgtesttree.h"

#include "launch/desktopapplications.h"
#include "launch/executing.h"

#include <QFile>
#include <QMimeDatabase>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace xdgtest;

namespace {

using Words = std::vector<std::string>;

std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// ---- Key files -------------------------------------------------------------------

// ---- Exec lines -------------------------------------------------------------------

struct TExecCase {
    const char* name;
    const char* value;
    bool valid;
    Words words;
};

void PrintTo(const TExecCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitExecLineTest : public ::testing::TestWithParam<TExecCase> {};

TEST_P(SplitExecLineTest, UndoesEscapesAndQuotes) {
    const TExecCase& c = GetParam();
    Words words{"stale"};
    EXPECT_EQ(SplitExecLine(c.value, words), c.valid);
    EXPECT_EQ(words, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitExecLineTest,
    ::testing::Values(TExecCase{"Plain", "fuse %f", true, {"fuse", "%f"}},
                      TExecCase{"QuotedProgram",
                                R"("/opt/my emu/fuse" --tape %f)",
                                true,
                                {"/opt/my emu/fuse", "--tape", "%f"}},
                      TExecCase{"EscapesInQuotes",
                                R"(emu "say \\"hi\\"" "cost \\$5" "back\\\\slash" "\\`x\\`")",
                                true,
                                {"emu", "say \"hi\"", "cost $5", "back\\slash", "`x`"}},
                      TExecCase{"StringEscapeBlank", R"(emu\sdir %F)", true, {"emu", "dir", "%F"}},
                      TExecCase{"EmptyQuotedWord", R"(emu "" x)", true, {"emu", "", "x"}},
                      TExecCase{"ManyBlanks", "  emu   a  ", true, {"emu", "a"}},
                      TExecCase{"CodeInsideAWord",
                                "env FOO=1 emu --file=%f",
                                true,
                                {"env", "FOO=1", "emu", "--file=%f"}},
                      TExecCase{"Empty", "", true, {}},
                      TExecCase{"OpenQuote", R"(emu "open)", false, {}}),
    CaseName());

struct TExpandCase {
    const char* name;
    Words exec;
    const char* file;
    const char* icon;
    Words expected;
};

void PrintTo(const TExpandCase& c, std::ostream* os) {
    *os << c.name;
}

class ExpandExecArgumentsTest : public ::testing::TestWithParam<TExpandCase> {};

TEST_P(ExpandExecArgumentsTest, FillsInTheFieldCodes) {
    const TExpandCase& c = GetParam();
    DesktopApplication application;
    application.name = "Fake Emu";
    application.icon = c.icon;
    application.file = "/apps/fake.desktop";
    application.exec = c.exec;
    EXPECT_EQ(ExpandExecArguments(application, c.file), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandExecArgumentsTest,
    ::testing::Values(
        TExpandCase{"File", {"emu", "%f"}, "/g/a b.tzx", "", {"/g/a b.tzx"}},
        TExpandCase{"ListsAndUrlsGetTheOneFile",
                    {"emu", "%F", "%u", "%U"},
                    "/g/a b.tzx",
                    "",
                    {"/g/a b.tzx", "/g/a b.tzx", "/g/a b.tzx"}},
        TExpandCase{
            "CodeInsideAWord", {"emu", "--file=%f"}, "/g/a b.tzx", "", {"--file=/g/a b.tzx"}},
        TExpandCase{"IconNameAndDesktopFile",
                    {"emu", "%i", "%c", "%k"},
                    "",
                    "fake",
                    {"--icon", "fake", "Fake Emu", "/apps/fake.desktop"}},
        TExpandCase{"NoIcon", {"emu", "%i", "x"}, "", "", {"x"}},
        TExpandCase{"PercentAndDroppedCodes",
                    {"emu", "100%%", "%d", "%D", "%n", "%N", "%v", "%m", "x%zy", "%"},
                    "",
                    "",
                    {"100%", "xy", "%"}},
        TExpandCase{"NoFile", {"emu", "%f", "-x"}, "", "", {"-x"}},
        TExpandCase{"FileHoldingCodesStaysAsItIs",
                    {"emu", "%f"},
                    "/g/%f %% %c [DestLongFile]",
                    "",
                    {"/g/%f %% %c [DestLongFile]"}},
        TExpandCase{"EmptyWordStays", {"emu", ""}, "/g/a", "", {""}},
        TExpandCase{"ProgramOnly", {"emu"}, "/g/a", "", {}}),
    CaseName());

// ---- Folders ------------------------------------------------------------------------

// ---- Lookup ----------------------------------------------------------------------------

// Tokens in a case's files: {TYPE} the document's MIME type, {TYPEUPPER} the
// same in capitals, {ALIAS} its first alias, {PARENT} its first ancestor, {EMU}
// the fake emulator's path.
struct TLookupCase {
    const char* name;
    const char* document; // written into the tree's "games" folder
    std::vector<std::pair<const char*, const char*>> files;
    const char* desktop;         // XDG_CURRENT_DESKTOP
    const char* expectedId;      // "" when there is no association
    const char* expectedType;    // the name it was found under, with tokens
    const char* expectedProgram; // "{EMU}" or a path below the tree
};

void PrintTo(const TLookupCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kEntry = "[Desktop Entry]\nType=Application\nName=Emu\nExec=\"{EMU}\" %f\n";
const char* const kHome = "share/applications/";
const char* const kSystem = "usr-share/applications/";

class XdgLookupTest : public ::testing::TestWithParam<TLookupCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tree.IsValid());
        m_emulator = m_tree.AddFakeEmulator("emulators/fake emu", m_tree.Root() + "/out.txt");
        ASSERT_FALSE(m_emulator.isEmpty());
        ASSERT_FALSE(
            m_tree.AddFakeEmulator("bin/fake-emu-in-path", m_tree.Root() + "/out.txt").isEmpty());
    }

    QString Expand(QString text, const QString& document) const {
        const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForFile(document);
        QString parent;
        for (const QString& ancestor : type.allAncestors()) {
            if (ancestor != "application/octet-stream") {
                parent = ancestor;
                break;
            }
        }
        const QString alias = type.aliases().value(0);
        if ((text.contains("{ALIAS}") && alias.isEmpty()) ||
            (text.contains("{PARENT}") && parent.isEmpty()) || !type.isValid()) {
            ADD_FAILURE() << "the MIME database lacks what the case needs for " << Bytes(document);
        }
        text.replace("{TYPEUPPER}", type.name().toUpper());
        text.replace("{TYPE}", type.name());
        text.replace("{ALIAS}", alias);
        text.replace("{PARENT}", parent);
        text.replace("{EMU}", m_emulator);
        text.replace("{ROOT}", m_tree.Root());
        return text;
    }

    TXdgTestTree m_tree;
    QString m_emulator;
};

TEST_P(XdgLookupTest, FindsTheDefaultApplication) {
    if (RanInFreshProcess()) {
        return;
    }
    const TLookupCase& c = GetParam();
    const QString document = m_tree.Root() + "/games/" + c.document;
    ASSERT_TRUE(m_tree.Write(QString("games/") + c.document,
                             QByteArray::fromHex("504b0506000000000000000000000000000000000000")));
    for (const auto& [path, text] : c.files) {
        ASSERT_TRUE(m_tree.Write(path, Expand(text, document).toUtf8()));
    }
    m_tree.SetCurrentDesktop(c.desktop);

    DesktopApplication application;
    const bool found = FindDesktopApplication(Bytes(document), application);
    std::string executable = "unchanged";
    EXPECT_EQ(FindAssociatedExecutable(Bytes(document), executable), found);
    if (*c.expectedId == '\0') {
        EXPECT_FALSE(found) << application.id;
        EXPECT_EQ(executable, "");
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(application.id, c.expectedId);
    EXPECT_EQ(application.executable, Bytes(Expand(c.expectedProgram, document)));
    EXPECT_EQ(executable, application.executable);
    EXPECT_EQ(application.name, "Emu");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgLookupTest,
    ::testing::Values(
        TLookupCase{"DefaultOfTheUser",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"}},
                    "",
                    "a.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{
            "UninstalledDefaultIsSkipped",
            "tape.zip",
            {{"usr-share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=gone.desktop;b.desktop;\n"}},
            "",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{"UserBeforeSystemAdministrator",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"share/applications/b.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"},
                     {"etc-xdg/mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                    "",
                    "a.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{"SystemAdministratorWhenTheUserHasNone",
                    "tape.zip",
                    {{"share/applications/b.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\nimage/png=a.desktop\n"},
                     {"etc-xdg/mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                    "",
                    "b.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{
            "DesktopSpecificListFirst",
            "tape.zip",
            {{"share/applications/a.desktop", kEntry},
             {"share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"},
             {"config/shelvio-mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
            "Other:SHELVIO",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{
            "OtherDesktopsListIsIgnored",
            "tape.zip",
            {{"share/applications/a.desktop", kEntry},
             {"share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"},
             {"config/shelvio-mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
            "GNOME",
            "a.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{"DistributionDefault",
                    "tape.zip",
                    {{"usr-share/applications/b.desktop", kEntry},
                     {"usr-share/applications/mimeapps.list",
                      "[Default Applications]\n{TYPE}=b.desktop\n"}},
                    "",
                    "b.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{"AnyDefaultBeforeAddedAssociations",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"usr-share/applications/b.desktop", kEntry},
                     {"config/mimeapps.list", "[Added Associations]\n{TYPE}=a.desktop\n"},
                     {"usr-share/applications/mimeapps.list",
                      "[Default Applications]\n{TYPE}=b.desktop\n"}},
                    "",
                    "b.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{"AddedAssociationsInTheirOrder",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"share/applications/b.desktop", kEntry},
                     {"config/mimeapps.list",
                      "[Added Associations]\n{TYPE}=gone.desktop;b.desktop;a.desktop;\n"}},
                    "",
                    "b.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{
            "CacheWhenNothingElse",
            "tape.zip",
            {{"usr-share/applications/b.desktop", kEntry},
             {"usr-share/applications/mimeinfo.cache", "[MIME Cache]\n{TYPE}=b.desktop;\n"}},
            "",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{"RemovedAssociationHidesTheCachedOne",
                    "tape.zip",
                    {{"usr-share/applications/b.desktop", kEntry},
                     {"usr-share/applications/mimeinfo.cache", "[MIME Cache]\n{TYPE}=b.desktop;\n"},
                     {"config/mimeapps.list", "[Removed Associations]\n{TYPE}=b.desktop;\n"}},
                    "",
                    "",
                    "",
                    ""},
        TLookupCase{"RemovedAssociationKeepsTheOthers",
                    "tape.zip",
                    {{"usr-share/applications/a.desktop", kEntry},
                     {"usr-share/applications/b.desktop", kEntry},
                     {"usr-share/applications/mimeinfo.cache",
                      "[MIME Cache]\n{TYPE}=b.desktop;a.desktop;\n"},
                     {"config/mimeapps.list", "[Removed Associations]\n{TYPE}=b.desktop;\n"}},
                    "",
                    "a.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{"RemovalHoldsOnlyBelowItsFile",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"config/mimeapps.list", "[Added Associations]\n{TYPE}=a.desktop;\n"},
                     {"usr-share/applications/mimeapps.list",
                      "[Removed Associations]\n{TYPE}=a.desktop;\n"}},
                    "",
                    "a.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{"IdWithDashesInASubfolder",
                    "tape.zip",
                    {{"share/applications/spectrum/emulators/fake.desktop", kEntry},
                     {"config/mimeapps.list",
                      "[Default Applications]\n{TYPE}=spectrum-emulators-fake.desktop\n"}},
                    "",
                    "spectrum-emulators-fake.desktop",
                    "{TYPE}",
                    "{EMU}"},
        TLookupCase{
            "IdCannotLeaveTheApplicationsFolder",
            "tape.zip",
            {{"share/escape.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=..-escape.desktop\n"}},
            "",
            "",
            "",
            ""},
        TLookupCase{"HiddenEntryHidesTheSystemOne",
                    "tape.zip",
                    {{"share/applications/b.desktop",
                      "[Desktop Entry]\nType=Application\nName=Emu\nExec=true\nHidden=true\n"},
                     {"usr-share/applications/b.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                    "",
                    "",
                    "",
                    ""},
        TLookupCase{
            "MissingTryExecMeansNotInstalled",
            "tape.zip",
            {{"share/applications/a.desktop",
              "[Desktop Entry]\nType=Application\nName=Emu\nExec=\"{EMU}\" %f\n"
              "TryExec=no-such-program-for-shelvio\n"},
             {"share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop;b.desktop\n"}},
            "",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{
            "MissingProgramMeansNotInstalled",
            "tape.zip",
            {{"share/applications/a.desktop", "[Desktop Entry]\nType=Application\nName=Emu\n"
                                              "Exec=no-such-program-for-shelvio %f\n"},
             {"share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop;b.desktop\n"}},
            "",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{"LinkIsNoApplication",
                    "tape.zip",
                    {{"share/applications/a.desktop",
                      "[Desktop Entry]\nType=Link\nName=Emu\nExec=\"{EMU}\" %f\nURL=x\n"},
                     {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"}},
                    "",
                    "",
                    "",
                    ""},
        TLookupCase{"ProgramFoundThroughPath",
                    "tape.zip",
                    {{"share/applications/a.desktop",
                      "[Desktop Entry]\nType=Application\nName=Emu\nExec=fake-emu-in-path %f\n"
                      "TryExec=fake-emu-in-path\n"},
                     {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"}},
                    "",
                    "a.desktop",
                    "{TYPE}",
                    "{ROOT}/bin/fake-emu-in-path"},
        // GIO reads the type names of mimeapps.list as written: a name in other
        // letter case names no type the desktop knows.
        TLookupCase{"TypeNamesAreReadAsWritten",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\n{TYPEUPPER}=a.desktop\n"}},
                    "",
                    "",
                    "",
                    ""},
        TLookupCase{"AliasOfTheType",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\n{ALIAS}=a.desktop\n"}},
                    "",
                    "a.desktop",
                    "{ALIAS}",
                    "{EMU}"},
        TLookupCase{"ParentType",
                    "loader.c",
                    {{"share/applications/a.desktop", kEntry},
                     {"config/mimeapps.list", "[Default Applications]\n{PARENT}=a.desktop\n"}},
                    "",
                    "a.desktop",
                    "{PARENT}",
                    "{EMU}"},
        TLookupCase{
            "OwnTypeBeforeTheParentsDefault",
            "loader.c",
            {{"share/applications/a.desktop", kEntry},
             {"usr-share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{PARENT}=a.desktop\n"},
             {"usr-share/applications/mimeinfo.cache", "[MIME Cache]\n{TYPE}=b.desktop;\n"}},
            "",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        TLookupCase{"AllFilesApplicationIsNotTaken",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry},
                     {"config/mimeapps.list",
                      "[Default Applications]\napplication/octet-stream=a.desktop\n"}},
                    "",
                    "",
                    "",
                    ""},
        TLookupCase{"NothingRegistered",
                    "tape.zip",
                    {{"share/applications/a.desktop", kEntry}},
                    "",
                    "",
                    "",
                    ""}),
    CaseName());

// ---- Starting the associated application ------------------------------------------------

TEST(XdgStartTest, TheFakeEmulatorGetsTheFileAsOneArgumentInItsFolder) {
    if (RanInFreshProcess()) {
        return;
    }
    TXdgTestTree tree;
    ASSERT_TRUE(tree.IsValid());
    const QString output = tree.Root() + "/arguments.txt";
    const QString emulator = tree.AddFakeEmulator("emu/fake emulator", output);
    ASSERT_FALSE(emulator.isEmpty());
    const QString name = "Jet Set \"Willy\"; rm -f 'x' $HOME `id` %F [DestLongFile].zip";
    ASSERT_TRUE(tree.Write("games/" + name, "PK\x05\x06" + QByteArray(18, '\0')));
    const QString document = tree.Root() + "/games/" + name;
    const QString type = QMimeDatabase().mimeTypeForFile(document).name();
    ASSERT_FALSE(type.isEmpty());
    ASSERT_TRUE(tree.Write("share/applications/fake.desktop",
                           DesktopEntry("\"" + emulator + "\" --fast %F --icon-less",
                                        "Path=" + tree.Root() + "/emu\nIcon=fake")));
    ASSERT_TRUE(tree.Write("config/mimeapps.list",
                           "[Default Applications]\n" + type.toUtf8() + "=fake.desktop\n"));

    DesktopApplication application;
    ASSERT_TRUE(FindDesktopApplication(Bytes(document), application));
    EXPECT_EQ(application.exec, (Words{Bytes(emulator), "--fast", "%F", "--icon-less"}));
    EXPECT_EQ(application.workingDirectory, Bytes(tree.Root() + "/emu"));
    ProcessCommand command{application.executable,
                           ExpandExecArguments(application, Bytes(document)),
                           application.workingDirectory};
    std::string error;
    ASSERT_TRUE(StartCommand(command, error)) << error;
    ASSERT_TRUE(WaitForFile(output));
    EXPECT_EQ(ReadLines(output), QStringList({"--fast", document, "--icon-less"}));
    EXPECT_EQ(ReadLines(output + ".pwd").value(0), tree.Root() + "/emu");
}

TEST(XdgStartTest, NoAssociationGivesFalse) {
    if (RanInFreshProcess()) {
        return;
    }
    TXdgTestTree tree;
    ASSERT_TRUE(tree.IsValid());
    ASSERT_TRUE(tree.Write("games/Jetpac.tzx", "ZXTape!\x1a"));
    const std::string document = Bytes(tree.Root() + "/games/Jetpac.tzx");
    std::string executable = "unchanged";
    EXPECT_FALSE(FindAssociatedExecutable(document, executable));
    EXPECT_EQ(executable, "");
    DesktopApplication application;
    EXPECT_FALSE(FindDesktopApplication(document, application));
    EXPECT_FALSE(FindDesktopApplication(Bytes(tree.Root() + "/games/missing.tzx"), application));
}

} // namespace
