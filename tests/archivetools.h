#pragma once
// Archives made by the real archivers for the tests, in temporary folders.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

bool haveTool(const QString& program);
// Runs program in folder and returns its exit code; -1 when it did not start,
// crashed or took more than a minute. output, when given, gets stdout and stderr.
int runTool(const QString& folder, const QString& program, const QStringList& arguments,
            QByteArray* output = nullptr);

// Writes data to a new file at path (folders made as needed).
void writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
std::string native(const QString& path);

// The members every sample archive holds, with their modification time.
struct SampleMember {
    QString name;
    QByteArray data;
    bool readOnly;
};
const std::vector<SampleMember>& sampleMembers();
QDateTime sampleTime();
// Writes the sample members under folder.
void writeSampleMembers(const QString& folder);
// The listing's date and time field for a file time.
std::string listedTime(const QDateTime& time);

// One archive kind made by a real archiver from the sample members.
struct ArchiveKind {
    const char* name;
    const char* program;  // what must be installed
    const char* fileName; // the archive made
    QStringList arguments;
    const char* readOnlyAttributes; // the letters of A.TZX (read-only on disk)
    const char* plainAttributes;    // the letters of the others
    bool keepsEmptyMembers;
};
std::vector<ArchiveKind> archiveKinds();
// Makes the kind's archive in folder from the sample members; false when the
// archiver failed (its output in output).
bool makeArchive(const ArchiveKind& kind, const QString& folder, QByteArray* output);
