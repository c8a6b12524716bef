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
std::string Expand(std::string text, const std::string& root) {
    for (std::size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}", at)) {
        text.replace(at, 3, root);
        at += root.size();
    }
    return text;
}

bool Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// ---- Path parts ------------------------------------------------------------------

struct TPartsCase {
    const char* path;
    const char* file;
    const char* dir;
    const char* folderPath;
};

void PrintTo(const TPartsCase& c, std::ostream* os) {
    *os << c.path;
}

class PathPartsTest : public ::testing::TestWithParam<TPartsCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastSlash) {
    const TPartsCase& c = GetParam();
    const PathParts parts = SplitPathParts(c.path);
    EXPECT_EQ(parts.file, c.file);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.path, c.folderPath);
    EXPECT_EQ(parts.filePath, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathPartsTest,
    ::testing::Values(TPartsCase{"/usr/bin/fuse", "fuse", "/usr/bin", "/usr/bin/"},
                      TPartsCase{"/fuse", "fuse", "/", "/"}, TPartsCase{"fuse", "fuse", "", ""},
                      TPartsCase{"", "", "", ""},
                      TPartsCase{"/games//jet pac.tzx", "jet pac.tzx", "/games/", "/games/"},
                      TPartsCase{"/games/tapes/", "", "/games/tapes", "/games/tapes/"},
                      TPartsCase{"C:\\Emu\\x.exe", "C:\\Emu\\x.exe", "", ""}),
    CaseName());

// ---- Substitution ------------------------------------------------------------------

// Under {T}: the application "Emu/Spectrum" and the destination
// "Games/Jetpac.tzx" exist; "Games/Missing.tzx" does not.
struct TSubstitutionCase {
    const char* name;
    const char* text;
    const char* application;
    const char* destination;
    const char* expected;
};

void PrintTo(const TSubstitutionCase& c, std::ostream* os) {
    *os << c.name;
}

class SubstitutionTest : public ::testing::TestWithParam<TSubstitutionCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(Touch(m_dir.filePath("Emu/Spectrum")));
        ASSERT_TRUE(Touch(m_dir.filePath("Games/Jetpac.tzx")));
        ASSERT_TRUE(Touch(m_dir.filePath("Games/[AppLongDir] [DestLongFile].tzx")));
    }
    std::string Root() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
};

TEST_P(SubstitutionTest, ReplacesEveryPlaceholderOnce) {
    const TSubstitutionCase& c = GetParam();
    std::string text = Expand(c.text, Root());
    SubstitutePlaceholders(text, Expand(c.application, Root()), Expand(c.destination, Root()));
    EXPECT_EQ(text, Expand(c.expected, Root()));
}

const char* const kApp = "{T}/Emu/Spectrum";
const char* const kDest = "{T}/Games/Jetpac.tzx";
const char* const kMissing = "{T}/Games/Missing.tzx";

INSTANTIATE_TEST_SUITE_P(
    Cases, SubstitutionTest,
    ::testing::Values(
        TSubstitutionCase{"AppShortFile", "[AppShortFile]", kApp, kDest, "Spectrum"},
        TSubstitutionCase{"AppShortDir", "[AppShortDir]", kApp, kDest, "{T}/Emu"},
        TSubstitutionCase{"AppShortPath", "[AppShortPath]", kApp, kDest, "{T}/Emu/"},
        TSubstitutionCase{"AppShortFilePath", "[AppShortFilePath]", kApp, kDest,
                          "{T}/Emu/Spectrum"},
        TSubstitutionCase{"AppLongFile", "[AppLongFile]", kApp, kDest, "Spectrum"},
        TSubstitutionCase{"AppLongDir", "[AppLongDir]", kApp, kDest, "{T}/Emu"},
        TSubstitutionCase{"AppLongPath", "[AppLongPath]", kApp, kDest, "{T}/Emu/"},
        TSubstitutionCase{"AppLongFilePath", "[AppLongFilePath]", kApp, kDest, "{T}/Emu/Spectrum"},
        TSubstitutionCase{"DestShortFile", "[DestShortFile]", kApp, kDest, "Jetpac.tzx"},
        TSubstitutionCase{"DestShortDir", "[DestShortDir]", kApp, kDest, "{T}/Games"},
        TSubstitutionCase{"DestShortPath", "[DestShortPath]", kApp, kDest, "{T}/Games/"},
        TSubstitutionCase{"DestShortFilePath", "[DestShortFilePath]", kApp, kDest,
                          "{T}/Games/Jetpac.tzx"},
        TSubstitutionCase{"DestLongFile", "[DestLongFile]", kApp, kDest, "Jetpac.tzx"},
        TSubstitutionCase{"DestLongDir", "[DestLongDir]", kApp, kDest, "{T}/Games"},
        TSubstitutionCase{"DestLongPath", "[DestLongPath]", kApp, kDest, "{T}/Games/"},
        TSubstitutionCase{"DestLongFilePath", "[DestLongFilePath]", kApp, kDest,
                          "{T}/Games/Jetpac.tzx"},
        // A missing file has no short form; its long form is the path as given.
        TSubstitutionCase{"MissingShortForms",
                          "<[DestShortFile]|[DestShortDir]|[DestShortPath]|[DestShortFilePath]>",
                          kApp, kMissing, "<|||>"},
        TSubstitutionCase{"MissingLongForms", "[DestLongPath][DestLongFile]", kApp, kMissing,
                          "{T}/Games/Missing.tzx"},
        TSubstitutionCase{"NoApplication", "[AppLongFilePath]|[AppShortDir]|[AppLongPath]", "",
                          kDest, "||"},
        TSubstitutionCase{"LowerCase", "[applongfilepath]", kApp, kDest, "{T}/Emu/Spectrum"},
        TSubstitutionCase{"MixedCase", "-t [dEsTlOnGfIlE]", kApp, kDest, "-t Jetpac.tzx"},
        TSubstitutionCase{"TwiceInOneText", "[DestLongFile] and [destlongfile]", kApp, kDest,
                          "Jetpac.tzx and Jetpac.tzx"},
        TSubstitutionCase{"StandardRowPieces",
                          "[AppLongPath][AppLongFile] [DestShortPath][DestShortFile]", kApp, kDest,
                          "{T}/Emu/Spectrum {T}/Games/Jetpac.tzx"},
        TSubstitutionCase{"ValueHoldingPlaceholders", "[DestLongFilePath] in [AppLongDir]", kApp,
                          "{T}/Games/[AppLongDir] [DestLongFile].tzx",
                          "{T}/Games/[AppLongDir] [DestLongFile].tzx in {T}/Emu"},
        TSubstitutionCase{"ShortFormOfAValueHoldingPlaceholders", "[DestShortFile]", kApp,
                          "{T}/Games/[AppLongDir] [DestLongFile].tzx",
                          "[AppLongDir] [DestLongFile].tzx"},
        TSubstitutionCase{"NotPlaceholders", "[Nothing] [AppLongDir [[AppLongFile]] %f", kApp,
                          kDest, "[Nothing] [AppLongDir [Spectrum] %f"},
        TSubstitutionCase{"EmptyText", "", kApp, kDest, ""}),
    CaseName());

TEST(PlaceholderTest, SixteenInMenuOrder) {
    ASSERT_EQ(kPlaceholders.size(), 16u);
    EXPECT_STREQ(kPlaceholders[0], "[AppShortFile]");
    EXPECT_STREQ(kPlaceholders[7], "[AppLongFilePath]");
    EXPECT_STREQ(kPlaceholders[8], "[DestShortFile]");
    EXPECT_STREQ(kPlaceholders[15], "[DestLongFilePath]");
}

TEST(PlaceholderTest, ApplicationPlaceholdersAreRecognisedInAnyCase) {
    for (std::size_t i = 0; i < kPlaceholders.size(); ++i) {
        const std::string text = std::string("x ") + kPlaceholders[i] + " y";
        EXPECT_EQ(UsesApplicationPlaceholder(text), i < 8) << text;
    }
    EXPECT_TRUE(UsesApplicationPlaceholder("[applongdir]"));
    EXPECT_FALSE(UsesApplicationPlaceholder("/usr/bin/fuse [DestLongFilePath] [AppLong"));
}

// ---- Parameters ------------------------------------------------------------------

struct TSplitCase {
    const char* name;
    const char* text;
    Words expected;
};

void PrintTo(const TSplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitParametersTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitParametersTest, FollowsTheQuotingRule) {
    const TSplitCase& c = GetParam();
    EXPECT_EQ(SplitParameters(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitParametersTest,
    ::testing::Values(
        TSplitCase{"Empty", "", {}}, TSplitCase{"OnlyBlanks", " \t ", {}},
        TSplitCase{"Words", "-tape game.tzx", {"-tape", "game.tzx"}},
        TSplitCase{"ManyBlanksAndTabs", "  a \t  b  ", {"a", "b"}},
        TSplitCase{
            "QuotedBlanks", "-tape \"my game.tzx\" -fast", {"-tape", "my game.tzx", "-fast"}},
        TSplitCase{"DoubledQuoteInsideQuotes", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        TSplitCase{"QuotedPartsJoin", "a\"b c\"d", {"ab cd"}},
        TSplitCase{"EmptyQuotes", "a \"\" b", {"a", "", "b"}},
        TSplitCase{
            "BackslashesStay", "C:\\Emu\\x.exe \"C:\\Games\\\"", {"C:\\Emu\\x.exe", "C:\\Games\\"}},
        TSplitCase{"SemicolonsAndDollarsStay", "a;b $HOME `x`", {"a;b", "$HOME", "`x`"}},
        TSplitCase{"OpenQuoteEndsWithTheText", "-t \"open end", {"-t", "open end"}},
        TSplitCase{"Placeholders",
                   "-t \"[DestLongFilePath]\" [AppLongDir]",
                   {"-t", "[DestLongFilePath]", "[AppLongDir]"}}),
    CaseName());

TEST(QuoteParameterTest, EveryArgumentComesBackUnchanged) {
    const Words arguments = {"plain",     "",          "two words", "say \"hi\"", "\"",
                             "tab\there", "C:\\Emu\\", "a;b",       "%f",         "[DestLongFile]"};
    for (const std::string& argument : arguments) {
        EXPECT_EQ(SplitParameters(QuoteParameter(argument)), Words{argument}) << argument;
    }
    EXPECT_EQ(SplitParameters(JoinParameters(arguments)), arguments);
    EXPECT_EQ(QuoteParameter("plain"), "plain");
    EXPECT_EQ(QuoteParameter("two words"), "\"two words\"");
}

// ---- Starting processes ------------------------------------------------------------

class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tree.IsValid());
        m_output = m_tree.Root() + "/arguments.txt";
        m_emulator = m_tree.AddFakeEmulator("emu dir/fake emulator", m_output);
        ASSERT_FALSE(m_emulator.isEmpty());
        ASSERT_TRUE(QDir().mkpath(m_tree.Root() + "/start here"));
    }

    QStringList ReceivedArguments() {
        EXPECT_TRUE(WaitForFile(m_output)) << "the fake emulator did not run";
        return ReadLines(m_output);
    }
    QString StartFolder() { return ReadLines(m_output + ".pwd").value(0); }

    TXdgTestTree m_tree;
    QString m_output;
    QString m_emulator;
};

TEST_F(StartTest, StartApplicationSplitsTheParametersWithoutAShell) {
    std::string error;
    ASSERT_TRUE(StartApplication(m_emulator.toStdString(),
                                 "-tape \"my \"\"best\"\" game; rm -rf $HOME.tzx\" *  `id`",
                                 (m_tree.Root() + "/start here").toStdString(), error))
        << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ReceivedArguments(),
              QStringList({"-tape", "my \"best\" game; rm -rf $HOME.tzx", "*", "`id`"}));
    EXPECT_EQ(StartFolder(), m_tree.Root() + "/start here");
}

TEST_F(StartTest, StartCommandPassesEachArgumentAsItIs) {
    ProcessCommand command;
    command.program = m_emulator.toStdString();
    command.arguments = {"", "two words", "it's \"quoted\"; $x & y", "%f [DestLongFile]"};
    command.directory = m_tree.Root().toStdString();
    std::string error;
    ASSERT_TRUE(StartCommand(command, error)) << error;
    EXPECT_EQ(ReceivedArguments(),
              QStringList({"", "two words", "it's \"quoted\"; $x & y", "%f [DestLongFile]"}));
    EXPECT_EQ(StartFolder(), m_tree.Root());
}

TEST_F(StartTest, FailuresGiveFalseAndAReason) {
    struct TCase {
        const char* name;
        ProcessCommand command;
    };
    const std::string emulator = m_emulator.toStdString();
    const std::string root = m_tree.Root().toStdString();
    const TCase cases[] = {
        {"no program", {"", {"x"}, root}},
        {"missing program", {root + "/no such emulator", {}, root}},
        {"not executable", {root + "/arguments.pwd", {}, root}},
        {"missing start folder", {emulator, {"x"}, root + "/no such folder"}},
    };
    ASSERT_TRUE(m_tree.Write("arguments.pwd", "not a program"));
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_FALSE(StartCommand(c.command, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(m_output)) << "nothing was started";
}

TEST(CommandTextTest, QuotesWhereNeeded) {
    EXPECT_EQ(CommandText({"/opt/my emu/fuse", {"--tape", "a b.tzx", "say \"x\""}, ""}),
              "\"/opt/my emu/fuse\" --tape \"a b.tzx\" \"say \"\"x\"\"\"");
    EXPECT_EQ(CommandText({"/usr/bin/fuse", {}, ""}), "/usr/bin/fuse");
}

} // namespace
