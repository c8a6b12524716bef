// The file argument and "/NAME=VALUE" parameters of the command line.
#include "engine/programarguments.h"

#include "engine/fieldlist.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace std::string_literals;

namespace {

// Stores an argument list with setProgramArguments and queries it with GetParameter, where an
// empty name asks for the file argument and other names are matched without regard to case. The
// list is shared by the whole process, so each row replaces it before asking.
TEST(CommandLineParameterTest, ReadsFileArgumentAndNamedParameters) {
    struct Case {
        std::vector<std::string> arguments;
        std::string name;
        bool found;
        std::string value;
    };
    // Asking for the file succeeds even when there is none and then gives an empty value. "/A=B=C"
    // is skipped because of its second "=", so the later "/A=D" answers. Of two equal names the
    // first wins.
    const Case cases[] = {
        {{"games.ldb", "/SIZE=2"}, "", true, "games.ldb"},
        {{"games.ldb", "/SIZE=2"}, "size", true, "2"},
        {{"games.ldb", "/SIZE=2"}, "SIZE", true, "2"},
        {{"games.ldb", "/SIZE=2"}, "COLOR", false, ""},
        {{"games.ldb", "/A=B=C"}, "A", false, ""},
        {{"games.ldb", "/A=B=C", "/A=D"}, "A", true, "D"},
        {{"games.ldb", "/SIZE=1", "/size=2"}, "Size", true, "1"},
        {{"games.ldb", "/ SIZE = 7 "}, "SIZE", true, "7"},
        {{"games.ldb", "/SIZE="}, "SIZE", true, ""},
        {{"/home/user/My Games/list.ldb", "/SIZE=2"}, "", true, "/home/user/My Games/list.ldb"},
        {{"/home/user/My Games/list.ldb", "/SIZE=2"}, "SIZE", true, "2"},
        {{"a.ldb", "/DIR=/home/user/tapes", "/SIZE=3"}, "DIR", true, "/home/user/tapes"},
        {{"a.ldb", "/DIR=/home/user/tapes", "/SIZE=3"}, "SIZE", true, "3"},
        {{"/tmp/a=b/list.ldb"}, "", true, "/tmp/a=b/list.ldb"},
        {{"/SIZE=2"}, "", true, ""},
        {{"\"quoted name.ldb\"", "/X=1"}, "", true, "quoted name.ldb"},
        {{"\" spaced \""}, "", true, "spaced"},
        {{"\""}, "", true, ""},
        {{"  list.ldb  "}, "", true, "list.ldb"},
        {{}, "", true, ""},
        {{}, "SIZE", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinStringsChar(c.arguments, ' ') + " / " + c.name);
        setProgramArguments(c.arguments);
        // Shows that a failed lookup empties the value.
        std::string value = "left over";
        EXPECT_EQ(GetParameter(c.name, value), c.found);
        EXPECT_EQ(value, c.value);
    }
    // Leaves no arguments behind for later tests.
    setProgramArguments({});
}

} // namespace
