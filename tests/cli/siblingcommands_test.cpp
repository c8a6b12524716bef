// shelvio-cli send-import against a Shelvio socket served by this test process.

#include "launch/siblings.h"
#include "launch/siblingserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The tests start the built command-line program as a child process and check both its exit status
// and what arrives at a server object living in the test itself. The fixture first points the
// runtime directory variable at a private temporary folder, so the server's listen and the child,
// which inherits the environment, meet there and not at a user's running instance. A test that
// expects delivery therefore listens before it calls send, which keeps the event loop turning
// until the child ends.
struct SendRun {
    int status = -1;
    std::string err;
};

class SendImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid() && m_work.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(m_runtime.path()).constData(), 0700), 0);
        // Whether the variable existed is kept apart from its value, because qgetenv gives an
        // empty array both for an unset variable and for an empty one.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_list = QDir(m_work.path()).filePath("spectrum list.txt");
        QFile file(m_list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Game name\tYear\nJetpac\t1983\n");
    }

    void TearDown() override {
        if (m_hadRuntime) {
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Runs the CLI in folder while this process keeps serving its socket.
    SendRun send(const QStringList& arguments, const QString& folder = QString()) {
        QProcess process;
        process.setWorkingDirectory(folder.isEmpty() ? m_work.path() : folder);
        process.start(SHELVIO_CLI, QStringList{"send-import"} + arguments);
        const QDeadlineTimer deadline(30000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // Short turns of a local event loop let socket events be handled between checks.
            // Blocking in waitForFinished would leave the child waiting for a server that cannot
            // answer.
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        SendRun run;
        // A crash, or the kill after 30 seconds, reads as -1, which cannot be mistaken for the 0,
        // 1 or 2 the tests expect.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    QString m_list;
    bool m_hadRuntime = false;
    QByteArray m_oldRuntime;
};

} // namespace

TEST_F(SendImportTest, RunningShelvioRemembersTheAbsolutePath) {
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    int requests = 0;
    QObject::connect(&server, &SiblingServer::importRequested, [&] { ++requests; });
    // The folder is resolved to its canonical form because the temporary path may run through a
    // symbolic link, while the child's current folder is reported resolved.
    const std::string expected =
        QFile::encodeName(QFileInfo(m_work.path()).canonicalFilePath() + "/spectrum list.txt")
            .toStdString();

    // Named relative to the CLI's current folder.
    SendRun run = send({"spectrum list.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(server.takePendingImport(), expected);

    ASSERT_TRUE(QDir(m_work.path()).mkdir("sub"));
    // From inside sub this path climbs out, enters sub and climbs out again, so it must reduce to
    // the same absolute name as the first run.
    run = send({"--", "../sub/../spectrum list.txt"}, QDir(m_work.path()).filePath("sub"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(server.takePendingImport(), expected);
}

TEST_F(SendImportTest, WithoutARunningShelvioNothingIsDelivered) {
    const SendRun run = send({m_list});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no running Shelvio"), std::string::npos) << run.err;
    EXPECT_FALSE(FindSiblingWindow(kSiblingShelvio));
}

TEST_F(SendImportTest, MissingFilesAndBadUsageAreRefused) {
    SiblingServer server;
    ASSERT_TRUE(server.listen()) << server.errorText();
    int received = 0;
    QObject::connect(&server, &SiblingServer::messageReceived, [&] { ++received; });

    const SendRun missing = send({"no such list.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such list.txt: no such file"), std::string::npos) << missing.err;
    EXPECT_EQ(send({m_work.path()}).status, 1);

    // No file, two files and an unknown option are usage errors with status 2, unlike the status 1
    // of a well-formed call whose file is missing or is a folder.
    const QStringList badUsages[] = {{}, {m_list, m_list}, {"--later", m_list}};
    for (const QStringList& arguments : badUsages) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const SendRun run = send(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Try 'shelvio-cli --help'"), std::string::npos) << run.err;
    }
    EXPECT_EQ(received, 0);
    EXPECT_EQ(server.pendingImport(), "");
}
