// The placeholders and their substitution, the parameter quoting rule and the
// start of real processes with an argument list.
#include "casename.h"
#include "xdgtesttree.h"

#include "launch/executing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace xdgtest;

namespace {

using Words = std::vector<std::string>;

// "{T}" in a case stands for the test's temporary folder.
std::string expand(std::string text, const std::string& root) {
    // The search goes on behind the inserted root, so a root that itself held "{T}" would not be
    // expanded again and the loop ends. With root "/t", "<{T}/a>" matches at 1, becomes "</t/a>",
    // and the next search starts at 3.
    for (std::size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}", at)) {
        text.replace(at, 3, root);
        at += root.size();
    }
    return text;
}

// Creates an empty file, making its parent folders first because opening for writing does not
// create them. The result of mkpath() is not looked at: a missing folder makes open() fail and so
// gives false. An existing file is emptied. The QFile closes itself on return.
bool touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// ---- Path parts ------------------------------------------------------------------

struct PartsCase {
    // The input, which must also come back unchanged as filePath.
    const char* path;
    const char* file;
    // The folder without the slash that ends it, except for the root folder, which stays "/".
    const char* dir;
    // The folder with its closing slash, so that a file name can be appended directly; empty when
    // the path has no slash.
    const char* folderPath;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the path in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.path;
}

class PathPartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastSlash) {
    const PartsCase& c = GetParam();
    const PathParts parts = splitPathParts(c.path);
    EXPECT_EQ(parts.file, c.file);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.path, c.folderPath);
    EXPECT_EQ(parts.filePath, c.path);
}

// One slash is taken off for dir: "/games//jet pac.tzx" keeps "/games/", and the path form adds no
// second slash to it. A path ending in a slash has an empty file part. Backslashes do not
// separate, so the "C:\\Emu\\x.exe" case is a file name as a whole.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathPartsTest,
    ::testing::Values(PartsCase{"/usr/bin/fuse", "fuse", "/usr/bin", "/usr/bin/"},
                      PartsCase{"/fuse", "fuse", "/", "/"}, PartsCase{"fuse", "fuse", "", ""},
                      PartsCase{"", "", "", ""},
                      PartsCase{"/games//jet pac.tzx", "jet pac.tzx", "/games/", "/games/"},
                      PartsCase{"/games/tapes/", "", "/games/tapes", "/games/tapes/"},
                      PartsCase{"C:\\Emu\\x.exe", "C:\\Emu\\x.exe", "", ""}),
    CaseName());

// ---- Substitution ------------------------------------------------------------------

// Under {T}: the application "Emu/Spectrum" and the destination
// "Games/Jetpac.tzx" exist; "Games/Missing.tzx" does not.
struct SubstitutionCase {
    const char* name;
    const char* text;
    const char* application;
    const char* destination;
    const char* expected;
};

void PrintTo(const SubstitutionCase& c, std::ostream* os) {
    *os << c.name;
}

class SubstitutionTest : public ::testing::TestWithParam<SubstitutionCase> {
protected:
    // A fatal failure here keeps the test body from running. The files must really exist because
    // the short forms depend on that. The third file has placeholders in its own name, for the
    // cases that check that an inserted value is not substituted again.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(touch(m_dir.filePath("Emu/Spectrum")));
        ASSERT_TRUE(touch(m_dir.filePath("Games/Jetpac.tzx")));
        ASSERT_TRUE(touch(m_dir.filePath("Games/[AppLongDir] [DestLongFile].tzx")));
    }
    std::string root() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
};

// All four texts of a case go through expand(), since any of them may hold "{T}". The placeholder
// substitution then changes its first argument in place.
TEST_P(SubstitutionTest, ReplacesEveryPlaceholderOnce) {
    const SubstitutionCase& c = GetParam();
    std::string text = expand(c.text, root());
    SubstitutePlaceholders(text, expand(c.application, root()), expand(c.destination, root()));
    EXPECT_EQ(text, expand(c.expected, root()));
}

// These keep "{T}" unexpanded because the case table is built before a fixture has made its
// temporary folder; the test body fills in the real path.
const char* const kApp = "{T}/Emu/Spectrum";
const char* const kDest = "{T}/Games/Jetpac.tzx";
const char* const kMissing = "{T}/Games/Missing.tzx";

// ValueHoldingPlaceholders shows that the text is scanned once: "[DestLongFilePath]" becomes a
// path containing "[AppLongDir]", which stays, while the "[AppLongDir]" typed after " in " becomes
// "{T}/Emu". In NotPlaceholders an unclosed or unknown name stays as typed, and "[[AppLongFile]]"
// loses just its inner pair, giving "[Spectrum]".
INSTANTIATE_TEST_SUITE_P(
    Cases, SubstitutionTest,
    ::testing::Values(
        SubstitutionCase{"AppShortFile", "[AppShortFile]", kApp, kDest, "Spectrum"},
        SubstitutionCase{"AppShortDir", "[AppShortDir]", kApp, kDest, "{T}/Emu"},
        SubstitutionCase{"AppShortPath", "[AppShortPath]", kApp, kDest, "{T}/Emu/"},
        SubstitutionCase{"AppShortFilePath", "[AppShortFilePath]", kApp, kDest, "{T}/Emu/Spectrum"},
        SubstitutionCase{"AppLongFile", "[AppLongFile]", kApp, kDest, "Spectrum"},
        SubstitutionCase{"AppLongDir", "[AppLongDir]", kApp, kDest, "{T}/Emu"},
        SubstitutionCase{"AppLongPath", "[AppLongPath]", kApp, kDest, "{T}/Emu/"},
        SubstitutionCase{"AppLongFilePath", "[AppLongFilePath]", kApp, kDest, "{T}/Emu/Spectrum"},
        SubstitutionCase{"DestShortFile", "[DestShortFile]", kApp, kDest, "Jetpac.tzx"},
        SubstitutionCase{"DestShortDir", "[DestShortDir]", kApp, kDest, "{T}/Games"},
        SubstitutionCase{"DestShortPath", "[DestShortPath]", kApp, kDest, "{T}/Games/"},
        SubstitutionCase{"DestShortFilePath", "[DestShortFilePath]", kApp, kDest,
                         "{T}/Games/Jetpac.tzx"},
        SubstitutionCase{"DestLongFile", "[DestLongFile]", kApp, kDest, "Jetpac.tzx"},
        SubstitutionCase{"DestLongDir", "[DestLongDir]", kApp, kDest, "{T}/Games"},
        SubstitutionCase{"DestLongPath", "[DestLongPath]", kApp, kDest, "{T}/Games/"},
        SubstitutionCase{"DestLongFilePath", "[DestLongFilePath]", kApp, kDest,
                         "{T}/Games/Jetpac.tzx"},
        // A missing file has no short form; its long form is the path as given.
        SubstitutionCase{"MissingShortForms",
                         "<[DestShortFile]|[DestShortDir]|[DestShortPath]|[DestShortFilePath]>",
                         kApp, kMissing, "<|||>"},
        SubstitutionCase{"MissingLongForms", "[DestLongPath][DestLongFile]", kApp, kMissing,
                         "{T}/Games/Missing.tzx"},
        SubstitutionCase{"NoApplication", "[AppLongFilePath]|[AppShortDir]|[AppLongPath]", "",
                         kDest, "||"},
        SubstitutionCase{"LowerCase", "[applongfilepath]", kApp, kDest, "{T}/Emu/Spectrum"},
        SubstitutionCase{"MixedCase", "-t [dEsTlOnGfIlE]", kApp, kDest, "-t Jetpac.tzx"},
        SubstitutionCase{"TwiceInOneText", "[DestLongFile] and [destlongfile]", kApp, kDest,
                         "Jetpac.tzx and Jetpac.tzx"},
        SubstitutionCase{"StandardRowPieces",
                         "[AppLongPath][AppLongFile] [DestShortPath][DestShortFile]", kApp, kDest,
                         "{T}/Emu/Spectrum {T}/Games/Jetpac.tzx"},
        SubstitutionCase{"ValueHoldingPlaceholders", "[DestLongFilePath] in [AppLongDir]", kApp,
                         "{T}/Games/[AppLongDir] [DestLongFile].tzx",
                         "{T}/Games/[AppLongDir] [DestLongFile].tzx in {T}/Emu"},
        SubstitutionCase{"ShortFormOfAValueHoldingPlaceholders", "[DestShortFile]", kApp,
                         "{T}/Games/[AppLongDir] [DestLongFile].tzx",
                         "[AppLongDir] [DestLongFile].tzx"},
        SubstitutionCase{"NotPlaceholders", "[Nothing] [AppLongDir [[AppLongFile]] %f", kApp, kDest,
                         "[Nothing] [AppLongDir [Spectrum] %f"},
        SubstitutionCase{"EmptyText", "", kApp, kDest, ""}),
    CaseName());

// The order is a contract: the insert-variable menu test of the form walks the array by index. The
// four positions checked are the two ends of the application half (0 and 7) and of the destination
// half (8 and 15).
TEST(PlaceholderTest, SixteenInMenuOrder) {
    ASSERT_EQ(kPlaceholders.size(), 16u);
    EXPECT_STREQ(kPlaceholders[0], "[AppShortFile]");
    EXPECT_STREQ(kPlaceholders[7], "[AppLongFilePath]");
    EXPECT_STREQ(kPlaceholders[8], "[DestShortFile]");
    EXPECT_STREQ(kPlaceholders[15], "[DestLongFilePath]");
}

TEST(PlaceholderTest, ApplicationPlaceholdersAreRecognisedInAnyCase) {
    // Indexes 0 to 7 are the application's placeholders and 8 to 15 the destination's, so "i < 8"
    // is the expected answer. The letters around each one show that it is found inside a longer
    // text.
    for (std::size_t i = 0; i < kPlaceholders.size(); ++i) {
        const std::string text = std::string("x ") + kPlaceholders[i] + " y";
        EXPECT_EQ(usesApplicationPlaceholder(text), i < 8) << text;
    }
    EXPECT_TRUE(usesApplicationPlaceholder("[applongdir]"));
    // Neither a destination placeholder nor an application name without its closing bracket
    // counts.
    EXPECT_FALSE(usesApplicationPlaceholder("/usr/bin/fuse [DestLongFilePath] [AppLong"));
}

// ---- Parameters ------------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* text;
    Words expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitParametersTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitParametersTest, FollowsTheQuotingRule) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitParameters(c.text), c.expected);
}

// Blanks and tabs separate outside quotes, and a run of them makes no empty argument. In
// DoubledQuoteInsideQuotes the first quote opens, each pair inside gives one quote character, and
// the last one closes, leaving say "hi". A quote inside a word does not split it: a"b c"d is the
// single argument "ab cd". A backslash is plain text, so the quote behind "C:\\Games\\" closes the
// argument instead of being escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitParametersTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", " \t ", {}},
        SplitCase{"Words", "-tape game.tzx", {"-tape", "game.tzx"}},
        SplitCase{"ManyBlanksAndTabs", "  a \t  b  ", {"a", "b"}},
        SplitCase{"QuotedBlanks", "-tape \"my game.tzx\" -fast", {"-tape", "my game.tzx", "-fast"}},
        SplitCase{"DoubledQuoteInsideQuotes", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        SplitCase{"QuotedPartsJoin", "a\"b c\"d", {"ab cd"}},
        SplitCase{"EmptyQuotes", "a \"\" b", {"a", "", "b"}},
        SplitCase{
            "BackslashesStay", "C:\\Emu\\x.exe \"C:\\Games\\\"", {"C:\\Emu\\x.exe", "C:\\Games\\"}},
        SplitCase{"SemicolonsAndDollarsStay", "a;b $HOME `x`", {"a;b", "$HOME", "`x`"}},
        SplitCase{"OpenQuoteEndsWithTheText", "-t \"open end", {"-t", "open end"}},
        SplitCase{"Placeholders",
                  "-t \"[DestLongFilePath]\" [AppLongDir]",
                  {"-t", "[DestLongFilePath]", "[AppLongDir]"}}),
    CaseName());

// Quoting and splitting must be inverses, or an argument would change between being written into a
// parameter text and being started. The list holds what could break that: an empty argument,
// blanks, a tab, quotes and a closing backslash.
TEST(QuoteParameterTest, EveryArgumentComesBackUnchanged) {
    const Words arguments = {"plain",     "",          "two words", "say \"hi\"", "\"",
                             "tab\there", "C:\\Emu\\", "a;b",       "%f",         "[DestLongFile]"};
    for (const std::string& argument : arguments) {
        EXPECT_EQ(splitParameters(quoteParameter(argument)), Words{argument}) << argument;
    }
    // Joined, the arguments must also stay apart from each other, including the empty one between
    // "plain" and "two words".
    EXPECT_EQ(splitParameters(joinParameters(arguments)), arguments);
    // Quotes are added where they are needed, so a plain word stays readable.
    EXPECT_EQ(quoteParameter("plain"), "plain");
    EXPECT_EQ(quoteParameter("two words"), "\"two words\"");
}

// ---- Starting processes ------------------------------------------------------------

class StartTest : public ::testing::Test {
protected:
    // The folder and file names hold blanks on purpose, so that a program path or start folder
    // split at blanks would fail. The fake emulator reports what it was given through m_output.
    void SetUp() override {
        ASSERT_TRUE(m_tree.isValid());
        m_output = m_tree.root() + "/arguments.txt";
        m_emulator = m_tree.addFakeEmulator("emu dir/fake emulator", m_output);
        ASSERT_FALSE(m_emulator.isEmpty());
        ASSERT_TRUE(QDir().mkpath(m_tree.root() + "/start here"));
    }

    // The started process runs on its own, so its report has to be waited for before it is read.
    // Without a report the test fails here and goes on with whatever could be read.
    QStringList receivedArguments() {
        EXPECT_TRUE(waitForFile(m_output)) << "the fake emulator did not run";
        return readLines(m_output);
    }
    // Reads at once without waiting, so call receivedArguments() first. A missing line gives an
    // empty string.
    QString startFolder() { return readLines(m_output + ".pwd").value(0); }

    XdgTestTree m_tree;
    QString m_output;
    QString m_emulator;
};

// A shell would expand the star, $HOME and the backquotes and end the command at the semicolon.
// Here the text gives four arguments, the second one with its doubled quotes reduced to single
// ones and its blanks kept.
TEST_F(StartTest, StartApplicationSplitsTheParametersWithoutAShell) {
    std::string error;
    ASSERT_TRUE(startApplication(m_emulator.toStdString(),
                                 "-tape \"my \"\"best\"\" game; rm -rf $HOME.tzx\" *  `id`",
                                 (m_tree.root() + "/start here").toStdString(), error))
        << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(receivedArguments(),
              QStringList({"-tape", "my \"best\" game; rm -rf $HOME.tzx", "*", "`id`"}));
    EXPECT_EQ(startFolder(), m_tree.root() + "/start here");
}

// The arguments are already separate here, so no quoting rule applies: the empty one must arrive
// as an argument of its own, and the quotes and placeholders as typed.
TEST_F(StartTest, StartCommandPassesEachArgumentAsItIs) {
    ProcessCommand command;
    command.program = m_emulator.toStdString();
    command.arguments = {"", "two words", "it's \"quoted\"; $x & y", "%f [DestLongFile]"};
    command.directory = m_tree.root().toStdString();
    std::string error;
    ASSERT_TRUE(startCommand(command, error)) << error;
    EXPECT_EQ(receivedArguments(),
              QStringList({"", "two words", "it's \"quoted\"; $x & y", "%f [DestLongFile]"}));
    EXPECT_EQ(startFolder(), m_tree.root());
}

TEST_F(StartTest, FailuresGiveFalseAndAReason) {
    struct Case {
        const char* name;
        ProcessCommand command;
    };
    const std::string emulator = m_emulator.toStdString();
    const std::string root = m_tree.root().toStdString();
    // Each command is program, arguments and start folder. The last case names the working
    // emulator, so that nothing but the missing folder can make it fail.
    const Case cases[] = {
        {"no program", {"", {"x"}, root}},
        {"missing program", {root + "/no such emulator", {}, root}},
        {"not executable", {root + "/arguments.pwd", {}, root}},
        {"missing start folder", {emulator, {"x"}, root + "/no such folder"}},
    };
    // Must come before the loop: the third case needs a file that exists but cannot be run, which
    // differs from the missing program of the second case.
    ASSERT_TRUE(m_tree.write("arguments.pwd", "not a program"));
    for (const Case& c : cases) {
        // A new string for each case, so that the reason of one failure cannot pass for that of
        // the next.
        std::string error;
        EXPECT_FALSE(startCommand(c.command, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(m_output)) << "nothing was started";
}

// The text follows the quoting rule of the parameters: the program path is quoted for its blank,
// "--tape" stays bare, and the quotes in say "x" are doubled. Without arguments there is no blank
// at the end.
TEST(CommandTextTest, QuotesWhereNeeded) {
    EXPECT_EQ(commandText({"/opt/my emu/fuse", {"--tape", "a b.tzx", "say \"x\""}, ""}),
              "\"/opt/my emu/fuse\" --tape \"a b.tzx\" \"say \"\"x\"\"\"");
    EXPECT_EQ(commandText({"/usr/bin/fuse", {}, ""}), "/usr/bin/fuse");
}

} // namespace
