// The options and operands of one command's arguments.

#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The last field shown is the default: without --table the value reads "games". An explicit
// "--table=" still gives an empty string, so the default stands in for an absent option and not
// for an empty value.
constexpr cli::Option kTable{"table", "", "T", "games"};
// The closing true lets the option repeat with every value kept in order, so two --map arguments
// give {"A=B", "C=D"}. kTable lacks it, and there the last value wins: a, then b, reads as b.
constexpr cli::Option kMap{"map", "", "COLUMN=DESTINATION", {}, true};
// An empty value name marks a plain switch, which is why "--all=yes" is refused.
constexpr cli::Option kAll{"all", ""};
constexpr cli::Option kOptions[] = {kTable, kMap, kAll};

struct Parsed {
    bool ok = false;
    bool help = false;
    bool all = false;
    std::string table;
    Strings maps;
    Strings operands;
};

// Copies the results out whether or not parsing succeeded, so callers check ok before they trust
// the rest. parse() has to run before the getters.
Parsed parse(const Strings& arguments) {
    cli::CommandLine line("search", arguments, kOptions);
    Parsed parsed;
    parsed.ok = line.parse();
    parsed.help = line.helpAsked();
    parsed.all = line.isSet(kAll);
    parsed.table = line.value(kTable);
    parsed.maps = line.values(kMap);
    parsed.operands = line.operands();
    return parsed;
}

} // namespace

TEST(CommandLine, ReadsOptionsValuesAndOperands) {
    struct Case {
        Strings arguments;
        bool all;
        std::string table;
        Strings maps;
        Strings operands;
    };
    // The value starts after the first '=', so "-table=x=y" gives "x=y". An option that needs a
    // value takes the next argument whatever it looks like, even "--all". The first "--" is
    // dropped and ends the options, while a lone "-" is an operand.
    const Case cases[] = {
        {{"a.ldb", "Year=1984"}, false, "games", {}, {"a.ldb", "Year=1984"}},
        {{"--all", "a.ldb"}, true, "games", {}, {"a.ldb"}},
        {{"-all", "a.ldb"}, true, "games", {}, {"a.ldb"}},
        {{"a.ldb", "--table", "directories"}, false, "directories", {}, {"a.ldb"}},
        {{"--table=directories", "a.ldb"}, false, "directories", {}, {"a.ldb"}},
        {{"-table=x=y"}, false, "x=y", {}, {}},
        {{"--table="}, false, "", {}, {}},
        {{"--table", "--all"}, false, "--all", {}, {}},
        {{"--table", "a", "--table", "b"}, false, "b", {}, {}},
        {{"--map", "A=B", "--map=C=D"}, false, "games", {"A=B", "C=D"}, {}},
        {{"-", "--", "--all", "-x"}, false, "games", {}, {"-", "--all", "-x"}},
        {{"\xff\xfe.ldb", "Name=caf\xe9"}, false, "games", {}, {"\xff\xfe.ldb", "Name=caf\xe9"}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.arguments);
        const std::string name = c.arguments.empty() ? "" : c.arguments.front();
        EXPECT_TRUE(parsed.ok) << name;
        EXPECT_EQ(parsed.all, c.all) << name;
        EXPECT_EQ(parsed.table, c.table) << name;
        EXPECT_EQ(parsed.maps, c.maps) << name;
        EXPECT_EQ(parsed.operands, c.operands) << name;
    }
}

// "--help" and "-h" ask for help only where they could be options.
TEST(CommandLine, AsksForHelpOnlyBeforeTheEndOfOptions) {
    struct Case {
        Strings arguments;
        bool help;
        Strings operands;
    };
    // In the last row --help is the value of --table, so it asks for nothing. Rows must not be
    // empty, because the messages below call back().
    const Case cases[] = {
        {{"--help"}, true, {}},
        {{"a.ldb", "-h"}, true, {"a.ldb"}},
        {{"--", "-h"}, false, {"-h"}},
        {{"--", "--help", "a.ldb"}, false, {"--help", "a.ldb"}},
        {{"--table", "--help"}, false, {}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_TRUE(parsed.ok) << c.arguments.back();
        EXPECT_EQ(parsed.help, c.help) << c.arguments.back();
        EXPECT_EQ(parsed.operands, c.operands) << c.arguments.back();
    }
}

TEST(CommandLine, RefusesUnknownOptionsAndMissingOrUnexpectedValues) {
    struct Case {
        Strings arguments;
        std::string message;
    };
    // An unknown option is reported ahead of a misused known one, even when it comes later, as in
    // "--all=yes --nope". Messages repeat the option as typed, with one dash or two.
    const Case cases[] = {
        {{"--colour", "a.ldb"}, "search: unknown option --colour"},
        {{"-x", "--all"}, "search: unknown option -x"},
        {{"--all=yes", "--nope"}, "search: unknown option --nope"},
        {{"a.ldb", "--table"}, "search: missing value after '--table'"},
        {{"-table"}, "search: missing value after '-table'"},
        {{"--all=yes"}, "search: unexpected value after '--all'"},
    };
    for (const Case& c : cases) {
        cli::CommandLine line("search", c.arguments, kOptions);
        // Asserted before the capture starts, because leaving the test between the two capture
        // calls would keep standard error redirected for later tests.
        ASSERT_FALSE(line.parse()) << c.message;
        testing::internal::CaptureStderr();
        EXPECT_EQ(line.parseError(), cli::kBadUsage);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}
