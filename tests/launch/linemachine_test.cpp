// The machine a game needs, passed to Fuse: a recording stand-in named like
// Fuse (first in PATH, no desktop association) writes the arguments it was
// started with, for games lines whose snapshot, TZX hardware block, name tag
// or "Model" cell names a machine, and for lines where nothing does.
#include "archivetools.h"
#include "casename.h"
#include "clirun.h"
#include "xdgtesttree.h"

#include "catalogue/linemachine.h"
#include "launch/executing.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string>

namespace {

QByteArray tapBlock(char flag, const QByteArray& payload) {
    QByteArray block;
    const int length = int(payload.size()) + 2;
    block.append(char(length & 0xff)).append(char(length >> 8)).append(flag).append(payload);
    char check = flag;
    for (const char c : payload)
        check ^= c;
    return block.append(check);
}

// A 128K SNA: 27 header bytes, banks 5, 2 and 0, PC, port, TR-DOS flag, the other five banks.
QByteArray sna128() {
    QByteArray sna(27 + 3 * 16384, '\0');
    sna.append("\x00\x80\x00\x00", 4);
    sna.append(QByteArray(5 * 16384, '\0'));
    return sna;
}

QByteArray z80Of128K() {
    // Version 3 header: PC 0 in the first part, the extra length 54, hardware mode 4 (128K).
    QByteArray z80(30, '\0');
    QByteArray extra(2 + 54, '\0');
    extra[0] = 54;
    extra[2] = 0x00;
    extra[3] = char(0x80); // PC
    extra[4] = 4;          // 128K
    z80.append(extra);
    for (int bank = 0; bank < 8; ++bank) {
        // Each bank stored uncompressed: length 0xFFFF, then its page number (bank + 3).
        z80.append(char(0xff)).append(char(0xff)).append(char(bank + 3));
        z80.append(QByteArray(16384, '\0'));
    }
    return z80;
}

QByteArray tzxWithHardware(char computer) {
    QByteArray tzx("ZXTape!\x1a\x01\x14", 10);
    // Hardware information: one entry, computers (type 0), this machine, "uses its hardware".
    tzx.append('\x33').append('\x01').append('\x00').append(computer).append('\x01');
    tzx.append('\x10').append("\xe8\x03", 2).append(tapBlock('\xff', QByteArray(10, 'x')).mid(0));
    return tzx;
}

struct MachineCase {
    const char* name;
    const char* file;
    QByteArray (*contents)();
    const char* model;
    QStringList expected; // the arguments before the file
};

QByteArray plainTape() {
    return tapBlock('\xff', QByteArray(20, 'x'));
}
QByteArray plus3Tape() {
    return tzxWithHardware('\x05');
}

class LineMachineTest : public ::testing::TestWithParam<MachineCase> {};

TEST_P(LineMachineTest, FuseIsStartedAsTheMachineTheGameNeeds) {
    const MachineCase& c = GetParam();
    xdgtest::XdgTestTree tree;
    ASSERT_TRUE(tree.isValid());
    const QString output = tree.root() + "/arguments.txt";
    ASSERT_FALSE(tree.addFakeEmulator("bin/fuse-gtk", output).isEmpty());
    const QString games = tree.root() + "/games";
    writeFile(games + "/" + c.file, c.contents());
    const QString catalogue = tree.root() + "/games.ldb";
    ASSERT_EQ(runCli({"new", catalogue}).status, 0);
    QStringList add = {"add", catalogue, "Directory=" + games, QString("File name=") + c.file};
    if (*c.model)
        add << QString("Model=") + c.model;
    const CliRun added = runCli(add);
    ASSERT_EQ(added.status, 0) << added.err;
    const CliRun run = runCli({"run", catalogue, QString::fromStdString(added.out).trimmed()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(xdgtest::waitForFile(output));
    const QStringList arguments = xdgtest::readLines(output);
    EXPECT_EQ(arguments, QStringList(c.expected) << games + "/" + c.file);
    // shelvio-cli prints the command it started.
    EXPECT_EQ(run.out.find("--machine") != std::string::npos, !c.expected.isEmpty()) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineMachineTest,
    ::testing::Values(
        MachineCase{"Snapshot128K", "Game.z80", z80Of128K, "", {"--machine", "128"}},
        MachineCase{"SnaIsAPentagons", "Game.sna", sna128, "", {"--machine", "pentagon"}},
        MachineCase{"HardwareBlock", "Game.tzx", plus3Tape, "", {"--machine", "plus2a"}},
        MachineCase{"NameTag", "Game (128K).tap", plainTape, "", {"--machine", "128"}},
        MachineCase{"ModelCell", "Game.tap", plainTape, "ZX Spectrum +3", {"--machine", "plus3"}},
        // The line's own "Model" says otherwise than the file's name.
        MachineCase{"ModelBeforeTag", "Game (128K).tap", plainTape, "48K", {"--machine", "48"}},
        MachineCase{"NothingSays", "Game.tap", plainTape, "", {}}),
    CaseName());

TEST(MachineArgument, OnlyForFuseAndOnlyWhenNotChosenAlready) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        bool added;
    };
    const Case cases[] = {{"/usr/bin/fuse-gtk", {"game.tap"}, true},
                          {"/usr/bin/fuse-sdl", {"game.tap"}, true},
                          {"fuse", {"game.tap"}, true},
                          {"/usr/bin/fbzx", {"game.tap"}, false},
                          {"/usr/bin/fusebox", {"game.tap"}, false},
                          {"/usr/bin/fuse-gtk", {"--machine", "plus3", "game.tap"}, false},
                          {"/usr/bin/fuse-gtk", {"--machine=plus3", "game.tap"}, false},
                          {"/usr/bin/fuse-gtk", {"-m", "plus3", "game.tap"}, false}};
    for (const Case& c : cases) {
        ProcessCommand command{c.program, c.arguments, {}};
        EXPECT_EQ(addMachineArgument(command, "128"), c.added) << c.program;
        if (c.added) {
            std::vector<std::string> expected = {"--machine", "128"};
            expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
            EXPECT_EQ(command.arguments, expected);
        } else {
            EXPECT_EQ(command.arguments, c.arguments);
        }
    }
    ProcessCommand command{"/usr/bin/fuse-gtk", {"game.tap"}, {}};
    EXPECT_FALSE(addMachineArgument(command, ""));
}

} // namespace
