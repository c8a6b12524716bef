// shelvio-cli blocks and render-screen on tapes, snapshots, disks and archive
// members, and shelvio-thumbnailer, each run as a whole process.

#include "archivetools.h"
#include "clirun.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>

namespace {

// The folder's path is fixed when the tests are built. Where it does not exist, the tests that
// need it skip themselves.
const QString kFiles = QStringLiteral(SHELVIO_REALDATA "/files");

QString realFile(const char* relative) {
    return kFiles + "/" + relative;
}

TEST(BlocksCommand, ListsATapeAsTzxlistCountsIt) {
    if (!QFileInfo(kFiles).isDir())
        GTEST_SKIP() << "no real files";
    const CliRun run = runCli({"blocks", realFile("tzx/crashcars.tzx"), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["kind"].toString(), "tape");
    EXPECT_EQ(json["format"].toString(), "TZX");
    const QJsonArray blocks = json["blocks"].toArray();
    // Asserted, not merely expected, because the lines below index into the array.
    ASSERT_EQ(blocks.size(), 9);
    EXPECT_EQ(blocks[0].toObject()["id"].toInt(), 0x30);
    EXPECT_EQ(blocks[1].toObject()["title"].toString(), "Program: \"CRASH\"");
    EXPECT_EQ(blocks[1].toObject()["length"].toInt(), 19);
    // The two blocks must share a group; which number the group has does not matter.
    EXPECT_EQ(blocks[2].toObject()["group"].toInt(), blocks[1].toObject()["group"].toInt());
    // screenBlock is an index into the blocks array, counted from 0, so block 4 must carry the
    // screen flag as well.
    EXPECT_EQ(json["screenBlock"].toInt(), 4);
    EXPECT_TRUE(blocks[4].toObject()["screen"].toBool());

    // Without --json the same command prints readable text, here for a snapshot.
    const CliRun text = runCli({"blocks", realFile("szx/tape_128.szx")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("SZX snapshot, 9 blocks"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("machine 128"), std::string::npos) << text.out;
}

TEST(BlocksCommand, ReadsAnArchiveMemberAndReportsDamage) {
    if (!QFileInfo(kFiles).isDir())
        GTEST_SKIP() << "no real files";
    const CliRun member = runCli(
        {"blocks", realFile("archives/mojon-twins--jet-paco.7z"), "--member", "dev/jetpaco.tap"});
    ASSERT_EQ(member.status, 0) << member.err;
    EXPECT_NE(member.out.find("TAP tape"), std::string::npos) << member.out;

    QTemporaryDir dir;
    QByteArray tape = readFile(realFile("tap/examples_dogmole_dev_dogmole.tap"));
    // Dropping the last 1000 bytes breaks the tape after its fifth block. The five blocks before
    // the break must still be listed on standard output, while the error and status 1 report the
    // damage.
    tape.chop(1000);
    const QString cut = dir.filePath("cut.tap");
    writeFile(cut, tape);
    const CliRun damaged = runCli({"blocks", cut});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("5 blocks"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.err.find("damaged after block 5"), std::string::npos) << damaged.err;

    const CliRun nothing = runCli({"blocks", realFile("format-edge-cases/invalid.tzx")});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("unknown block type"), std::string::npos) << nothing.err;
}

TEST(RenderScreen, TakesTheLoadingScreenOfATapeASnapshotAndAMember) {
    if (!QFileInfo(kFiles).isDir())
        GTEST_SKIP() << "no real files";
    QTemporaryDir dir;
    const QString fromTape = dir.filePath("tape.png");
    const QString fromScreen = dir.filePath("screen.png");
    const QString fromMember = dir.filePath("member.png");
    ASSERT_EQ(
        runCli({"render-screen", realFile("tap/examples_old_Monono_dev_monono.tap"), fromTape})
            .status,
        0);
    ASSERT_EQ(runCli({"render-screen", realFile("scr/Monono_loading.scr"), fromScreen}).status, 0);
    // The decoded pictures are compared, not the bytes of the PNG files. The screen found inside
    // the tape must equal the same screen rendered from its own file.
    EXPECT_EQ(QImage(fromTape), QImage(fromScreen));
    const CliRun member = runCli({"render-screen", realFile("archives/mojon-twins--jet-paco.7z"),
                                  "--member", "dev/jetpaco.tap", fromMember});
    ASSERT_EQ(member.status, 0) << member.err;
    // A Spectrum screen without its border is 256 by 192 pixels.
    EXPECT_EQ(QImage(fromMember).size(), QSize(256, 192));
    // Writes over the picture made just before, so an output that exists already must be accepted.
    EXPECT_EQ(runCli({"render-screen", realFile("szx/tape_48.szx"), fromMember}).status, 0);

    const CliRun none = runCli({"render-screen", realFile("tap/jones2.tap"), fromMember});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("this tape holds no screen"), std::string::npos) << none.err;
}

TEST(Thumbnailer, TurnsATapeIntoAPngOfItsLoadingScreen) {
    if (!QFileInfo(kFiles).isDir())
        GTEST_SKIP() << "no real files";
    // The thumbnailer is looked for in the folder that holds shelvio-cli.
    const QString program =
        QFileInfo(QStringLiteral(SHELVIO_CLI)).dir().filePath("shelvio-thumbnailer");
    QTemporaryDir dir;
    const QString png = dir.filePath("thumb.png");
    QByteArray output;
    const QString tape = realFile("tap/examples_old_Jet_Paco_mojon-twins--jetpaco-20130617a.tap");
    // As file managers call it: a size, a file:// URI and the output.
    ASSERT_EQ(runTool(dir.path(), program, {"-s", "128", QUrl::fromLocalFile(tape).toString(), png},
                      &output),
              0)
        << output.toStdString();
    const QImage thumbnail(png);
    // The size limits the longer side and the proportions stay: 256 by 192 halved gives 128 by 96.
    EXPECT_EQ(thumbnail.size(), QSize(128, 96));
    const QString full = dir.filePath("full.png");
    // At size 256 nothing is scaled, so the result can be compared pixel by pixel with the
    // rendered screen. The tape is given as a plain path this time, not as a URI.
    ASSERT_EQ(runTool(dir.path(), program, {"-s", "256", tape, full}), 0);
    const QString screen = dir.filePath("screen.png");
    ASSERT_EQ(runCli({"render-screen", realFile("scr/Jet_Paco_loading.scr"), screen}).status, 0);
    // Both are brought to one pixel format first, because a difference in format alone could make
    // equal pictures compare as unequal.
    EXPECT_EQ(QImage(full).convertToFormat(QImage::Format_RGB32),
              QImage(screen).convertToFormat(QImage::Format_RGB32));

    // A tape without a screen is a failure with status 1; a size that is no number is wrong usage
    // with status 2.
    EXPECT_EQ(runTool(dir.path(), program, {"-s", "128", realFile("tap/jones2.tap"), png}), 1);
    EXPECT_EQ(runTool(dir.path(), program, {"-s", "x", tape, png}), 2);
}

} // namespace
