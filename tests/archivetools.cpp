/*
 * Writes a fixed set of sample files into a folder, runs installed archivers over them and tells
 * whether the wanted archive appeared. makeArchive ties it together: the samples go to disk first,
 * then the kind's command runs with that folder as its working directory, which is why the
 * argument lists hold relative names. A program that cannot start gives -1 from runTool, so
 * makeArchive returns false for it just as for a failed run.
 */
#include "archivetools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

bool haveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

int runTool(const QString& folder, const QString& program, const QStringList& arguments,
            QByteArray* output) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // Set before the start so that error messages land in the same stream that readAll collects
    // below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        // Waiting again after the kill lets the process end before QProcess is destroyed; output
        // stays untouched on this path.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output != nullptr) {
        *output = process.readAll();
    }
    // The exit code means nothing after a crash, so a crash is turned into -1 as well.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A new file rather than a truncated one: some file systems flush the old data
    // of a file truncated and rewritten, which makes loops of rewrites slow.
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(data);
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QDateTime sampleTime() {
    // An even second: zip and cab keep DOS times of two-second steps.
    return QDateTime(QDate(2020, 5, 6), QTime(7, 8, 10));
}

const std::vector<SampleMember>& sampleMembers() {
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::vector<SampleMember> members = [] {
        QByteArray tape;
        for (int i = 0; i < 3000; ++i) {
            // 31 is odd, so the bytes run through all 256 values before repeating: i = 9 gives 279
            // % 256 = 23.
            tape.append(static_cast<char>((i * 31) % 256));
        }
        return std::vector<SampleMember>{
            {"b.tap", tape, false},
            {"A.TZX", QByteArray("ZXTape!\x1a\x01\x14", 10) + QByteArray(500, 'Z'), true},
            {"folder/game.tap", QByteArray("game data in a folder"), false},
            {"empty.tap", QByteArray(), false},
        };
    }();
    return members;
}

void writeSampleMembers(const QString& folder) {
    for (const SampleMember& member : sampleMembers()) {
        const QString path = folder + "/" + member.name;
        writeFile(path, member.data);
        QFile file(path);
        // The order matters: writing would renew the modification time, so the time is set after
        // it, and ReadWrite keeps the contents. Read-only permissions come last because they could
        // stop this open.
        if (file.open(QIODevice::ReadWrite)) {
            file.setFileTime(sampleTime(), QFileDevice::FileModificationTime);
        }
        if (member.readOnly) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
    }
}

std::string listedTime(const QDateTime& time) {
    // The text follows the machine's locale, so expectations must be built here and not written as
    // literals.
    return QLocale::system().toString(time, QLocale::ShortFormat).toStdString();
}

std::vector<ArchiveKind> archiveKinds() {
    // Naming the folder makes the archiver descend into it; the Cabinet entry names
    // folder/game.tap itself instead.
    const QStringList files = {"b.tap", "A.TZX", "folder", "empty.tap"};
    return {
        {"InfoZip", "zip", "t.zip", QStringList{"-q", "-r", "t.zip"} + files, "R...", "....", true},
        {"ZipBy7z", "7z", "t.zip", QStringList{"a", "-tzip", "-bd", "t.zip"} + files, "R..A",
         "...A", true},
        {"SevenZip", "7z", "t.7z", QStringList{"a", "-t7z", "-bd", "t.7z"} + files, "R...", "....",
         true},
        {"Tar", "tar", "t.tar", QStringList{"cf", "t.tar"} + files, "R...", "....", true},
        {"TarGzip", "tar", "t.tgz", QStringList{"czf", "t.tgz"} + files, "R...", "....", true},
        {"TarBzip2", "tar", "t.tbz", QStringList{"cjf", "t.tbz"} + files, "R...", "....", true},
        {"TarGzipAsGz", "tar", "t.tar.gz", QStringList{"czf", "t.tar.gz"} + files, "R...", "....",
         true},
        {"Cabinet", "gcab", "t.cab",
         QStringList{"-c", "t.cab", "b.tap", "A.TZX", "folder/game.tap", "empty.tap"}, "....",
         "....", true},
        {"Lha", "lha", "t.lzh", QStringList{"a", "t.lzh"} + files, "R...", "....", true},
    };
}

bool makeArchive(const ArchiveKind& kind, const QString& folder, QByteArray* output) {
    writeSampleMembers(folder);
    // Exit code 0 alone is not enough, the archive must also exist under the expected name.
    return runTool(folder, kind.program, kind.arguments, output) == 0 &&
           QFileInfo::exists(folder + "/" + kind.fileName);
}
