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

// Paths move between QString, which the tree and Qt use, and std::string, which the launch
// functions use. Converting them here as UTF-8 lets expected and actual values compare byte for
// byte.
std::string bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// ---- Key files -------------------------------------------------------------------

// ---- Exec lines -------------------------------------------------------------------

struct ExecCase {
    // Printed by PrintTo, so it should tell the cases of this suite apart.
    const char* name;
    // The raw value of the Exec key, with neither layer of escaping undone. In the raw literals a
    // doubled backslash is two characters: the first layer makes one of them, and the quoting
    // rules then use that one up.
    const char* value;
    // The result splitExecLine must return. An empty line counts as valid, with no words; a quote
    // that is never closed does not.
    bool valid;
    // The words left in the output afterwards, compared for invalid lines too, where the list must
    // be empty.
    Words words;
};

// GoogleTest finds this overload through the namespace of the argument, so it has to stay beside
// the type. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ExecCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no state of its own; the class gives TEST_P a suite name and the parameter type.
class SplitExecLineTest : public ::testing::TestWithParam<ExecCase> {};

// Splitting leaves field codes alone: "%f" and "--file=%f" come out as written, and
// expandExecArguments fills them in later.
TEST_P(SplitExecLineTest, UndoesEscapesAndQuotes) {
    const ExecCase& c = GetParam();
    // Starts with a leftover word, so a function that appended to the list, or returned early
    // without clearing it, would fail. The OpenQuote case relies on this: it expects false and an
    // empty list.
    Words words{"stale"};
    EXPECT_EQ(splitExecLine(c.value, words), c.valid);
    EXPECT_EQ(words, c.words);
}

// Escapes are undone in two passes. In EscapesInQuotes four backslashes become two as a key file
// string, then one inside the quotes. In StringEscapeBlank the \s turns into a blank before the
// line is split, so emu\sdir gives the two words "emu" and "dir". Runs of blanks yield no empty
// words, while a quoted "" does yield one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitExecLineTest,
    ::testing::Values(ExecCase{"Plain", "fuse %f", true, {"fuse", "%f"}},
                      ExecCase{"QuotedProgram",
                               R"("/opt/my emu/fuse" --tape %f)",
                               true,
                               {"/opt/my emu/fuse", "--tape", "%f"}},
                      ExecCase{"EscapesInQuotes",
                               R"(emu "say \\"hi\\"" "cost \\$5" "back\\\\slash" "\\`x\\`")",
                               true,
                               {"emu", "say \"hi\"", "cost $5", "back\\slash", "`x`"}},
                      ExecCase{"StringEscapeBlank", R"(emu\sdir %F)", true, {"emu", "dir", "%F"}},
                      ExecCase{"EmptyQuotedWord", R"(emu "" x)", true, {"emu", "", "x"}},
                      ExecCase{"ManyBlanks", "  emu   a  ", true, {"emu", "a"}},
                      ExecCase{"CodeInsideAWord",
                               "env FOO=1 emu --file=%f",
                               true,
                               {"env", "FOO=1", "emu", "--file=%f"}},
                      ExecCase{"Empty", "", true, {}},
                      ExecCase{"OpenQuote", R"(emu "open)", false, {}}),
    CaseName());

struct ExpandCase {
    // Shown by PrintTo when the case fails.
    const char* name;
    // The Exec line already split, program first, in the form splitExecLine delivers.
    Words exec;
    // The document to open; an empty string stands for a start without one, and then %f leaves no
    // argument behind.
    const char* file;
    // With an icon, %i turns into two arguments, "--icon" and the name; with an empty string it
    // gives none.
    const char* icon;
    // Arguments only. The program, exec[0], is left out, so {"emu"} alone expects an empty list.
    Words expected;
};

void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case fills a DesktopApplication by hand, so these tests need no XDG tree and no fresh
// process.
class ExpandExecArgumentsTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandExecArgumentsTest, FillsInTheFieldCodes) {
    const ExpandCase& c = GetParam();
    DesktopApplication application;
    // The values %c and %k expand to are the same for the whole suite; the icon and the words come
    // from the case.
    application.name = "Fake Emu";
    application.icon = c.icon;
    application.file = "/apps/fake.desktop";
    application.exec = c.exec;
    EXPECT_EQ(expandExecArguments(application, c.file), c.expected);
}

// A word that consists only of a dropped code disappears, but a word that was empty from the start
// stays, as EmptyWordStays shows. In PercentAndDroppedCodes "100%%" becomes "100%", "x%zy" loses
// the unknown code and becomes "xy", and a lone "%" is kept. Text that was filled in is not
// scanned again: a file named "%f %% %c" arrives unchanged. A path with a blank remains one
// argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandExecArgumentsTest,
    ::testing::Values(
        ExpandCase{"File", {"emu", "%f"}, "/g/a b.tzx", "", {"/g/a b.tzx"}},
        ExpandCase{"ListsAndUrlsGetTheOneFile",
                   {"emu", "%F", "%u", "%U"},
                   "/g/a b.tzx",
                   "",
                   {"/g/a b.tzx", "/g/a b.tzx", "/g/a b.tzx"}},
        ExpandCase{
            "CodeInsideAWord", {"emu", "--file=%f"}, "/g/a b.tzx", "", {"--file=/g/a b.tzx"}},
        ExpandCase{"IconNameAndDesktopFile",
                   {"emu", "%i", "%c", "%k"},
                   "",
                   "fake",
                   {"--icon", "fake", "Fake Emu", "/apps/fake.desktop"}},
        ExpandCase{"NoIcon", {"emu", "%i", "x"}, "", "", {"x"}},
        ExpandCase{"PercentAndDroppedCodes",
                   {"emu", "100%%", "%d", "%D", "%n", "%N", "%v", "%m", "x%zy", "%"},
                   "",
                   "",
                   {"100%", "xy", "%"}},
        ExpandCase{"NoFile", {"emu", "%f", "-x"}, "", "", {"-x"}},
        ExpandCase{"FileHoldingCodesStaysAsItIs",
                   {"emu", "%f"},
                   "/g/%f %% %c [DestLongFile]",
                   "",
                   {"/g/%f %% %c [DestLongFile]"}},
        ExpandCase{"EmptyWordStays", {"emu", ""}, "/g/a", "", {""}},
        ExpandCase{"ProgramOnly", {"emu"}, "/g/a", "", {}}),
    CaseName());

// ---- Folders ------------------------------------------------------------------------

// ---- Lookup ----------------------------------------------------------------------------

// Tokens in a case's files: {TYPE} the document's MIME type, {TYPEUPPER} the
// same in capitals, {ALIAS} its first alias, {PARENT} its first ancestor, {EMU}
// the fake emulator's path.
struct LookupCase {
    // Shown by PrintTo when a lookup case fails.
    const char* name;
    // The name decides the type here, since the test writes the same bytes into every document:
    // "tape.zip" and "loader.c" differ in nothing but their names.
    const char* document; // written into the tree's "games" folder
    // Pairs of a path below the tree and the text to put there. "config" and "share" hold the
    // user's lists and applications, "etc-xdg" and "usr-share" those of the system. Tokens are
    // replaced in the text only, not in the path.
    std::vector<std::pair<const char*, const char*>> files;
    // May name several desktops separated by colons. "Other:SHELVIO" makes
    // config/shelvio-mimeapps.list count, so the name is matched in lower case; "GNOME" leaves
    // that list unread.
    const char* desktop;         // XDG_CURRENT_DESKTOP
    // An empty ID also selects the short branch of the test, which checks that nothing was found
    // and returns before expectedProgram is used.
    const char* expectedId;      // "" when there is no association
    const char* expectedType;    // the name it was found under, with tokens
    // Goes through the same expand() as the files, so "{EMU}" here and in an Exec line give the
    // same path.
    const char* expectedProgram; // "{EMU}" or a path below the tree
};

// Keeps the long file texts of a case out of failure messages.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

// The quotes around {EMU} are needed because the fake emulator's path contains a blank; unquoted,
// it would split into two words. Entries written from this text all share one name and program, so
// only the desktop file ID tells which of them was chosen.
const char* const kEntry = "[Desktop Entry]\nType=Application\nName=Emu\nExec=\"{EMU}\" %f\n";
const char* const kHome = "share/applications/";
const char* const kSystem = "usr-share/applications/";

// Holds one private tree per test, with two fake emulators in it, and turns the tokens of a case
// into real values. A test writes its document first, then the expanded files, sets the desktop,
// and only then does the lookup.
class XdgLookupTest : public ::testing::TestWithParam<LookupCase> {
protected:
    // Runs before the test body, and so also in a process that leaves again at
    // ranInFreshProcess(). If one of these assertions fails, GoogleTest skips the body.
    void SetUp() override {
        ASSERT_TRUE(m_tree.isValid());
        // The blank in the file name is deliberate: it makes each lookup through kEntry depend on
        // correct unquoting of the Exec line.
        m_emulator = m_tree.addFakeEmulator("emulators/fake emu", m_tree.root() + "/out.txt");
        ASSERT_FALSE(m_emulator.isEmpty());
        // A second program for entries that give a bare name in Exec or TryExec. Its path is not
        // kept, because the case spells it as {ROOT}/bin/fake-emu-in-path.
        ASSERT_FALSE(
            m_tree.addFakeEmulator("bin/fake-emu-in-path", m_tree.root() + "/out.txt").isEmpty());
    }

    // Takes the type from the MIME database of the running system rather than from fixed names, so
    // the lists written for a case match what that system calls the document. The document should
    // exist before the call.
    QString expand(QString text, const QString& document) const {
        const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForFile(document);
        QString parent;
        // application/octet-stream is passed over because it is the general base of binary types
        // and would say nothing about this document. For a C source the first other ancestor is
        // typically text/plain.
        for (const QString& ancestor : type.allAncestors()) {
            if (ancestor != "application/octet-stream") {
                parent = ancestor;
                break;
            }
        }
        // value(0) gives an empty string for a type without aliases, where indexing the list would
        // be out of range.
        const QString alias = type.aliases().value(0);
        // A missing alias or ancestor matters only to a text that uses the token, so other cases
        // still run on a system whose database lacks them. The failure is recorded without leaving
        // the function: the fatal ASSERT macros cannot be used where a value is returned.
        if ((text.contains("{ALIAS}") && alias.isEmpty()) ||
            (text.contains("{PARENT}") && parent.isEmpty()) || !type.isValid()) {
            ADD_FAILURE() << "the MIME database lacks what the case needs for " << bytes(document);
        }
        // The closing brace belongs to the token, so {TYPE} does not match inside {TYPEUPPER}. For
        // a zip file this one would become APPLICATION/ZIP.
        text.replace("{TYPEUPPER}", type.name().toUpper());
        text.replace("{TYPE}", type.name());
        text.replace("{ALIAS}", alias);
        text.replace("{PARENT}", parent);
        text.replace("{EMU}", m_emulator);
        // Lets a case name a path in the tree, whose place is known only at run time.
        text.replace("{ROOT}", m_tree.root());
        return text;
    }

    // A member rather than a static, so each case starts with an empty tree and no list written by
    // another case can affect it.
    XdgTestTree m_tree;
    // Set in SetUp from the path addFakeEmulator returns; expand() puts it in place of {EMU}.
    QString m_emulator;
};

TEST_P(XdgLookupTest, FindsTheDefaultApplication) {
    // Has to come before anything that makes GIO read its folders. The process that gets true has
    // nothing more to do.
    if (ranInFreshProcess()) {
        return;
    }
    const LookupCase& c = GetParam();
    const QString document = m_tree.root() + "/games/" + c.document;
    // Written before the loop below, since expand() asks for the MIME type of this very file.
    ASSERT_TRUE(m_tree.write(QString("games/") + c.document,
                             QByteArray::fromHex("504b0506000000000000000000000000000000000000")));
    for (const auto& [path, text] : c.files) {
        ASSERT_TRUE(m_tree.write(path, expand(text, document).toUtf8()));
    }
    // The environment and all files must be complete before the first lookup, as later changes
    // might go unseen in this process.
    m_tree.setCurrentDesktop(c.desktop);

    DesktopApplication application;
    const bool found = findDesktopApplication(bytes(document), application);
    // A marker value: if no application is found the string must end up empty, not merely
    // untouched.
    std::string executable = "unchanged";
    // Both entry points run on the same tree and must agree on whether there is an association;
    // further down they must also agree on the program.
    EXPECT_EQ(FindAssociatedExecutable(bytes(document), executable), found);
    // The ID in the failure message shows which entry was wrongly accepted.
    if (*c.expectedId == '\0') {
        EXPECT_FALSE(found) << application.id;
        EXPECT_EQ(executable, "");
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(application.id, c.expectedId);
    // Compares the resolved program, not the text of the Exec line: "fake-emu-in-path" must have
    // become its full path under bin.
    EXPECT_EQ(application.executable, bytes(expand(c.expectedProgram, document)));
    EXPECT_EQ(executable, application.executable);
    // Matches the Name line that the entries of all cases carry.
    EXPECT_EQ(application.name, "Emu");
}

// Most cases offer a right and a wrong answer, so the ID shows which rule won. An entry that is
// not installed, like gone.desktop, is skipped and the next in its list is taken. Dashes in an ID
// may stand for folders: spectrum-emulators-fake.desktop is found as
// spectrum/emulators/fake.desktop. Read that way, ..-escape.desktop would reach
// share/escape.desktop; that file exists, yet nothing may be found. A removal in the system's list
// does not cancel the user's own association, while one in the user's list hides the cached entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, XdgLookupTest,
    ::testing::Values(
        LookupCase{"DefaultOfTheUser",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"}},
                   "",
                   "a.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{
            "UninstalledDefaultIsSkipped",
            "tape.zip",
            {{"usr-share/applications/b.desktop", kEntry},
             {"config/mimeapps.list", "[Default Applications]\n{TYPE}=gone.desktop;b.desktop;\n"}},
            "",
            "b.desktop",
            "{TYPE}",
            "{EMU}"},
        LookupCase{"UserBeforeSystemAdministrator",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"},
                    {"etc-xdg/mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                   "",
                   "a.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"SystemAdministratorWhenTheUserHasNone",
                   "tape.zip",
                   {{"share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\nimage/png=a.desktop\n"},
                    {"etc-xdg/mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                   "",
                   "b.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"DesktopSpecificListFirst",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"},
                    {"config/shelvio-mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                   "Other:SHELVIO",
                   "b.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"OtherDesktopsListIsIgnored",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"},
                    {"config/shelvio-mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                   "GNOME",
                   "a.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"DistributionDefault",
                   "tape.zip",
                   {{"usr-share/applications/b.desktop", kEntry},
                    {"usr-share/applications/mimeapps.list",
                     "[Default Applications]\n{TYPE}=b.desktop\n"}},
                   "",
                   "b.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"AnyDefaultBeforeAddedAssociations",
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
        LookupCase{"AddedAssociationsInTheirOrder",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list",
                     "[Added Associations]\n{TYPE}=gone.desktop;b.desktop;a.desktop;\n"}},
                   "",
                   "b.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"CacheWhenNothingElse",
                   "tape.zip",
                   {{"usr-share/applications/b.desktop", kEntry},
                    {"usr-share/applications/mimeinfo.cache", "[MIME Cache]\n{TYPE}=b.desktop;\n"}},
                   "",
                   "b.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"RemovedAssociationHidesTheCachedOne",
                   "tape.zip",
                   {{"usr-share/applications/b.desktop", kEntry},
                    {"usr-share/applications/mimeinfo.cache", "[MIME Cache]\n{TYPE}=b.desktop;\n"},
                    {"config/mimeapps.list", "[Removed Associations]\n{TYPE}=b.desktop;\n"}},
                   "",
                   "",
                   "",
                   ""},
        LookupCase{"RemovedAssociationKeepsTheOthers",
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
        LookupCase{"RemovalHoldsOnlyBelowItsFile",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"config/mimeapps.list", "[Added Associations]\n{TYPE}=a.desktop;\n"},
                    {"usr-share/applications/mimeapps.list",
                     "[Removed Associations]\n{TYPE}=a.desktop;\n"}},
                   "",
                   "a.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"IdWithDashesInASubfolder",
                   "tape.zip",
                   {{"share/applications/spectrum/emulators/fake.desktop", kEntry},
                    {"config/mimeapps.list",
                     "[Default Applications]\n{TYPE}=spectrum-emulators-fake.desktop\n"}},
                   "",
                   "spectrum-emulators-fake.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"IdCannotLeaveTheApplicationsFolder",
                   "tape.zip",
                   {{"share/escape.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=..-escape.desktop\n"}},
                   "",
                   "",
                   "",
                   ""},
        LookupCase{"HiddenEntryHidesTheSystemOne",
                   "tape.zip",
                   {{"share/applications/b.desktop",
                     "[Desktop Entry]\nType=Application\nName=Emu\nExec=true\nHidden=true\n"},
                    {"usr-share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=b.desktop\n"}},
                   "",
                   "",
                   "",
                   ""},
        LookupCase{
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
        LookupCase{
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
        LookupCase{"LinkIsNoApplication",
                   "tape.zip",
                   {{"share/applications/a.desktop",
                     "[Desktop Entry]\nType=Link\nName=Emu\nExec=\"{EMU}\" %f\nURL=x\n"},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPE}=a.desktop\n"}},
                   "",
                   "",
                   "",
                   ""},
        LookupCase{"ProgramFoundThroughPath",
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
        LookupCase{"TypeNamesAreReadAsWritten",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{TYPEUPPER}=a.desktop\n"}},
                   "",
                   "",
                   "",
                   ""},
        LookupCase{"AliasOfTheType",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{ALIAS}=a.desktop\n"}},
                   "",
                   "a.desktop",
                   "{ALIAS}",
                   "{EMU}"},
        LookupCase{"ParentType",
                   "loader.c",
                   {{"share/applications/a.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{PARENT}=a.desktop\n"}},
                   "",
                   "a.desktop",
                   "{PARENT}",
                   "{EMU}"},
        LookupCase{"OwnTypeBeforeTheParentsDefault",
                   "loader.c",
                   {{"share/applications/a.desktop", kEntry},
                    {"usr-share/applications/b.desktop", kEntry},
                    {"config/mimeapps.list", "[Default Applications]\n{PARENT}=a.desktop\n"},
                    {"usr-share/applications/mimeinfo.cache", "[MIME Cache]\n{TYPE}=b.desktop;\n"}},
                   "",
                   "b.desktop",
                   "{TYPE}",
                   "{EMU}"},
        LookupCase{"AllFilesApplicationIsNotTaken",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry},
                    {"config/mimeapps.list",
                     "[Default Applications]\napplication/octet-stream=a.desktop\n"}},
                   "",
                   "",
                   "",
                   ""},
        LookupCase{"NothingRegistered",
                   "tape.zip",
                   {{"share/applications/a.desktop", kEntry}},
                   "",
                   "",
                   "",
                   ""}),
    CaseName());

// ---- Starting the associated application ------------------------------------------------

TEST(XdgStartTest, TheFakeEmulatorGetsTheFileAsOneArgumentInItsFolder) {
    // This test builds its own tree, so unlike the lookup cases nothing is set up before this
    // check.
    if (ranInFreshProcess()) {
        return;
    }
    XdgTestTree tree;
    ASSERT_TRUE(tree.isValid());
    const QString output = tree.root() + "/arguments.txt";
    // The emulator writes the arguments it receives to this output file, which is how the test
    // sees them from outside the started process.
    const QString emulator = tree.addFakeEmulator("emu/fake emulator", output);
    ASSERT_FALSE(emulator.isEmpty());
    // Quotes, a semicolon, a dollar sign, backticks and blanks would be changed or split by a
    // shell, and %F and [DestLongFile] by a second round of replacement. The name holds no slash
    // and no line break, so it is one valid file name and later one line of the output.
    const QString name = "Jet Set \"Willy\"; rm -f 'x' $HOME `id` %F [DestLongFile].zip";
    // The length of the zero bytes is given explicitly, because a plain string literal would end
    // at the first of them when converted.
    ASSERT_TRUE(tree.write("games/" + name, "PK\x05\x06" + QByteArray(18, '\0')));
    const QString document = tree.root() + "/games/" + name;
    // Asked of the database so that the line in mimeapps.list below uses the same name for the
    // type as this system does.
    const QString type = QMimeDatabase().mimeTypeForFile(document).name();
    ASSERT_FALSE(type.isEmpty());
    // Icon is set although Exec has no %i: the icon must then not show up among the arguments.
    // Path names a folder other than the document's, so the working directory check can tell the
    // two apart.
    ASSERT_TRUE(tree.write("share/applications/fake.desktop",
                           desktopEntry("\"" + emulator + "\" --fast %F --icon-less",
                                        "Path=" + tree.root() + "/emu\nIcon=fake")));
    ASSERT_TRUE(tree.write("config/mimeapps.list",
                           "[Default Applications]\n" + type.toUtf8() + "=fake.desktop\n"));

    DesktopApplication application;
    ASSERT_TRUE(findDesktopApplication(bytes(document), application));
    // The words are stored unquoted but with %F still in place; the document enters only through
    // expandExecArguments.
    EXPECT_EQ(application.exec, (Words{bytes(emulator), "--fast", "%F", "--icon-less"}));
    EXPECT_EQ(application.workingDirectory, bytes(tree.root() + "/emu"));
    // Program and arguments stay separate up to the start, so no command line has to be quoted and
    // split again.
    ProcessCommand command{application.executable,
                           expandExecArguments(application, bytes(document)),
                           application.workingDirectory};
    std::string error;
    ASSERT_TRUE(startCommand(command, error)) << error;
    // The emulator runs as a process of its own, so its output may not be there yet when
    // startCommand returns.
    ASSERT_TRUE(waitForFile(output));
    // Exactly three lines: the whole document path in the place of %F, with the fixed words before
    // and after it unchanged.
    EXPECT_EQ(readLines(output), QStringList({"--fast", document, "--icon-less"}));
    // The fake emulator records its working directory beside the arguments. If that file is empty
    // or absent, value(0) yields an empty string and the comparison fails normally.
    EXPECT_EQ(readLines(output + ".pwd").value(0), tree.root() + "/emu");
}

TEST(XdgStartTest, NoAssociationGivesFalse) {
    if (ranInFreshProcess()) {
        return;
    }
    XdgTestTree tree;
    ASSERT_TRUE(tree.isValid());
    // The document does exist, so the first two lookups fail for want of an association and not
    // for want of a file.
    ASSERT_TRUE(tree.write("games/Jetpac.tzx", "ZXTape!\x1a"));
    const std::string document = bytes(tree.root() + "/games/Jetpac.tzx");
    // As in the lookup cases, a marker that must be replaced by an empty string.
    std::string executable = "unchanged";
    EXPECT_FALSE(FindAssociatedExecutable(document, executable));
    EXPECT_EQ(executable, "");
    DesktopApplication application;
    EXPECT_FALSE(findDesktopApplication(document, application));
    // A path with no file behind it must also end in a plain false.
    EXPECT_FALSE(findDesktopApplication(bytes(tree.root() + "/games/missing.tzx"), application));
}

} // namespace
