#pragma once
// What the tests of the database imports share: files written byte by byte,
// S.G.D. lines laid out by byte position, and the games lines of a catalogue
// read back with any columns.

#include "catalogue/cataloguedocument.h"
#include "engine/databasegrid.h"
#include "fakes.h"
#include "importers/databaseimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Writes bytes to path, making its folders.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

inline void makeFolder(const std::string& path) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))) << path;
}

// An S.G.D. line: every field of the fixed definitions at its byte position,
// padded with blanks (values are bytes of code page 437); the line is 250
// bytes unless length says otherwise.
inline std::string sgdLine(const std::map<std::string, std::string>& fields,
                           std::size_t length = 250) {
    std::string line(std::max<std::size_t>(length, 250), ' ');
    for (const auto& [name, value] : fields) {
        bool known = false;
        for (const Tcolumndefinition& definition : sgdDefinitions()) {
            if (definition.SourceName != name)
                continue;
            known = true;
            const std::string cut = value.substr(0, definition.CharCount);
            line.replace(definition.FirstChar - 1, cut.size(), cut);
        }
        EXPECT_TRUE(known) << "no S.G.D. field " << name;
    }
    line.resize(length, ' ');
    return line;
}

// A catalogue's games lines as maps of the columns asked for (the folder read
// through the folders table), lines in table order.
using RowValues = std::vector<std::string>;
inline std::vector<RowValues> gamesRows(CatalogueDocument& document,
                                        const std::vector<std::string>& columns) {
    TDatabaseGrid& games = document.DetectionTable();
    std::vector<RowValues> rows;
    for (int row = 1; row <= games.RecordCount(); ++row) {
        if (games.IsRecordEmpty(row, false))
            continue;
        RowValues values;
        for (const std::string& column : columns) {
            const int col = games.ColumnIndex(column);
            std::string value =
                col < 0 ? std::string("<no column>") : std::string(games.cell(col, row));
            if (column == "Directory" && col >= 0) {
                std::string path;
                document.DirectoriesTable().LookupColumnValue(value, "Directory", path);
                value = path;
            }
            values.push_back(value);
        }
        rows.push_back(values);
    }
    return rows;
}

// The folders table's paths, in table order.
inline std::vector<std::string> folderPaths(CatalogueDocument& document) {
    TDatabaseGrid& folders = document.DirectoriesTable();
    std::vector<std::string> paths;
    const int col = folders.ColumnIndex("Directory");
    for (int row = 1; row <= folders.RecordCount(); ++row)
        if (!folders.IsRecordEmpty(row, false))
            paths.emplace_back(folders.cell(col, row));
    return paths;
}

// Debian's python3-dbf, an independent reader of the tests' dBase files.
inline bool havePythonDbf() {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c", "import warnings; warnings.simplefilter('ignore'); import dbf"});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The live records of a table as python3-dbf reads them: one line each,
// values (trailing blanks cut) joined by TAB.
inline std::string pythonDbfRecords(const std::string& path) {
    const char* const script = R"PY(
import sys, warnings
warnings.simplefilter('ignore')
import dbf
t = dbf.Table(sys.argv[1])
t.open(mode=dbf.READ_ONLY)
out = sys.stdout.buffer
for r in t:
    if dbf.is_deleted(r): continue
    out.write('\t'.join('' if r[n] is None else str(r[n]).rstrip() for n in t.field_names).encode('utf-8') + b'\n')
t.close()
)PY";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, QString::fromStdString(path)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3-dbf failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}
