// Sibling programs and their messages over real local sockets. Where a sibling is
// needed, a second copy of this test program stands in for it (SiblingFake below):
// it listens as the sibling and writes what it receives to a file, or sends one record
// and exits.
#include "archivetools.h"

#include "engine/saferegistry.h"
#include "launch/siblings.h"
#include "launch/siblingserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// The stand-in sibling's orders, passed in its environment.
constexpr char kFakeMode[] = "SHELVIO_FAKE_SIBLING"; // "listen" or "send"
constexpr char kFakeIndex[] = "SHELVIO_FAKE_INDEX";
constexpr char kFakeOutput[] = "SHELVIO_FAKE_OUTPUT"; // listen: what it received
constexpr char kFakeData[] = "SHELVIO_FAKE_DATA";     // send: the data word
constexpr char kFakeText[] = "SHELVIO_FAKE_TEXT";     // send: the text
// A stand-in that is never spoken to gives up after this long.
constexpr int kFakeLifetimeMs = 20000;

const QStringList kFakeArguments = {"--gtest_also_run_disabled_tests",
                                    "--gtest_filter=SiblingFake.DISABLED_Run"};

mode_t modeOf(const std::string& path) {
    // lstat does not follow a symbolic link, so a link is reported as a link. A path that does not
    // exist gives 0, which the tests use as "nothing is there".
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Runs the event loop until condition holds (checked every 10 ms) or ms have passed.
bool spinUntil(const std::function<bool()>& condition, int ms = 10000) {
    // The condition is tested before the deadline, so one that already holds succeeds without
    // waiting, and each expiry is preceded by a last look.
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Each turn has its own loop, which is also the timer's context object, so no timer can
        // fire into a loop that has gone.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Waits without an event loop (the test's own server is not involved).
bool pollUntil(const std::function<bool()>& condition, int ms = 10000) {
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Sleeping blocks this thread, so nothing that depends on its events makes progress. Use
        // this only when the other side is a separate process; a server in this process needs
        // spinUntil.
        QThread::msleep(50);
    }
    return true;
}

// Inside single quotes the shell takes everything literally except the single quote itself. That
// one is written by closing the quotes, adding an escaped quote and opening them again: it's
// becomes 'it'\''s'.
QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace("'", "'\\''");
    return "'" + quoted + "'";
}

// The received records the stand-in wrote, one "code TAB number TAB text" per line,
// after its "cwd TAB folder" line.
QList<QByteArray> outputLines(const QString& output) {
    // Every record ends in a newline, so splitting "a\nb\n" gives "a", "b" and an empty piece.
    // Dropping the last makes the size of the list the number of lines written.
    QList<QByteArray> lines = readFile(output).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

// Every test gets its own private runtime folder, so the sockets of one test (and of
// the user's real programs) are never seen by another.
class SiblingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid() && m_work.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(m_runtime.path()).constData(), 0700), 0);
        // qgetenv gives an empty value both for an unset variable and for an empty one, so whether
        // it was set is kept separately. TearDown needs it to put back exactly what was there.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // Cleared before the test as well as after it, so registrations left by an interrupted run
        // cannot decide which path a sibling has.
        removeRegistrations();
    }

    void TearDown() override {
        removeRegistrations();
        if (m_hadRuntime) {
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Deletes the settings file of each sibling in both scopes, the user's and the system's, so
    // the next lookup starts with no key at all rather than with an empty one.
    static void removeRegistrations() {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            for (int index = 0; index < kSiblingCount; ++index) {
                // The object serves only to learn the file's name. Nothing is set on it, so its
                // destructor has no changes to write back after the file is removed.
                QSettings settings(QSettings::NativeFormat, scope, "Quendra",
                                   QString::fromStdString(siblingKeyName(index)));
                QFile::remove(settings.fileName());
            }
        }
    }

    static void registerValue(TSafeRegistry::Root root, int index, const std::string& name,
                              const std::string& value) {
        TSafeRegistry registry(root);
        // A failed ASSERT leaves this helper only, not the test that called it. The failure is
        // recorded, but the caller goes on.
        ASSERT_TRUE(registry.openKey(SiblingKey(index), true));
        ASSERT_TRUE(registry.writeString(name, value));
        registry.closeKey();
    }

    QString workPath(const QString& name) const { return QDir(m_work.path()).filePath(name); }

    // A stand-in listening as sibling index, ready when this returns true.
    bool startFakeListener(QProcess& process, int index, const QString& output) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kFakeMode, "listen");
        environment.insert(kFakeIndex, QString::number(index));
        environment.insert(kFakeOutput, output);
        process.setProcessEnvironment(environment);
        // The test framework's own output from the second copy would mix with this run's report,
        // so it is dropped. What the copy writes to standard error still comes through.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), kFakeArguments);
        if (!process.waitForStarted(10000)) {
            return false;
        }
        // The poll can end for a reason other than the sibling being found, so the sibling is
        // looked up once more and the result rests on that alone.
        return pollUntil([&] {
                   return FindSiblingWindow(index) || process.state() == QProcess::NotRunning;
               }) &&
               FindSiblingWindow(index);
    }

    // Has a stand-in send one record to sibling index (served by this process) and
    // returns its exit code: 0 when the record was acknowledged, -1 when it hung.
    int sendFromFake(int index, std::uint32_t data, const QString& text) {
        // The sender has to be another process because the server lives in this one: the server
        // can answer only while this thread runs its event loop. When this returns 0, the server
        // has already dealt with the record, so callers can check its state at once.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kFakeMode, "send");
        environment.insert(kFakeIndex, QString::number(index));
        environment.insert(kFakeData, QString::number(data));
        environment.insert(kFakeText, text);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), kFakeArguments);
        // This process answers while it waits, so the event loop must run.
        if (!spinUntil([&] { return process.state() == QProcess::NotRunning; }, kFakeLifetimeMs)) {
            process.kill();
            // Waits for the killed process to be gone, so that the QProcess is not destroyed while
            // its program still runs.
            process.waitForFinished();
            return -1;
        }
        // The exit code means something only after a normal exit, so a crash is reported as -1,
        // like a hang.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A script that starts the stand-in as sibling index; a shell is fine for the
    // script itself, since the program starts it without one.
    QString writeFakeScript(const QString& path, int index, const QString& output) {
        const QString script = "#!/bin/sh\n"
                               "export " +
                               QString(kFakeMode) +
                               "=listen\n"
                               "export " +
                               QString(kFakeIndex) + "=" + QString::number(index) +
                               "\n"
                               "export " +
                               QString(kFakeOutput) + "=" + shellQuoted(output) +
                               "\n"
                               "exec " +
                               shellQuoted(QCoreApplication::applicationFilePath()) + " " +
                               kFakeArguments.join(' ') + " >/dev/null\n";
        writeFile(path, script.toUtf8());
        // The execute bit is what makes the script startable; a file without it is refused, as
        // SiblingThatCannotBeStartedFails shows.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Holds nothing but the sockets. As a member of the fixture it outlives the servers a test
    // declares in its body, so they can still remove their sockets when they close.
    QTemporaryDir m_runtime;
    // Lists, scripts and outputs of the test go here, apart from the sockets.
    QTemporaryDir m_work;
    // Says whether m_oldRuntime is to be restored or the variable removed.
    bool m_hadRuntime = false;
    QByteArray m_oldRuntime;
};

} // namespace

// ---- The stand-in sibling --------------------------------------------------------------

TEST(SiblingFake, DISABLED_Run) {
    const QByteArray mode = qgetenv(kFakeMode);
    // Reached when someone runs the disabled tests by hand: without orders there is nothing to do,
    // and that is no failure.
    if (mode.isEmpty()) {
        GTEST_SKIP() << "runs only as a stand-in sibling, started by the sibling tests";
    }
    const int index = qEnvironmentVariableIntValue(kFakeIndex);
    if (mode == "send") {
        const CopyDataRecord record{static_cast<std::uint32_t>(qgetenv(kFakeData).toULong()),
                                    qgetenv(kFakeText).toStdString()};
        // The result reaches the parent through the exit code: a failed expectation makes this
        // copy of the test program exit with something other than 0, which sendFromFake passes on.
        EXPECT_TRUE(sendCopyData(index, record, false));
        return;
    }
    ASSERT_EQ(mode, "listen");
    QFile output(qEnvironmentVariable(kFakeOutput));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    // Written before listening starts, so by the time the sibling can be found the file already
    // exists and holds this line. It lets a test check the folder the program was started in.
    output.write("cwd\t" + QFile::encodeName(QDir::currentPath()) + "\n");
    output.flush();
    SiblingServer server(index);
    ASSERT_TRUE(server.listen()) << server.errorText();
    QEventLoop loop;
    // The loop can end by a record or by the lifetime timer; this flag tells the two apart.
    bool received = false;
    QObject::connect(&server, &SiblingServer::messageReceived,
                     [&](int code, const QByteArray& text, int number) {
                         // Written before the record is acknowledged.
                         output.write(QByteArray::number(code) + "\t" + QByteArray::number(number) +
                                      "\t" + text + "\n");
                         // The sending test may read the file as soon as its record is
                         // acknowledged, while this process still runs, so the line must not stay
                         // in a buffer.
                         output.flush();
                         received = true;
                         QTimer::singleShot(0, &loop, &QEventLoop::quit);
                     });
    QTimer::singleShot(kFakeLifetimeMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(received);
}

// ---- The family ------------------------------------------------------------------------

TEST(SiblingTable, HoldsTheElevenProgramsWithTheirKeys) {
    struct Row {
        const char* caption;
        const char* registryName;
        const char* key;
    };
    // The key is not the registry name as it stands: blanks become underscores, as in
    // Scrivex_Second_Edition, and the hyphen of Quendra-Central is dropped. Captions end in four
    // blanks and may differ from the registry name.
    const Row rows[kSiblingCount] = {
        {"Orvanta    ", "Orvanta", "Software\\Quendra\\Orvanta"},
        {"Tessarok    ", "Tessarok", "Software\\Quendra\\Tessarok"},
        {"Glimmerd    ", "Glimmerd", "Software\\Quendra\\Glimmerd"},
        {"Chromadel    ", "Chromadel", "Software\\Quendra\\Chromadel"},
        {"Scrivex    ", "Scrivex Second Edition", "Software\\Quendra\\Scrivex_Second_Edition"},
        {"Shelvio    ", "Shelvio", "Software\\Quendra\\Shelvio"},
        {"Tallyra    ", "Tallyra", "Software\\Quendra\\Tallyra"},
        {"Opcodia    ", "Opcodia", "Software\\Quendra\\Opcodia"},
        {"Quendra Central    ", "Quendra-Central", "Software\\Quendra\\QuendraCentral"},
        {"Glyphora    ", "Glyphora", "Software\\Quendra\\Glyphora"},
        {"Inkvale    ", "Inkvale", "Software\\Quendra\\Inkvale"},
    };
    for (int index = 0; index < kSiblingCount; ++index) {
        SCOPED_TRACE(index);
        const SiblingProgram& program = kSiblingPrograms[static_cast<std::size_t>(index)];
        // The rest of the code passes siblings around as positions in this table, so the stored
        // index has to equal the position.
        EXPECT_EQ(program.index, index);
        EXPECT_STREQ(program.captionPrefix, rows[index].caption);
        EXPECT_STREQ(program.registryName, rows[index].registryName);
        EXPECT_EQ(SiblingKey(index), rows[index].key);
    }
    // One side is a std::string so that the texts are compared and not two pointers. These lines
    // tie the named constants to the right rows should the table be reordered.
    EXPECT_EQ(kSiblingPrograms[kSiblingShelvio].registryName, std::string("Shelvio"));
    EXPECT_EQ(kSiblingPrograms[kSiblingHub].registryName, std::string("Quendra-Central"));
    EXPECT_EQ(kSiblingPrograms[kSiblingBlockEditor].registryName, std::string("Tessarok"));
    EXPECT_EQ(kSiblingPrograms[kSiblingPreviewer].registryName, std::string("Glimmerd"));
    // One below the range, the first one past its end, and one far outside. Each function must
    // answer with its empty or false result, even when sending is allowed to start the program.
    for (const int outside : {-1, kSiblingCount, 1000}) {
        EXPECT_EQ(SiblingKey(outside), "");
        EXPECT_EQ(siblingSocketPath(outside), "");
        EXPECT_FALSE(FindSiblingWindow(outside));
        EXPECT_FALSE(SendToSibling(outside, "x", kSiblingLoad, true));
    }
}

TEST_F(SiblingTest, PathIsLookedUpForTheUserFirstThenTheSystem) {
    const std::string withBlanks = native(workPath("Program Files/Scrivex Second Edition/scrivex"));
    writeFile(QString::fromStdString(withBlanks), "#!/bin/sh\n");
    const std::string other = native(workPath("system/scrivex"));
    writeFile(QString::fromStdString(other), "#!/bin/sh\n");
    // This path is never created, so registering it names a program that is not there.
    const std::string missing = native(workPath("gone/scrivex"));
    const std::string folder = native(m_work.path());
    using Root = TSafeRegistry::Root;

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool found;
        // What SiblingPath must leave in its second argument. It is set on failure too: a
        // registered but missing file gives false together with that file's path, while a key
        // without a path gives false and an empty text.
        std::string path;
    };
    const Case cases[] = {
        {"user path with blanks", [&] { registerValue(Root::CurrentUser, 4, "Path", withBlanks); },
         true, withBlanks},
        {"system only", [&] { registerValue(Root::LocalMachine, 4, "Path", other); }, true, other},
        {"user wins over system",
         [&] {
             registerValue(Root::CurrentUser, 4, "Path", withBlanks);
             registerValue(Root::LocalMachine, 4, "Path", other);
         },
         true, withBlanks},
        {"user key decides even when its file is missing",
         [&] {
             // The system's entry is perfectly usable here, yet the lookup fails: once the user
             // has a key, the system's is not consulted.
             registerValue(Root::CurrentUser, 4, "Path", missing);
             registerValue(Root::LocalMachine, 4, "Path", other);
         },
         false, missing},
        {"user key without a path",
         [&] {
             // Any value creates the key. So it is the key's presence, and not that of its "Path"
             // value, that shuts out the system's entry.
             registerValue(Root::CurrentUser, 4, "Version", "2");
             registerValue(Root::LocalMachine, 4, "Path", other);
         },
         false, ""},
        {"a folder is no executable", [&] { registerValue(Root::CurrentUser, 4, "Path", folder); },
         false, folder},
        {"no key anywhere", [] {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would still see the keys of the one before, and "no key anywhere"
        // would find a path.
        removeRegistrations();
        c.arrange();
        // A value no case expects, so a lookup that fails without touching its argument is
        // noticed.
        std::string path = "left over";
        EXPECT_EQ(SiblingPath(4, path), c.found);
        EXPECT_EQ(path, c.path);
        // The other programs' keys are separate.
        EXPECT_FALSE(SiblingPath(3, path));
    }
}

// ---- Message records ---------------------------------------------------------------------

TEST(SiblingRecord, DecodesCodeTextAndNumber) {
    struct Case {
        // The upper 16 bits are the code and the lower 16 the number: 0x0005002A is code 5 with
        // number 0x2A, or 42. The number is reported for code 5 only, and it is unsigned, so
        // 0xFFFF gives 65535; -1 stands for "no number". The text is passed on for codes 0, 1 and
        // 3 when the lower half is zero, so 0x00030007 yields code 3 with an empty text.
        std::uint32_t data;
        const char* bytes;
        int code;
        const char* text;
        int number;
    };
    const Case cases[] = {
        {0x00000000, "/zx/games.zip|tapes/jsw.tap", 0, "/zx/games.zip|tapes/jsw.tap", -1},
        {0x00030000, "/home/me/list.txt", 3, "/home/me/list.txt", -1},
        {0x00030007, "/home/me/list.txt", 3, "", -1},
        {0x00010000, "one", 1, "one", -1},
        {0x00040001, "four", 4, "", -1},
        {0x0005002A, "ignored", 5, "", 42},
        {0x0005FFFF, "", 5, "", 65535},
        {0x00060000, "six", 6, "", -1},
        {0xFFFF0000, "high", 65535, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // Both outputs start with values no case expects, so one that is left unset shows up as a
        // mismatch.
        std::string text = "left over";
        int number = 99;
        EXPECT_EQ(DecodeCopyData(CopyDataRecord{c.data, c.bytes}, text, number), c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(number, c.number);
    }
}

TEST(SiblingRecord, FramesWithALittleEndianHeader) {
    // Text bytes go as they are, NUL included.
    const std::string frame = frameCopyData(CopyDataRecord{0x00030102, std::string("ab\0c", 4)});
    // Four magic bytes, then the data word and the text length with their low bytes first, then
    // the text: 0x00030102 is stored as 02 01 03 00, and the total is 12 + 4 = 16 bytes. The
    // literal is split because a hex escape takes in every hex digit that follows, so "\x00ab"
    // would be read as one escape.
    EXPECT_EQ(frame, std::string("QMSG\x02\x01\x03\x00\x04\x00\x00\x00"
                                 "ab\0c",
                                 16));

    const std::string text = "/zx/games.zip|tapes/jsw.tap";
    const std::string full = frameCopyData(CopyDataRecord{0x00000000, text});
    ASSERT_EQ(full.size(), kSiblingHeaderSize + text.size());
    // Every proper beginning of the frame is tried. The text has 27 bytes and the header 12, so
    // lengths 0 to 11 must report an unknown size of 0, and lengths 12 to 38 must already report
    // the full 39.
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        CopyDataRecord record;
        // Neither 0 nor 39, so the check below also proves that an incomplete read sets the size.
        std::size_t frameSize = 99;
        EXPECT_EQ(readFrame(std::string_view(full).substr(0, length), record, frameSize),
                  FrameState::Incomplete);
        EXPECT_EQ(frameSize, length < kSiblingHeaderSize ? 0 : full.size());
    }
    CopyDataRecord record;
    std::size_t frameSize = 0;
    // A following frame's bytes are left for the next read.
    ASSERT_EQ(readFrame(full + "QMSG", record, frameSize), FrameState::Complete);
    // The size tells the reader how many bytes to drop from its buffer before it looks for the
    // next frame.
    EXPECT_EQ(frameSize, full.size());
    EXPECT_EQ(record.data, 0u);
    EXPECT_EQ(record.bytes, text);
}

TEST(SiblingRecord, RefusesBadMagicAndOversizedTexts) {
    const std::string good = frameCopyData(CopyDataRecord{0x00030000, "/x"});
    for (std::size_t at = 0; at < 4; ++at) {
        SCOPED_TRACE(at);
        std::string bad = good;
        // No byte of the magic is an X, so each turn damages exactly one of them.
        bad[at] = 'X';
        CopyDataRecord record;
        std::size_t frameSize = 0;
        // Known to be wrong as soon as the wrong byte is there.
        EXPECT_EQ(readFrame(bad.substr(0, at + 1), record, frameSize), FrameState::Malformed);
        EXPECT_EQ(readFrame(bad, record, frameSize), FrameState::Malformed);
    }

    // The first eight bytes are the magic and the data word; a length field of our own follows,
    // and no text at all.
    std::string largest = good.substr(0, 8);
    // Low byte first this is 0x00100000, or 1048576 bytes, the largest length accepted. The
    // literals hold NULs, so their length is given as well.
    largest += std::string("\x00\x00\x10\x00", 4); // kSiblingMaxText
    std::string tooLong = good.substr(0, 8);
    tooLong += std::string("\x01\x00\x10\x00", 4); // kSiblingMaxText + 1
    CopyDataRecord record;
    std::size_t frameSize = 0;
    EXPECT_EQ(readFrame(largest, record, frameSize), FrameState::Incomplete);
    EXPECT_EQ(frameSize, kSiblingHeaderSize + kSiblingMaxText);
    // One byte more is refused on the header alone, so a receiver never starts to collect a text
    // it would have to reject.
    EXPECT_EQ(readFrame(tooLong, record, frameSize), FrameState::Malformed);

    // The writing side keeps the same limit as the reading side: the largest text makes a frame,
    // one byte more gives an empty string, which can never be a real frame.
    EXPECT_EQ(frameCopyData(CopyDataRecord{0, std::string(kSiblingMaxText, 'x')}).size(),
              kSiblingHeaderSize + kSiblingMaxText);
    EXPECT_EQ(frameCopyData(CopyDataRecord{0, std::string(kSiblingMaxText + 1, 'x')}), "");
    EXPECT_FALSE(SendToSibling(kSiblingShelvio, std::string(kSiblingMaxText + 1, 'x'),
                               kSiblingImport, false));
}

// ---- The private folder and the peer ---------------------------------------------------------

TEST_F(SiblingTest, RuntimeFolderIsPrivate) {
    EXPECT_EQ(siblingRuntimeDirectory(), native(m_runtime.path()));
    // The socket is named after the last part of the sibling's key, so the blanks of the registry
    // name appear as underscores here too.
    EXPECT_EQ(siblingSocketPath(4), native(m_runtime.path()) + "/Scrivex_Second_Edition");
    EXPECT_EQ(siblingSocketPath(kSiblingShelvio), native(m_runtime.path()) + "/Shelvio");

    const std::string missing = native(workPath("made/here"));
    // Only the parent is made, so the function has to create the last folder itself.
    ASSERT_EQ(mkdir(native(workPath("made")).c_str(), 0755), 0);
    // The trailing slash is dropped from the result, so that a socket name can be appended with a
    // slash of its own.
    EXPECT_EQ(privateRuntimeFolder(missing + "/"), missing);
    EXPECT_TRUE(S_ISDIR(modeOf(missing)));
    // The mask 07777 takes in the set-id and sticky bits as well, so the mode must be 0700 and
    // nothing more.
    EXPECT_EQ(modeOf(missing) & 07777, 0700u);

    const std::string open = native(workPath("open"));
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is reduced by the process's umask. chmod is not, so the folder really is open
    // to everyone before the call.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(privateRuntimeFolder(open), open);
    // An existing folder of our own is not turned down for being open; its mode is tightened to
    // 0700.
    EXPECT_EQ(modeOf(open) & 07777, 0700u);

    const std::string link = native(workPath("link"));
    // The link leads to a folder that was accepted above, so the refusal is due to the link
    // itself.
    ASSERT_EQ(symlink(missing.c_str(), link.c_str()), 0);
    EXPECT_EQ(privateRuntimeFolder(link), "");

    const std::string file = native(workPath("file"));
    writeFile(QString::fromStdString(file), "x");
    EXPECT_EQ(privateRuntimeFolder(file), "");
    // No folder can be created below a plain file, and that failure too must come back as an empty
    // path.
    EXPECT_EQ(privateRuntimeFolder(file + "/below"), "");
}

TEST(SiblingPeer, IsCheckedOnTheSocket) {
    int pair[2];
    // Both ends are made by this process, so each one's peer runs as the current user.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(peerIsCurrentUser(pair[0]));
    EXPECT_TRUE(peerIsCurrentUser(pair[1]));
    close(pair[0]);
    close(pair[1]);

    // A pipe is a valid descriptor but no socket, so its peer cannot be asked for. Not knowing the
    // peer must count as a refusal.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_FALSE(peerIsCurrentUser(pipeEnds[0]));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_FALSE(peerIsCurrentUser(-1));
}

// ---- Listening -------------------------------------------------------------------------------

TEST_F(SiblingTest, ListensForThisUserOnly) {
    // Without an index the server takes Shelvio's own place, as the socket path below shows.
    SiblingServer server;
    EXPECT_FALSE(FindSiblingWindow(kSiblingShelvio));
    ASSERT_TRUE(server.listen()) << server.errorText();
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(server.socketPath(), native(m_runtime.path()) + "/Shelvio");
    const mode_t mode = modeOf(server.socketPath());
    EXPECT_TRUE(S_ISSOCK(mode));
    // No bit for the group or for others may be set, while the owner needs both reading and
    // writing: connecting to a socket file takes write permission.
    EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
    EXPECT_EQ(mode & 0600, 0600u) << std::oct << mode;
    EXPECT_EQ(modeOf(native(m_runtime.path())) & 07777, 0700u);
    EXPECT_TRUE(FindSiblingWindow(kSiblingShelvio));
    EXPECT_FALSE(FindSiblingWindow(kSiblingBlockEditor));

    // A second instance leaves the first one's socket alone.
    SiblingServer second;
    EXPECT_FALSE(second.listen());
    EXPECT_NE(second.errorText().find("already listening"), std::string::npos)
        << second.errorText();
    // The failed attempt must not have removed or replaced the socket file of the server that is
    // running.
    EXPECT_TRUE(FindSiblingWindow(kSiblingShelvio));

    server.close();
    EXPECT_FALSE(server.isListening());
    // Closing removes the socket file. The server still knows its path afterwards, which this
    // check relies on.
    EXPECT_EQ(modeOf(server.socketPath()), 0u);
    EXPECT_FALSE(FindSiblingWindow(kSiblingShelvio));
    // The same object that was turned away earlier can listen now, so a failed attempt leaves
    // nothing behind that blocks a later one.
    EXPECT_TRUE(second.listen()) << second.errorText();
}

TEST_F(SiblingTest, StaleSocketIsReplaced) {
    // A socket file whose program has gone: bound, never listened on, never removed.
    const std::string path = siblingSocketPath(kSiblingShelvio);
    // Made with bare system calls because bind creates the file and close leaves it there, just as
    // a program that died would.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly shorter, because copy adds no terminator: the NUL after the path comes from the
    // zeroed structure and needs a byte of its own.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(S_ISSOCK(modeOf(path)));
    // The file exists but nobody answers on it, so the existence of the file alone must not count
    // as a running sibling.
    EXPECT_FALSE(FindSiblingWindow(kSiblingShelvio));

    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    EXPECT_TRUE(FindSiblingWindow(kSiblingShelvio));

    // Delivered to the new server.
    const QString list = workPath("list.txt");
    writeFile(list, "Game name\nJetpac\n");
    EXPECT_EQ(sendFromFake(kSiblingShelvio, 0x00030000, list), 0);
    EXPECT_EQ(server.pendingImport(), native(list));
}

// ---- Receiving -------------------------------------------------------------------------------

TEST_F(SiblingTest, ImportMessageForAnExistingFileIsRememberedOnce) {
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    int requests = 0;
    QObject::connect(&server, &SiblingServer::importRequested, [&] { ++requests; });

    const QString list = workPath("import list.txt");
    writeFile(list, "Game name\tYear\nJetpac\t1983\n");
    ASSERT_EQ(sendFromFake(kSiblingShelvio, 0x00030000, list), 0);
    // No waiting is needed here: the sender is acknowledged only after this process has served it,
    // and sendFromFake has run the event loop until the sender was gone.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(server.pendingImport(), native(list));
    // Taking the path also clears it, so the same request cannot be carried out twice; the second
    // call gives an empty text.
    EXPECT_EQ(server.takePendingImport(), native(list));
    EXPECT_EQ(server.pendingImport(), "");
    EXPECT_EQ(server.takePendingImport(), "");
    // The file itself is untouched: nothing was imported on receipt.
    EXPECT_EQ(readFile(list), "Game name\tYear\nJetpac\t1983\n");
}

TEST_F(SiblingTest, MessagesThatAreNotAnImportOfAnExistingFileAreIgnored) {
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    int requests = 0;
    QObject::connect(&server, &SiblingServer::importRequested, [&] { ++requests; });
    QList<int> codes;
    QObject::connect(&server, &SiblingServer::messageReceived,
                     [&](int code, const QByteArray&, int) { codes.append(code); });

    const QString list = workPath("list.txt");
    writeFile(list, "Game name\nJetpac\n");
    // Another user's file: made so by root, else one of the system's own.
    QString foreign = "/etc/passwd";
    // Root can give a file away, and has to, since the system's own files belong to root itself.
    // Anyone else can use a file of root's as it is.
    if (geteuid() == 0) {
        foreign = workPath("foreign.txt");
        writeFile(foreign, "Game name\nJetpac\n");
        ASSERT_EQ(chown(foreign.toLocal8Bit().constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFileInfo(foreign).isFile());
    // Together with the line above this makes sure the file exists and belongs to someone else, so
    // that its owner is the only reason left to ignore it.
    ASSERT_NE(QFileInfo(foreign).ownerId(), geteuid());
    // A relative name would find the file from here.
    const QString current = QDir::currentPath();
    // The server runs in this process and shares its current folder, so "list.txt" does name an
    // existing file of this user. It has to be turned down for being relative.
    QDir::setCurrent(m_work.path());
    struct Case {
        const char* name;
        std::uint32_t data;
        QString text;
    };
    const Case cases[] = {
        {"missing file", 0x00030000, workPath("missing.txt")},
        {"import with a number", 0x00030007, list},
        {"load", 0x00000000, list},
        {"code 1", 0x00010000, list},
        {"code 4", 0x00040000, list},
        {"number", 0x00050003, list},
        {"relative path", 0x00030000, "list.txt"},
        {"a folder", 0x00030000, m_work.path()},
        {"empty text", 0x00030000, ""},
        {"another user's file", 0x00030000, foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        // Acknowledged all the same.
        EXPECT_EQ(sendFromFake(kSiblingShelvio, c.data, c.text), 0);
        // The message itself is still announced, with the upper half of the data word as its code:
        // 0x00030007 gives 3. Only the import request is withheld.
        EXPECT_EQ(codes, QList<int>{static_cast<int>(c.data >> 16)});
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(server.pendingImport(), "");
    }
    // The current folder belongs to the whole process, so later tests would inherit it. The loop
    // above uses only expectations that do not leave the test, so this line is reached even when a
    // case fails.
    QDir::setCurrent(current);
}

TEST_F(SiblingTest, RecordsArriveInPiecesAndInSequence) {
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    QLocalSocket client;
    client.connectToServer(m_runtime.path() + "/Shelvio");
    ASSERT_TRUE(client.waitForConnected(5000));
    QLocalSocket* accepted = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The server's end of the connection is one of its child objects and is found that way. It
        // appears only once the event loop has run, hence the wait, and it stays the server's
        // property.
        const auto sockets = server.findChildren<QLocalSocket*>();
        accepted = sockets.isEmpty() ? nullptr : sockets.front();
        return accepted != nullptr;
    }));
    int reads = 0;
    // Slots run in the order in which they were connected, so a read is counted here after a
    // handler connected earlier has taken its bytes.
    QObject::connect(accepted, &QLocalSocket::readyRead, [&] { ++reads; });

    const QString first = workPath("first.txt");
    const QString second = workPath("second.txt");
    writeFile(first, "Game name\n");
    writeFile(second, "Game name\n");
    const std::string frame = frameCopyData(CopyDataRecord{0x00030000, native(first)});
    // Each piece is read by the server before the next one is written.
    const std::pair<std::size_t, std::size_t> pieces[] = {{0, 2}, {2, 7}, {7, 12}, {12, 15}};
    for (const auto& [start, end] : pieces) {
        const int readsBefore = reads;
        client.write(frame.data() + start, static_cast<qint64>(end - start));
        client.flush();
        ASSERT_TRUE(spinUntil([&] { return reads > readsBefore; }));
        // Nothing is acknowledged and no import is noted while the record is still incomplete.
        EXPECT_EQ(client.bytesAvailable(), 0);
        EXPECT_EQ(server.pendingImport(), "");
    }
    // The rest of the first record and the whole second one go out in a single write, so the
    // server has to take two records from one read.
    const std::string twoFrames =
        frame.substr(15) + frameCopyData(CopyDataRecord{0x00030000, native(second)});
    client.write(twoFrames.data(), static_cast<qint64>(twoFrames.size()));
    client.flush();
    ASSERT_TRUE(spinUntil([&] { return client.bytesAvailable() >= 2; }));
    // One byte for each record. The second import replaces the first, so only the later path is
    // pending.
    EXPECT_EQ(client.readAll(), QByteArray(2, kSiblingAcknowledge));
    EXPECT_EQ(server.pendingImport(), native(second));
    // Records that are in order leave the connection open, so a sender may use it again.
    EXPECT_EQ(client.state(), QLocalSocket::ConnectedState);
}

TEST_F(SiblingTest, MalformedRecordsCloseTheirConnection) {
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    int received = 0;
    QObject::connect(&server, &SiblingServer::messageReceived, [&] { ++received; });
    const QString list = workPath("list.txt");
    writeFile(list, "Game name\n");
    const std::string good = frameCopyData(CopyDataRecord{0x00030000, native(list)});

    struct Case {
        const char* name;
        std::string bytes;
    };
    // A complete 12-byte header whose length is one above the limit, with no text after it: the
    // connection must be closed without waiting for more.
    std::string oversized = good.substr(0, 8) + std::string("\x01\x00\x10\x00", 4);
    std::string badMagic = good;
    badMagic[3] = 'X';
    const Case cases[] = {
        {"bad magic", badMagic},
        {"text longer than allowed", oversized},
        {"garbage after a good record", good + "HELLO"},
        {"plain text", "import /etc/passwd\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received = 0;
        // Clears what an earlier case may have left, so the check below sees this case alone.
        server.takePendingImport();
        QLocalSocket client;
        client.connectToServer(m_runtime.path() + "/Shelvio");
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        client.flush();
        ASSERT_TRUE(spinUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
        // True only for the case with garbage after a good record. The good part is delivered and
        // acknowledged first, then the H of "HELLO" fails as the start of a magic and ends the
        // connection.
        const bool goodFirst = c.bytes.compare(0, good.size(), good) == 0;
        EXPECT_EQ(received, goodFirst ? 1 : 0);
        EXPECT_EQ(server.pendingImport(), goodFirst ? native(list) : "");
        // What arrived before the connection was closed can still be read afterwards, so the
        // acknowledgement is not lost.
        EXPECT_EQ(client.readAll(), goodFirst ? QByteArray(1, kSiblingAcknowledge) : QByteArray());
    }
    // The server itself keeps listening.
    EXPECT_TRUE(FindSiblingWindow(kSiblingShelvio));
    server.takePendingImport();
    EXPECT_EQ(sendFromFake(kSiblingShelvio, 0x00030000, list), 0);
    EXPECT_EQ(server.pendingImport(), native(list));
}

// ---- Limits of the server ------------------------------------------------------------------

// Idle connections beyond the cap are closed at once, the rest at their
// deadline; a sender then gets through again.
TEST_F(SiblingTest, IdleConnectionsAreCappedAndTimedOut) {
    SiblingServer server;
    // In milliseconds, and short so that the test need not wait for the usual deadline. It is set
    // before listening so that it covers every connection.
    server.setConnectionDeadline(300);
    ASSERT_TRUE(server.listen()) << server.errorText();
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    int most = 0;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(m_runtime.path() + "/Shelvio");
        // Clients and server share this thread, so the server can accept only when events are
        // processed. Doing so after each client lets the peak be sampled while the connections
        // build up.
        QCoreApplication::processEvents();
        most = std::max(most, server.connectionCount());
    }
    ASSERT_TRUE(spinUntil([&] {
        most = std::max(most, server.connectionCount());
        for (const auto& client : clients)
            if (client->state() != QLocalSocket::UnconnectedState)
                return false;
        return true;
    }));
    EXPECT_LE(most, SiblingServer::kMaxConnections);
    // Guards the check above, which would also pass if no connection had ever been counted.
    EXPECT_GT(most, 0);
    // Connections that were closed must also be taken off the count, or the cap would be used up
    // for good and the sender below could not get through.
    EXPECT_EQ(server.connectionCount(), 0);
    const QString list = workPath("list.txt");
    writeFile(list, "Game name\n");
    EXPECT_EQ(sendFromFake(kSiblingShelvio, 0x00030000, list), 0);
    EXPECT_EQ(server.pendingImport(), native(list));
}

// Connections that each hold a record one byte short, or only a header, hold
// no more than the server's limit and are closed at their deadline.
TEST_F(SiblingTest, HalfSentRecordsHoldBoundedMemoryUntilTheirDeadline) {
    SiblingServer server;
    server.setConnectionDeadline(1000);
    ASSERT_TRUE(server.listen()) << server.errorText();
    // The largest frame there is: 12 + 1048576 = 1048588 bytes.
    const std::string frame =
        frameCopyData(CopyDataRecord{0x00000000, std::string(kSiblingMaxText, 'x')});
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    qint64 most = 0;
    for (int i = 0; i < 24; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        QLocalSocket& client = *clients.back();
        client.connectToServer(m_runtime.path() + "/Shelvio");
        ASSERT_TRUE(client.waitForConnected(5000));
        // Every fourth sends the header alone.
        const qint64 size = i % 4 == 0 ? qint64(kSiblingHeaderSize) : qint64(frame.size()) - 1;
        client.write(frame.data(), size);
        // The number of turns is limited because a client whose bytes are not being taken would
        // otherwise keep the loop here for good.
        for (int spin = 0; spin < 20 && client.bytesToWrite() > 0; ++spin) {
            client.waitForBytesWritten(10);
            QCoreApplication::processEvents();
            most = std::max(most, server.bufferedBytes());
        }
    }
    int received = 0;
    QObject::connect(&server, &SiblingServer::messageReceived, [&] { ++received; });
    ASSERT_TRUE(spinUntil([&] {
        most = std::max(most, server.bufferedBytes());
        for (const auto& client : clients)
            if (client->state() != QLocalSocket::UnconnectedState)
                return false;
        return true;
    }));
    // The peak may pass the limit by one largest frame, 1048588 bytes, which allows for what is
    // read before the limit takes hold.
    EXPECT_LE(most, SiblingServer::kMaxBufferedBytes + qint64(frame.size()));
    // The buffers of the closed connections must be given back in the accounting as well, or later
    // senders would find the limit reached.
    EXPECT_EQ(server.bufferedBytes(), 0);
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(server.isListening());
}

// Qt closes a server for good when accepting fails (here: no descriptor left
// for the connection); the server listens again once it can.
TEST_F(SiblingTest, AFailedAcceptIsRecoveredFrom) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens files of its own while it checks a call;
    // with every descriptor taken it reports the call as a fault.
    GTEST_SKIP() << "needs every file descriptor, which a sanitizer build's runtime shares";
#endif
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    // Kept so that the limit can be restored: it holds for the whole process, later tests
    // included.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    QLocalSocket client;
    std::vector<int> filler;
    {
        // Every descriptor but one is taken; the client's is that last one.
        int highest = 0;
        // The entries are links, and those of sockets and pipes lead to no real file. QDir lists
        // such links only when System is asked for.
        for (const QFileInfo& fd :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
            highest = std::max(highest, fd.fileName().toInt());
        rlimit tight = old;
        // The limit is one more than the highest number allowed, so descriptors up to highest + 7
        // remain possible. That leaves a few to fill up instead of thousands. Only the soft limit
        // is lowered, so it may be raised again.
        tight.rlim_cur = static_cast<rlim_t>(highest + 8);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        // dup takes the lowest free number each time, so the gaps below the highest are filled
        // too, until the limit makes it fail.
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            filler.push_back(fd);
        ASSERT_FALSE(filler.empty());
        ::close(filler.back());
        // The freed number has to leave the list: the client takes it over next, and the clean-up
        // below would otherwise close the client's socket.
        filler.pop_back();
        client.connectToServer(m_runtime.path() + "/Shelvio");
        // The client has used the last descriptor, so the server's accept finds none and Qt stops
        // it from listening.
        const bool lost = spinUntil([&] { return !server.isListening(); }, 3000);
        // The descriptors and the limit are put back before the result is checked, because a
        // failed ASSERT leaves the test at once and the following tests would run short of
        // descriptors.
        for (const int fd : filler)
            ::close(fd);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
        ASSERT_TRUE(lost) << "accepting did not fail";
    }
    // The test does not call listen again; the server has to come back by itself.
    EXPECT_TRUE(spinUntil([&] { return server.isListening(); }, 5000));
    const QString list = workPath("list.txt");
    writeFile(list, "Game name\n");
    EXPECT_EQ(sendFromFake(kSiblingShelvio, 0x00030000, list), 0);
    EXPECT_EQ(server.pendingImport(), native(list));
}

// ---- Sending ---------------------------------------------------------------------------------

TEST_F(SiblingTest, LoadMessageReachesARunningSibling) {
    const QString output = workPath("received.txt");
    QProcess fake;
    ASSERT_TRUE(startFakeListener(fake, kSiblingBlockEditor, output));
    EXPECT_FALSE(FindSiblingWindow(kSiblingPreviewer));
    // Not running and not to be started: nothing is sent, nothing waits.
    EXPECT_FALSE(SendToSibling(kSiblingPreviewer, "/zx/jsw.tap", kSiblingLoad, false));
    // Refused before it is sent: the stand-in hears only the next one.
    EXPECT_FALSE(SendToSibling(kSiblingBlockEditor, std::string(kSiblingMaxText + 1, 'x'),
                               kSiblingLoad, false));

    EXPECT_TRUE(
        SendToSibling(kSiblingBlockEditor, "/zx/games.zip|tapes/jsw.tap", kSiblingLoad, false));
    ASSERT_TRUE(fake.waitForFinished(kFakeLifetimeMs));
    EXPECT_EQ(fake.exitCode(), 0);
    const QList<QByteArray> lines = outputLines(output);
    // The folder line and a single record: this is also the proof that the oversized text never
    // arrived.
    ASSERT_EQ(lines.size(), 2) << readFile(output).toStdString();
    EXPECT_EQ(lines[1], "0\t-1\t/zx/games.zip|tapes/jsw.tap");
    EXPECT_FALSE(FindSiblingWindow(kSiblingBlockEditor));
    EXPECT_FALSE(SendToSibling(kSiblingBlockEditor, "/zx/jsw.tap", kSiblingLoad, false));
}

TEST_F(SiblingTest, LargestTextIsDelivered) {
    const QString output = workPath("received.txt");
    QProcess fake;
    ASSERT_TRUE(startFakeListener(fake, kSiblingPreviewer, output));
    std::string text(kSiblingMaxText, 'a');
    // Every 97th byte is changed in a pattern that depends on its position (byte 97 becomes 't',
    // since 97 % 26 = 19), so a piece that is lost or out of place shows up. Only letters are
    // used, which keeps the text on one line of the output.
    for (std::size_t i = 0; i < text.size(); i += 97) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    EXPECT_TRUE(SendToSibling(kSiblingPreviewer, text, kSiblingLoad, false));
    ASSERT_TRUE(fake.waitForFinished(kFakeLifetimeMs));
    const QList<QByteArray> lines = outputLines(output);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].toStdString(), "0\t-1\t" + text);
}

TEST_F(SiblingTest, RegisteredSiblingIsStartedForAMessage) {
    const QString output = workPath("received.txt");
    const QString script =
        writeFakeScript(workPath("Quendra Programs/Tessarok/run tessarok"), 1, output);
    registerValue(TSafeRegistry::Root::CurrentUser, kSiblingBlockEditor, "Path", native(script));
    ASSERT_FALSE(FindSiblingWindow(kSiblingBlockEditor));
    // Registered, but starting was not asked for.
    EXPECT_FALSE(SendToSibling(kSiblingBlockEditor, "/zx/jsw.tap", kSiblingLoad, false));
    EXPECT_FALSE(FindSiblingWindow(kSiblingBlockEditor));

    EXPECT_TRUE(
        SendToSibling(kSiblingBlockEditor, "/zx/games.zip|tapes/jsw.tap", kSiblingLoad, true));
    const QList<QByteArray> lines = outputLines(output);
    ASSERT_EQ(lines.size(), 2) << readFile(output).toStdString();
    // Started in its own folder.
    EXPECT_EQ(lines[0], "cwd\t" + QFile::encodeName(QFileInfo(script).absolutePath()));
    EXPECT_EQ(lines[1], "0\t-1\t/zx/games.zip|tapes/jsw.tap");
    EXPECT_TRUE(pollUntil([] { return !FindSiblingWindow(kSiblingBlockEditor); }));
}

TEST_F(SiblingTest, StartedSiblingBecomesReady) {
    const QString output = workPath("received.txt");
    const QString script = writeFakeScript(workPath("glimmerd dir/glimmerd start"), 2, output);
    ASSERT_TRUE(StartSibling(native(script), kSiblingPreviewer));
    // Looked up without polling: StartSibling returns true only once the sibling can be reached,
    // so a message may follow directly.
    EXPECT_TRUE(FindSiblingWindow(kSiblingPreviewer));
    // Let the stand-in go.
    EXPECT_TRUE(SendToSibling(kSiblingPreviewer, "/zx/manic.z80", kSiblingLoad, false));
    // value gives an empty array when the line is missing, where an index past the end would not
    // be allowed, so a lost record fails the comparison and nothing more.
    EXPECT_EQ(outputLines(output).value(1), "0\t-1\t/zx/manic.z80");
}

TEST_F(SiblingTest, SiblingThatCannotBeStartedFails) {
    const QString notExecutable = workPath("plain file");
    writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
    // The content is a working script, so the missing execute bit is the only thing that prevents
    // the start.
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    const std::string missing = native(workPath("no such program"));

    EXPECT_FALSE(StartSibling(missing, kSiblingBlockEditor));
    EXPECT_FALSE(StartSibling(native(notExecutable), kSiblingBlockEditor));
    // A folder usually carries execute bits, so checking those alone would not be enough to refuse
    // it.
    EXPECT_FALSE(StartSibling(native(m_work.path()), kSiblingBlockEditor));
    EXPECT_FALSE(StartSibling("", kSiblingBlockEditor));

    registerValue(TSafeRegistry::Root::CurrentUser, kSiblingBlockEditor, "Path", missing);
    // Starting is allowed here and a path is registered, but the program is not there; the failed
    // start must come back as a failed send.
    EXPECT_FALSE(SendToSibling(kSiblingBlockEditor, "/zx/jsw.tap", kSiblingLoad, true));
    EXPECT_FALSE(FindSiblingWindow(kSiblingBlockEditor));
}
