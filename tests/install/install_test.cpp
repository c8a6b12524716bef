// `cmake --install` of this build into a temporary DESTDIR: the installed tree,
// the desktop entry as desktop-file-validate sees it, the MIME types as
// update-mime-database and QMimeDatabase see them, and a catalogue known by its
// contents when it does not carry its .ldb name.
#include "clirun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// What a child process left behind. The status stays -1 unless the program started, ended in time
// and exited normally, so a check against 0 or 1 also fails for a program that is missing, hangs
// or crashes.
struct ProgramRun {
    int status = -1;
    QByteArray output;
};

ProgramRun
runProgram(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Error output joins standard output, so the checks on the output also see what a tool prints
    // as an error, and a failed assertion can show it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun run;
    // The limit is 120000 ms, two minutes. Past it the child is killed and waited for, and the
    // untouched run goes back with status -1 and no output.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAll();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

bool have(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Installs the build under /usr inside a temporary DESTDIR, once per test program.
class InstallTest : public ::testing::Test {
protected:
    // Runs once before the first test. The result is kept and not judged here; SetUp() does that,
    // so a failed install is reported by each test that depends on it.
    static void SetUpTestSuite() {
        destdir = new QTemporaryDir();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the absolute prefix: with /usr the programs land in
        // usr/bin below the temporary folder, and the machine's own /usr is not written to.
        environment.insert("DESTDIR", destdir->path());
        install = new ProgramRun(runProgram(
            QStringLiteral(SHELVIO_CMAKE),
            {"--install", QStringLiteral(SHELVIO_BUILD_DIR), "--prefix", "/usr"}, environment));
    }
    static void TearDownTestSuite() {
        delete install;
        delete destdir;
    }
    // A failed ASSERT here keeps the test body from running, so the bodies may rely on a finished
    // install.
    void SetUp() override { ASSERT_EQ(install->status, 0) << install->output.toStdString(); }

    static QString installed(const QString& path) { return destdir->path() + "/usr/" + path; }

    // Shared by the tests, which also put their own files beside usr: thumb.png, mime-check, files
    // and home-share. A new test needs a name of its own there, as nothing is cleaned up between
    // tests.
    static QTemporaryDir* destdir;
    static ProgramRun* install;
};

QTemporaryDir* InstallTest::destdir = nullptr;
ProgramRun* InstallTest::install = nullptr;

} // namespace

TEST_F(InstallTest, EverythingLandsUnderThePrefix) {
    QStringList expected = {
        "bin/shelvio-cli",
        "bin/shelvio-thumbnailer",
        "share/thumbnailers/shelvio.thumbnailer",
        "share/doc/shelvio/copyright",
        "share/doc/shelvio/LICENSE",
        "share/applications/shelvio.desktop",
        "share/icons/hicolor/scalable/apps/shelvio.svg",
        "share/mime/packages/shelvio-catalogue.xml",
        "share/mime/packages/shelvio-spectrum.xml",
        "share/shelvio/help/index.html",
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QString("share/icons/hicolor/%1x%1/apps/shelvio.png").arg(size);
#ifdef SHELVIO_INSTALLS_GUI
    expected << "bin/shelvio";
#endif
#ifdef SHELVIO_INSTALLS_MAN
    expected << "share/man/man1/shelvio-cli.1.gz";
#endif
    // EXPECT goes on after a miss, so one run names the complete set of missing files. isFile()
    // also rejects a folder of that name.
    for (const QString& path : expected)
        EXPECT_TRUE(QFileInfo(installed(path)).isFile()) << path.toStdString();
    EXPECT_TRUE(QFileInfo(installed("bin/shelvio-cli")).isExecutable());
    // A staged install leaves the caches to the package manager.
    EXPECT_FALSE(QFile::exists(installed("share/mime/mime.cache")));
    EXPECT_FALSE(QFile::exists(installed("share/applications/mimeinfo.cache")));

    // The installed program runs.
    const ProgramRun help = runProgram(installed("bin/shelvio-cli"), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.contains("list-archive")) << help.output.toStdString();
    // ... and finds its commands module in the library folder: the module's
    // own message, not one about loading it.
    const ProgramRun list = runProgram(installed("bin/shelvio-cli"),
                                       {"list-archive", destdir->path() + "/missing.zip"});
    EXPECT_EQ(list.status, 1);
    EXPECT_TRUE(list.output.contains("missing.zip")) << list.output.toStdString();
    EXPECT_FALSE(list.output.contains("module")) << list.output.toStdString();
}

// The installed thumbnailer, as its entry tells file managers to start it,
// turns a real tape into a PNG of its loading screen.
TEST_F(InstallTest, TheThumbnailerEntryMakesAPictureOfATape) {
    const QString tape =
        QStringLiteral(SHELVIO_REALDATA "/files/tap/examples_dogmole_dev_dogmole.tap");
    if (!QFileInfo(tape).isFile())
        GTEST_SKIP() << "no real files";
    QFile entry(installed("share/thumbnailers/shelvio.thumbnailer"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains("application/x-spectrum-tap;")) << text.toStdString();
    EXPECT_TRUE(text.contains("application/x-spectrum-scr;")) << text.toStdString();
    // The line break before Exec= keeps a TryExec= line from matching; the second section() cuts
    // at the end of the line. From "A\nExec=x %u\nB" this leaves "x %u".
    const QString exec = text.section("\nExec=", 1).section('\n', 0, 0);
    // The line is split before the codes are filled in, so a blank in the tape's or the picture's
    // path cannot break an argument in two.
    QStringList words = exec.split(' ');
    ASSERT_EQ(words.value(0), "shelvio-thumbnailer");
    const QString png = destdir->path() + "/thumb.png";
    words.replaceInStrings("%s", "256")
        .replaceInStrings("%u", QUrl::fromLocalFile(tape).toString())
        .replaceInStrings("%o", png);
    // takeFirst() removes the program's name from the list. The list is passed by reference, so
    // the name is gone from the arguments whichever of the two is evaluated first.
    const ProgramRun run = runProgram(installed("bin/" + words.takeFirst()), words);
    ASSERT_EQ(run.status, 0) << run.output.toStdString();
    // A QImage that cannot be loaded has size 0 x 0, so this also fails when no picture was
    // written. 256 by 192 is the size of the Spectrum's screen.
    EXPECT_EQ(QImage(png).size(), QSize(256, 192));
    QFile licence(installed("share/doc/shelvio/copyright"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("License: GPL-3.0-or-later"));
}

TEST_F(InstallTest, TheIconsArePicturesOfTheirSize) {
    for (const int size : {16, 32, 48, 256}) {
        QFile file(installed(QString("share/icons/hicolor/%1x%1/apps/shelvio.png").arg(size)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
        // then the width at 16 and the height at 20.
        const QByteArray head = file.read(24);
        ASSERT_EQ(head.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        // The IHDR chunk: width and height, big-endian.
        auto number = [&head](int at) {
            // char may be signed, and a byte from 0x80 up would then spread its sign over the
            // higher bits; hence the casts. For a 256 pixel icon the bytes are 0, 0, 1, 0, which
            // give 1 << 8 = 256.
            return (static_cast<unsigned char>(head[at]) << 24) |
                   (static_cast<unsigned char>(head[at + 1]) << 16) |
                   (static_cast<unsigned char>(head[at + 2]) << 8) |
                   static_cast<unsigned char>(head[at + 3]);
        };
        EXPECT_EQ(number(16), size);
        EXPECT_EQ(number(20), size);
    }
}

TEST_F(InstallTest, TheDesktopEntryIsValidAndOpensCatalogues) {
    const QString entry = installed("share/applications/shelvio.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("\nExec=shelvio %f\n"));
    EXPECT_TRUE(text.contains("\nIcon=shelvio\n"));
    EXPECT_TRUE(text.contains("MimeType=application/x-shelvio-catalogue;"));
    if (!have("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const ProgramRun validate = runProgram("desktop-file-validate", {entry});
    EXPECT_EQ(validate.status, 0) << validate.output.toStdString();
    // The validator can print hints or warnings and still exit with 0, so silence is required as
    // well.
    EXPECT_TRUE(validate.output.trimmed().isEmpty()) << validate.output.toStdString();
}

// The MIME XML is accepted by update-mime-database, and with the database it
// builds a catalogue is known by name and, renamed, by its signature.
TEST_F(InstallTest, CataloguesAreKnownByNameAndByContents) {
    if (!have("update-mime-database"))
        GTEST_SKIP() << "update-mime-database is not installed";
    // A share folder of its own, because update-mime-database writes its cache beside the
    // packages, and the installed tree has to stay without a mime.cache.
    const QString share = destdir->path() + "/mime-check/share";
    ASSERT_TRUE(QDir().mkpath(share + "/mime/packages"));
    for (const char* name : {"shelvio-catalogue.xml", "shelvio-spectrum.xml"})
        ASSERT_TRUE(QFile::copy(installed(QString("share/mime/packages/") + name),
                                share + "/mime/packages/" + name));
    // The system's own types too, so that the catalogue type must win against them.
    for (const QString& system : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                           "mime/packages/freedesktop.org.xml"))
        QFile::copy(system, share + "/mime/packages/freedesktop.org.xml");
    // QFile::copy does not overwrite, so of several system files the first one located is used.
    // Without one the check goes on with the two installed packages.
    const ProgramRun update = runProgram("update-mime-database", {"-V", share + "/mime"});
    ASSERT_EQ(update.status, 0) << update.output.toStdString();
    EXPECT_FALSE(update.output.contains("Error")) << update.output.toStdString();
    EXPECT_FALSE(update.output.contains("arning")) << update.output.toStdString();
    ASSERT_TRUE(QFile::exists(share + "/mime/mime.cache"));

    // A real catalogue, written by the installed shelvio-cli, under three names.
    const QString folder = destdir->path() + "/files";
    ASSERT_TRUE(QDir().mkpath(folder));
    const ProgramRun made =
        runProgram(installed("bin/shelvio-cli"), {"new", folder + "/games.ldb"});
    ASSERT_EQ(made.status, 0) << made.output.toStdString();
    ASSERT_TRUE(QFile::copy(folder + "/games.ldb", folder + "/games.backup-2024"));
    ASSERT_TRUE(QFile::copy(folder + "/games.ldb", folder + "/catalogue"));
    QFile other(folder + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("Database file of another program\n");
    other.close();

    // QMimeDatabase reads the folders of XDG_DATA_DIRS when first used.
    const QString emptyHome = destdir->path() + "/home-share";
    QDir().mkpath(emptyHome);
    // Set before the first use of QMimeDatabase below. The empty home folder keeps the user's own
    // types out, and the variables stay set for the rest of the process.
    qputenv("XDG_DATA_HOME", emptyHome.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", share.toLocal8Bit());
    QMimeDatabase mime;
    struct Case {
        const char* file;
        QMimeDatabase::MatchMode mode;
        const char* type;
    };
    const Case cases[] = {
        {"games.ldb", QMimeDatabase::MatchExtension, "application/x-shelvio-catalogue"},
        {"games.ldb", QMimeDatabase::MatchDefault, "application/x-shelvio-catalogue"},
        {"games.backup-2024", QMimeDatabase::MatchContent, "application/x-shelvio-catalogue"},
        {"games.backup-2024", QMimeDatabase::MatchDefault, "application/x-shelvio-catalogue"},
        {"catalogue", QMimeDatabase::MatchDefault, "application/x-shelvio-catalogue"},
        {"notes.txt", QMimeDatabase::MatchDefault, "text/plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mime.mimeTypeForFile(folder + "/" + c.file, c.mode).name().toStdString(), c.type)
            << c.file << " " << c.mode;
    EXPECT_EQ(mime.mimeTypeForName("application/x-shelvio-catalogue").comment().toStdString(),
              "Shelvio catalogue");
}

// Into /usr/local itself (a private, empty /usr/local in a mount namespace of
// its own, so the machine's stays untouched) the install refreshes the MIME and
// desktop caches that a staged install leaves alone.
TEST_F(InstallTest, TheSystemPrefixGetsItsCachesRefreshed) {
    if (!have("unshare") || !have("update-mime-database") || !have("update-desktop-database"))
        GTEST_SKIP() << "unshare, update-mime-database and update-desktop-database are needed";
    // The exit status names the step that failed: 77 the mount, 1 the install, 2 the MIME cache, 3
    // the catalogue's type file, 4 its line in the desktop cache. arg() with two values fills both
    // at once, so a "%2" inside the first path is left alone.
    const QString script =
        QString("mount -t tmpfs tmpfs /usr/local || exit 77; "
                "'%1' --install '%2' --prefix /usr/local >/dev/null || exit 1; "
                "test -f /usr/local/share/mime/mime.cache || exit 2; "
                "test -f /usr/local/share/mime/application/x-shelvio-catalogue.xml || exit 3; "
                "grep -q '^application/x-shelvio-catalogue=shelvio.desktop;' "
                "/usr/local/share/applications/mimeinfo.cache || exit 4")
            .arg(QStringLiteral(SHELVIO_CMAKE), QStringLiteral(SHELVIO_BUILD_DIR));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited DESTDIR would turn this into a staged install, which leaves the caches alone
    // and puts nothing in /usr/local.
    environment.remove("DESTDIR");
    const ProgramRun run = runProgram("unshare", {"--mount", "sh", "-c", script}, environment);
    // unshare itself ends with 1 when it is refused, the same status as a failed install, so its
    // name in the message tells them apart.
    if (run.status == 77 || (run.status == 1 && run.output.contains("unshare")))
        GTEST_SKIP() << "no private mount namespace here: " << run.output.toStdString();
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
}
