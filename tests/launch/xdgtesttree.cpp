/*
 * Gives a test its own folder tree and makes the process environment point into it for as long as
 * the tree object lives. The constructor looks up the MIME folders first and changes variables
 * afterwards, since the lookup depends on them. Changes go through setVariable, which keeps the
 * first value it finds in m_saved, and the destructor puts those values back. The free functions
 * cover the rest of a launch test: rerunning it in a child process, waiting for the fake
 * emulator's output and reading that output back.
 */
#include "xdgtesttree.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace xdgtest {

bool ranInFreshProcess() {
    static const char* const kChild = "SHELVIO_FRESH_TEST_PROCESS";
    // The parent sets this variable for the child, so the child stops here and runs the test body.
    // Without it each child would start another one.
    if (qEnvironmentVariableIsSet(kChild)) {
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QString::fromUtf8(info->test_suite_name()) + "." + QString::fromUtf8(info->name());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChild, "1");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The link resolves to the binary now running, so the child is the same test program, limited
    // by the filter to the current test.
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--gtest_filter=" + filter});
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << output.toStdString();
    // gtest also exits with 0 when the filter matches nothing or the test is skipped, but then it
    // reports 0 passed tests. This line catches both.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return true;
}

XdgTestTree::XdgTestTree() {
    // Without a root nothing has been changed yet and m_saved is empty, so the destructor has
    // nothing to undo. Callers learn of it from isValid().
    if (!m_root.isValid()) {
        return;
    }
    // The MIME database folders as the environment had them, taken before it
    // changes, then linked into the tree in the same order.
    const QStringList dataLocations =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The tree's own data folder comes first, so its entries take precedence over the linked ones.
    QStringList dataDirs{dataDir()};
    int linked = 0;
    for (const QString& location : dataLocations) {
        const QString mime = location + "/mime";
        if (!QFileInfo(mime).isDir()) {
            continue;
        }
        // Data folders are searched for a subfolder named mime, hence one holder per link:
        // root/mime1/mime, root/mime2/mime. Only mime is linked, which keeps the desktop's
        // installed applications out of the tree.
        const QString holder = QStringLiteral("%1/mime%2").arg(root()).arg(++linked);
        QDir().mkpath(holder);
        QFile::link(mime, holder + "/mime");
        dataDirs.append(holder);
    }
    for (const QString& folder : {configHome(), configDir(), dataHome() + "/applications",
                                  dataDir() + "/applications", binDir()}) {
        QDir().mkpath(folder);
    }
    setVariable("XDG_CONFIG_HOME", configHome().toUtf8());
    setVariable("XDG_CONFIG_DIRS", configDir().toUtf8());
    setVariable("XDG_DATA_HOME", dataHome().toUtf8());
    setVariable("XDG_DATA_DIRS", dataDirs.join(':').toUtf8());
    // The empty value removes the variable, so tests start with no desktop named.
    setVariable("XDG_CURRENT_DESKTOP", QByteArray());
    // The old PATH stays behind binDir because the fake emulator script still needs mv.
    setVariable("PATH", binDir().toUtf8() + ":" + qgetenv("PATH"));
}

XdgTestTree::~XdgTestTree() {
    for (const auto& [name, saved] : m_saved) {
        if (saved.first) {
            qputenv(name.c_str(), saved.second);
        } else {
            qunsetenv(name.c_str());
        }
    }
}

void XdgTestTree::setVariable(const char* name, const QByteArray& value) {
    // Only the first change saves the old value. The constructor already sets XDG_CURRENT_DESKTOP,
    // so a later setCurrentDesktop would otherwise save the tree's own value as the original.
    if (m_saved.count(name) == 0) {
        m_saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    if (value.isEmpty()) {
        qunsetenv(name);
    } else {
        qputenv(name, value);
    }
}

void XdgTestTree::setCurrentDesktop(const QByteArray& value) {
    setVariable("XDG_CURRENT_DESKTOP", value);
}

bool XdgTestTree::write(const QString& relativePath, const QByteArray& content) const {
    const QString path = root() + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// The script writes the .pwd file before the rename, so once output exists its .pwd is there too.
// A start without arguments leaves output empty, which readLines returns as no lines.
QString XdgTestTree::addFakeEmulator(const QString& relativePath, const QString& output) const {
    // The arguments go to a part file first and are renamed when complete, so
    // that a waiting test never reads half of them.
    const QByteArray script = "#!/bin/sh\n"
                              "out='" +
                              output.toUtf8() +
                              "'\n"
                              "pwd > \"$out.pwd\"\n"
                              "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done"
                              " > \"$out.part\"\n"
                              "mv \"$out.part\" \"$out\"\n";
    if (!write(relativePath, script)) {
        return {};
    }
    const QString path = root() + "/" + relativePath;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool waitForFile(const QString& path) {
    QDeadlineTimer deadline(20000);
    // Existence is enough as a signal only if the writer renames a finished file into place, as
    // the fake emulator does.
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty()) {
        return {}; // no line at all, as opposed to one empty line
    }
    // Only the last line end goes: "a\n\n" gives "a" and an empty line, and "\n" alone gives one
    // empty line.
    if (text.endsWith('\n')) {
        text.chop(1);
    }
    return text.split('\n');
}

// Exec goes in exactly as given, so quoting and field codes are up to the caller.
QByteArray desktopEntry(const QString& exec, const QString& extraLines) {
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Fake emulator\n"
                      "Exec=" +
                      exec.toUtf8() + "\n";
    if (!extraLines.isEmpty()) {
        text += extraLines.toUtf8() + "\n";
    }
    return text;
}

} // namespace xdgtest
