// The dBase reader and the tests' writer against an independent reading and
// writing of dBase files: Debian's python3-dbf. Skipped where it is missing.
#include "dbasewriter.h"

#include "importers/dbasetable.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Compares DbaseTable and DbaseWriter with python3-dbf, which runs in a child process. One script
// serves three uses: it lists code pages by driver, prints tables that DbaseWriter made, and
// writes tables for DbaseTable to read. lineTexts prints records in the same shape as the script
// does, so one expected text can be held against both readers. The PythonDbf fixture skips its
// tests where the module cannot be imported.
const char* const kPython = "/usr/bin/python3";

// codepages: "HEX NAME" per language driver python3-dbf knows.
// read PATH: the live records of a table, one line each, values joined by TAB.
// write KIND CODEPAGE PATH: a table of a fixed content (see kWritten).
const char* const kScript = R"PY(
import sys, warnings
warnings.simplefilter('ignore')
import dbf
from dbf import ver_33 as v
mode = sys.argv[1]
def show(x):
    if x is None: return ''
    if x is True: return 'T'
    if x is False: return 'F'
    if hasattr(x, 'isoformat'): return x.isoformat()
    return str(x).rstrip()
out = sys.stdout.buffer
if mode == 'codepages':
    for k, (name, _) in sorted(v.code_pages.items()):
        out.write(('%x %s\n' % (k, name)).encode())
elif mode == 'read':
    t = dbf.Table(sys.argv[2])
    t.open(mode=dbf.READ_ONLY)
    for r in t:
        if dbf.is_deleted(r): continue
        out.write('\t'.join(show(r[n]) for n in t.field_names).encode('utf-8') + b'\n')
    t.close()
elif mode == 'write':
    kind, codepage, path = sys.argv[2], sys.argv[3], sys.argv[4]
    t = dbf.Table(path, 'name C(12); year N(4,0); ok L; born D; notes M', dbf_type=kind, codepage=codepage)
    t.open(mode=dbf.READ_WRITE)
    import datetime
    t.append(('Jet Pac', 1983, True, datetime.date(1983, 5, 1), 'Ultimate\r\nPlay the Game'))
    t.append(('Gone', 1900, False, None, 'deleted'))
    t.append((sys.argv[5], 1984, None, None, sys.argv[5] + ' memo ' + 'x' * 600))
    dbf.delete(t[1])
    t.close()
)PY";

// Imports the module instead of looking for the interpreter alone: Python without dbf ends with a
// non-zero exit code, and a missing interpreter makes waitForFinished return false.
bool havePythonDbf() {
    QProcess p;
    p.start(kPython, {"-c", "import warnings; warnings.simplefilter('ignore'); import dbf"});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray runScript(const QStringList& arguments) {
    QProcess p;
    // What follows the script text lands in sys.argv from index 1, so the first argument is the
    // mode.
    p.start(kPython, QStringList{"-c", kScript} + arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        // The failure is recorded here, so a caller may ignore the result. The empty array
        // returned usually fails the caller's own comparison as well.
        ADD_FAILURE() << "python3-dbf failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

void writeFile(const QString& path, const std::string& bytes) {
    // The file is closed when f goes out of scope, which puts the bytes on disk before Python or
    // DbaseTable opens it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qsizetype(bytes.size()));
}

// The live records of a table as python3-dbf's script shows them.
QByteArray lineTexts(DbaseTable& t) {
    QByteArray lines;
    // Deleted records do not show up in this walk. Line breaks inside a memo are kept as they are,
    // so one record can take several lines; the script writes raw bytes and does the same.
    for (t.first(); !t.atEnd(); t.next()) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            if (f)
                lines += '\t';
            const DbaseValue<std::string> v = t.text(f);
            EXPECT_TRUE(v.ok()) << v.error.toStdString();
            lines += QByteArray::fromStdString(v.value);
        }
        lines += '\n';
    }
    return lines;
}

class PythonDbf : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running. The probe starts Python anew for
        // each test, since gtest builds a fixture per test.
        if (!havePythonDbf())
            GTEST_SKIP() << "python3-dbf is not installed";
    }
};

TEST_F(PythonDbf, LanguageDriversNameTheSameCodePages) {
    const QByteArray out = runScript({"codepages"});
    int compared = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Drops the empty piece after the last newline, and lines whose name holds a blank.
        if (parts.size() != 2)
            continue;
        // The script prints drivers in hexadecimal: "c8 cp1250" gives driver 200 and, with "cp"
        // cut off, page 1250.
        const auto driver = static_cast<std::uint8_t>(parts[0].toInt(nullptr, 16));
        const QByteArray name = parts[1];
        if (name == "utf8") {
            EXPECT_EQ(dbaseCodePageOfDriver(driver), 65001);
        } else if (name.startsWith("cp")) {
            EXPECT_EQ(dbaseCodePageOfDriver(driver), name.mid(2).toInt())
                << "driver " << int(driver);
            ++compared;
        }
        // Left: "ascii" for 0, which this reader takes as DOS's 437, and the
        // Macintosh pages and the two python3-dbf cannot name.
    }
    // Without this count the test would pass on empty output or on names of another form, having
    // compared nothing.
    EXPECT_GT(compared, 50);
}

struct WrittenCase {
    std::string name;
    std::uint8_t version;
    std::uint8_t driver;
    // Must fit the version: 0x83 goes with the dBase III layout and 0xF5 with FoxPro. It also
    // decides the memo file's extension.
    WriterMemo layout;
    std::string encoded; // a name in the table's code page
    std::string utf8;    // the same name in UTF-8
};

class PythonReadsWriter : public PythonDbf, public ::testing::WithParamInterface<WrittenCase> {};

// The tests' writer makes tables that python3-dbf reads as this reader does
// (python3-dbf reads no dBase IV tables, so their memo layout is left out).
TEST_P(PythonReadsWriter, SameRecords) {
    const WrittenCase& c = GetParam();
    DbaseWriter writer(c.version, c.driver,
                       {{"NAME", 'C', 12},
                        {"YEAR", 'N', 4},
                        {"OK", 'L', 1},
                        {"BORN", 'D', 8},
                        {"NOTES", 'M', 10}});
    writer.setMemo(c.layout, 64);
    // addMemo stores the text and returns the pointer to put in the field. So memo() may be taken
    // only after the last record has been added.
    writer.addRecord({"Jet Pac", DbaseWriter::number("1983", 4), "T", "19830501",
                      writer.addMemo("Ultimate\r\nPlay the Game")});
    // The flag marks the record deleted; neither reader may show it.
    writer.addRecord({"Gone", "1900", "F", "", writer.addMemo("deleted")}, true);
    // The unset logical and the blank date both read as empty text, hence the three tabs after
    // 1984 in the expected line. The memo of over 600 bytes does not fit one 512-byte block of
    // dBase III.
    writer.addRecord(
        {c.encoded, "1984", "?", "", writer.addMemo(c.encoded + " memo " + std::string(600, 'x'))});
    QTemporaryDir dir;
    writeFile(dir.filePath("games.dbf"), writer.table());
    // The memo file shares the table's base name, because both readers are given the table's path
    // alone and have to find the memo beside it.
    writeFile(dir.filePath(c.layout == WriterMemo::FoxPro ? "games.fpt" : "games.dbt"),
              writer.memo());

    const QByteArray expected = "Jet Pac\t1983\tT\t1983-05-01\tUltimate\r\nPlay the Game\n" +
                                QByteArray::fromStdString(c.utf8) + "\t1984\t\t\t" +
                                QByteArray::fromStdString(c.utf8) + " memo " +
                                QByteArray(600, 'x') + "\n";
    // Both readers are held against the same literal text, so a failure tells which of them
    // differs.
    EXPECT_EQ(runScript({"read", dir.filePath("games.dbf")}), expected);
    DbaseTable table;
    ASSERT_TRUE(table.open(dir.filePath("games.dbf"))) << table.errorString().toStdString();
    EXPECT_EQ(lineTexts(table), expected);
}

// The names use bytes that differ between code pages: 0x9B is ø in 850 but ¢ in 437, so a wrongly
// chosen page shows. In "Ma\x9Bo" the escape ends at "o" because that is no hex digit; a letter
// from a to f there would be swallowed by it.
INSTANTIATE_TEST_SUITE_P(Kinds, PythonReadsWriter,
                         ::testing::Values(WrittenCase{"DbaseIII850", 0x83, 0x02,
                                                       WriterMemo::DbaseIII, "Ma\x9Bo", "Maøo"},
                                           WrittenCase{"DbaseIII852", 0x83, 0x64,
                                                       WriterMemo::DbaseIII, "\xA5\xE6", "ąŠ"},
                                           WrittenCase{"FoxPro866", 0xF5, 0x65, WriterMemo::FoxPro,
                                                       "\x80\xAF\xE0", "Апр"}),
                         [](const auto& info) { return info.param.name; });

struct PythonWrittenCase {
    std::string name;
    QString kind;
    QString codePage;
    int expectedCodePage;
    QString memoFile;
    // Has to fit the 12 bytes of the script's name field; it is used again as the start of the
    // memo.
    QString text; // holds characters of that code page
};

class ReaderReadsPython : public PythonDbf,
                          public ::testing::WithParamInterface<PythonWrittenCase> {};

// Tables and memos that python3-dbf writes read as it wrote them.
TEST_P(ReaderReadsPython, SameRecords) {
    const PythonWrittenCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("games.dbf");
    // The write mode prints nothing, so there is no result to look at; runScript itself reports a
    // failure. The arguments become kind, code page, path and text in that order.
    runScript({"write", c.kind, c.codePage, path, c.text});
    EXPECT_TRUE(QFile::exists(dir.filePath(c.memoFile)));
    DbaseTable table;
    ASSERT_TRUE(table.open(path)) << table.errorString().toStdString();
    EXPECT_EQ(table.codePage(), c.expectedCodePage);
    // The count includes the deleted record "Gone", while lineTexts below gives two lines' worth
    // of records.
    EXPECT_EQ(table.recordCount(), 3);
    ASSERT_EQ(table.fieldCount(), 5);
    // The script declares year as N(4,0): four digits and no decimals make a whole-number field.
    EXPECT_TRUE(table.field(1).isInteger());
    const QByteArray text = c.text.toUtf8();
    EXPECT_EQ(lineTexts(table), "Jet Pac\t1983\tT\t1983-05-01\tUltimate\r\nPlay the Game\n" + text +
                                    "\t1984\t\t\t" + text + " memo " + QByteArray(600, 'x') + "\n");
}

// The kind decides the memo file: db3 writes a .dbt, fp and vfp a .fpt. Each text has letters
// outside ASCII, so a wrong page changes the result. "Café€" also needs the euro sign, which 1252
// has and Latin-1 lacks.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReaderReadsPython,
    ::testing::Values(PythonWrittenCase{"DbaseIII437", "db3", "cp437", 437, "games.dbt",
                                        QString::fromUtf8("Ärger")},
                      PythonWrittenCase{"DbaseIII850", "db3", "cp850", 850, "games.dbt",
                                        QString::fromUtf8("Maøo")},
                      PythonWrittenCase{"DbaseIII852", "db3", "cp852", 852, "games.dbt",
                                        QString::fromUtf8("Źółw")},
                      PythonWrittenCase{"DbaseIII866", "db3", "cp866", 866, "games.dbt",
                                        QString::fromUtf8("Ёжик")},
                      PythonWrittenCase{"FoxPro1250", "fp", "cp1250", 1250, "games.fpt",
                                        QString::fromUtf8("Šárka")},
                      PythonWrittenCase{"FoxPro1251", "fp", "cp1251", 1251, "games.fpt",
                                        QString::fromUtf8("Ёлка")},
                      PythonWrittenCase{"FoxPro1252", "fp", "cp1252", 1252, "games.fpt",
                                        QString::fromUtf8("Café€")},
                      PythonWrittenCase{"VisualFoxPro1252", "vfp", "cp1252", 1252, "games.fpt",
                                        QString::fromUtf8("Naïve")}),
    [](const auto& info) { return info.param.name; });

} // namespace
