// shelvio-cli as a user runs it: a real process, real files, exit statuses.

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "cli/cli.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <sstream>
#include <utility>
#include <vector>

#include "clirun.h"

namespace {

// Saves a small catalogue through the library before each test, so that the program reads a real
// file. The tests depend on its exact contents: four games in two folders, with IDs equal to the
// record numbers.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        Catalogue catalogue;
        TDatabaseGrid& folders = catalogue.DirectoriesTable();
        folders.AddRecordByColumns("ID|Directory", "1|/zx/ultimate/");
        folders.AddRecordByColumns("ID|Directory", "2|/zx/ocean/");
        TDatabaseGrid& games = catalogue.DetectionTable();
        const std::string columns = "ID|Directory|File name|Game name|Year|Publisher";
        // The second value is the ID of a folder, not a path: games 1 and 2 lie in /zx/ultimate/,
        // 3 and 4 in /zx/ocean/.
        games.AddRecordByColumns(columns, "1|1|jetpac.tap|Jetpac|1983|Ultimate");
        games.AddRecordByColumns(columns, "2|1|jsw.tzx|JET SET WILLY|1984|Software Projects", 0);
        games.AddRecordByColumns(columns, "3|2|manic.z80|Manic Jet|1990|Ocean", 0);
        // The C++ literal stands for a single backslash between A and B, which export has to
        // double.
        games.AddRecordByColumns(columns, "4|2|odd.tap|Odd|1984|A\\B", 0);
        // A tab and a line break inside a cell would break a tab-separated line, so this record
        // shows whether export escapes them.
        games.setCell(games.ColumnIndex("Game name"), 4, "Tab\there\r\nnew line");
        std::string error;
        ASSERT_TRUE(saveDatabaseFile(m_file.toStdString(), catalogue, error)) << error;
    }

    QTemporaryDir m_dir;
    // Built from m_dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QString m_file = QDir(m_dir.path()).filePath("games.ldb");
};

} // namespace

TEST_F(CliTest, ExportWritesEscapedTabSeparatedLines) {
    const CliRun run = runCli({"export", m_file, "--ids"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expectedHeading =
        "#shelvio-cli export (cells escaped)\nID\tFlags\tDirectory\tFile name\tArchive\t#\tGame "
        "name\tPublisher\tRe-Release Game name\t"
        "Re-Release Publisher\tGame type\tYear\tLoader\tModel\tInlay card\tExtra "
        "Screen\tAuthor(s)\t"
        "Joysticks\tLanguage\n";
    EXPECT_EQ(run.out.substr(0, expectedHeading.size()), expectedHeading);
    // Read without the C++ escapes, the name is printed with \t, \r and \n as two characters each,
    // and the publisher as A\\B. With --ids the folder stays the number 2.
    EXPECT_NE(run.out.find("\n4\t\t2\todd.tap\t\t\tTab\\there\\r\\nnew line\tA\\\\B\t"),
              std::string::npos)
        << run.out;
    // Six lines are the marker, the heading and four records. A line break left unescaped in
    // record 4 would make seven.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6);

    // Folders are paths unless --ids is given; --resolve still says the same.
    for (const QStringList& arguments :
         {QStringList{"export", m_file}, QStringList{"export", m_file, "--resolve"}}) {
        // Game 3 has folder ID 2, which must come out as /zx/ocean/.
        const CliRun resolved = runCli(arguments);
        EXPECT_NE(resolved.out.find("\n3\t\t/zx/ocean/\tmanic.z80\t"), std::string::npos)
            << resolved.out;
    }
    // The two options contradict each other, which counts as wrong usage.
    EXPECT_EQ(runCli({"export", m_file, "--resolve", "--ids"}).status, 2);

    const CliRun folders = runCli({"export", "--table", "directories", m_file});
    EXPECT_EQ(folders.out, "#shelvio-cli export (cells escaped)\nID\tDirectory\n1\t/zx/"
                           "ultimate/\n2\t/zx/ocean/\n");
}

TEST_F(CliTest, SearchMarksLikeTheSearchRow) {
    struct Case {
        QStringList arguments;
        std::vector<std::string> ids;
    };
    // Conditions are alternatives unless --all is given: jet* finds 1 and 2, Year=1984 finds 2 and
    // 4, so together they give 1, 2 and 4, but with --all only 2. Capitals do not matter, and a
    // pattern must fit the whole cell, so jet* misses "Manic Jet". With --exact the star is an
    // ordinary character. Directory is matched against the path, not the ID, and a backslash in a
    // value is written doubled.
    const Case cases[] = {
        {{"Game name=jet*"}, {"1", "2"}},
        {{"Game name=jet*", "Year=1984"}, {"1", "2", "4"}},
        {{"--all", "Game name=jet*", "Year=1984"}, {"2"}},
        {{"--exact", "Game name=jet*"}, {}},
        {{"--exact", "game NAME=jetpac"}, {"1"}},
        {{"Year=198?"}, {"1", "2", "4"}},
        {{"Directory=*ocean*"}, {"3", "4"}},
        {{"Publisher=A\\\\B"}, {"4"}},
        {{"Game name="}, {}},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(QStringList{"search", m_file} << c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> ids;
        std::size_t line = run.out.find('\n'); // past the heading
        // line is the position of the line feed before a record, and the ID runs from there to the
        // next tab. For a line feed at 50 and a tab at 52, the text starts at 51 and is 52 - 50 -
        // 1 = 1 character long. The loop ends at the line feed that closes the output.
        while (line != std::string::npos && line + 1 < run.out.size()) {
            ids.push_back(run.out.substr(line + 1, run.out.find('\t', line + 1) - line - 1));
            line = run.out.find('\n', line + 1);
        }
        EXPECT_EQ(ids, c.ids) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(CliTest, InfoDescribesBothTables) {
    const CliRun text = runCli({"info", m_file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Table: DetectedGames\n"), std::string::npos);
    EXPECT_NE(text.out.find("Records: 4\n"), std::string::npos);

    const CliRun run = runCli({"info", m_file, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
    const QJsonArray tables = json.object()["tables"].toArray();
    // The games come first and the folders second; the checks below rely on that order.
    ASSERT_EQ(tables.size(), 2);
    const QJsonObject games = tables[0].toObject();
    EXPECT_EQ(games["name"].toString(), "DetectedGames");
    EXPECT_EQ(games["records"].toInt(), 4);
    EXPECT_EQ(games["primaryKey"].toString(), "ID");
    EXPECT_EQ(games["lookupColumns"].toArray(), QJsonArray{"Directory"});
    const QJsonArray columns = games["columns"].toArray();
    // Directory has index 2 because ID and Flags come before it.
    ASSERT_EQ(columns.size(), 19);
    EXPECT_EQ(columns[2].toObject()["name"].toString(), "Directory");
    EXPECT_EQ(columns[2].toObject()["type"].toString(), "File");
    EXPECT_EQ(columns[2].toObject()["width"].toInt(), 116);
    const QJsonObject folders = tables[1].toObject();
    EXPECT_EQ(folders["description"].toString(),
              "stores directories of detected ZX-Spectrum game files");
    EXPECT_EQ(folders["records"].toInt(), 2);
}

// The read-only commands keep the cells in a mapping of the file; another
// program cutting the file short meanwhile ends the command with a message
// and exit status 1 instead of a crash.
TEST_F(CliTest, ACatalogueCutShortWhileReadEndsWithAMessage) {
    const std::string path = m_file.toStdString();
    // The statement runs in a child process, since it is meant to end it. After the cut, reading a
    // cell touches mapped memory past the end of the file, for which the system raises SIGBUS;
    // that has to become the message and status 1. The other statuses tell what went wrong
    // instead: 3 for a failed load, 4 for a failed cut, 5 or 6 when the read simply returned.
    // Comparing the size puts the cell's value to use, so the read is not idle.
    EXPECT_EXIT(
        {
            Catalogue catalogue;
            int status = cli::kOk;
            if (!cli::loadCatalogue(path, catalogue, status))
                std::_Exit(3);
            if (::truncate(path.c_str(), 0) != 0)
                std::_Exit(4);
            TDatabaseGrid& games = catalogue.DetectionTable();
            std::_Exit(games.cell(games.ColumnIndex("Game name"), 1).size() == 99 ? 5 : 6);
        },
        ::testing::ExitedWithCode(1),
        "games.ldb: the file was cut short by another program while it was read");
}

TEST_F(CliTest, NewWritesAnEmptyCatalogue) {
    const QString fresh = QDir(m_dir.path()).filePath("fresh.ldb");
    const CliRun run = runCli({"new", fresh});
    ASSERT_EQ(run.status, 0) << run.err;
    Catalogue catalogue;
    // Loading the file with the library proves that it is a whole catalogue with its columns and
    // table names, not just an empty file.
    const Result<void> loaded = loadDatabaseFile(fresh.toStdString(), catalogue);
    ASSERT_TRUE(loaded) << loaded.errorString();
    EXPECT_TRUE(catalogue.DetectionTable().IsTableEmpty());
    EXPECT_EQ(catalogue.DetectionTable().ColCount(), 19);
    EXPECT_EQ(catalogue.DirectoriesTable().DatabaseName(), "Directories");
}

TEST_F(CliTest, ExitStatusesAndMessages) {
    QFile garbage(QDir(m_dir.path()).filePath("garbage.ldb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(300, 'x'));
    // Closing writes the buffered bytes out before another process reads the file.
    garbage.close();

    struct Case {
        QStringList arguments;
        int status;
        const char* message;
    };
    // Status 2 stands for a wrong command line, found in the arguments, and 1 for a file that
    // cannot be used. The messages are searched for within the error text, so they need not be
    // complete.
    const Case cases[] = {
        {{}, 2, "missing command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"info"}, 2, "missing catalogue file"},
        {{"info", m_file, "--bogus"}, 2, "unknown option --bogus"},
        {{"export", m_file, "--table", "people"}, 2, "--table needs games or directories"},
        {{"search", m_file}, 2, "COLUMN=VALUE"},
        {{"search", m_file, "Nope=1"}, 2, "no column \"Nope\""},
        {{"search", m_file, "jetpac"}, 2, "COLUMN=VALUE"},
        {{"info", QDir(m_dir.path()).filePath("missing.ldb")}, 1, "missing.ldb: No such file"},
        {{"export", garbage.fileName()}, 1, "garbage.ldb: the games table is damaged"},
        {{"new", QDir(m_dir.path()).filePath("no/folder/x.ldb")}, 1, "x.ldb: No such file"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.message), std::string::npos)
            << c.arguments.join(' ').toStdString() << ": " << run.err;
        // A failed command must leave standard output empty, so that a script reading it gets no
        // partial data.
        EXPECT_TRUE(run.out.empty()) << c.arguments.join(' ').toStdString();
    }

    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: shelvio-cli"), std::string::npos);
}

// The overall help lists each command with its options; each command's own
// help, from the program or the commands module, describes every one of them;
// "--" makes "-h" a file name again.
TEST(CliHelp, EachCommandDescribesItsOptions) {
    const CliRun overall = runCli({"--help"});
    ASSERT_EQ(overall.status, 0);
    // "  name OPERANDS [--option VALUE]..." with continuation lines further in.
    std::vector<std::pair<std::string, std::vector<std::string>>> commands;
    // Reads the list from its heading to the first empty line. Should the heading be missing,
    // substr throws and the test fails.
    std::istringstream lines(overall.out.substr(overall.out.find("Commands:\n")));
    for (std::string line; std::getline(lines, line) && line != "";) {
        // Exactly two spaces of indentation start a new command; deeper lines continue the one
        // before, and their options are added to it.
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ')
            commands.push_back({line.substr(2, line.find(' ', 2) - 2), {}});
        for (std::size_t at = 0; !commands.empty() && (at = line.find("[--", at)) != line.npos;) {
            // For "[--table NAME]" the search starts behind the dashes and stops at the space, so
            // the text taken from behind the bracket is "--table". An option without a value ends
            // at the closing bracket instead.
            const std::size_t end = line.find_first_of(" ]", at + 3);
            commands.back().second.push_back(line.substr(at + 1, end - at - 1));
            at = end;
        }
    }
    // Guards the parsing above: if it found no commands, the loop below would check nothing and
    // still pass. The count of options after the loop serves the same purpose.
    ASSERT_GE(commands.size(), 20u) << overall.out;
    int options = 0;
    for (const auto& [name, flags] : commands) {
        SCOPED_TRACE(name);
        const CliRun own = runCli({QString::fromStdString(name), "--help"});
        ASSERT_EQ(own.status, 0) << own.err;
        EXPECT_EQ(own.out.rfind("Usage: shelvio-cli " + name + ' ', 0), 0u) << own.out;
        // "help NAME" and "NAME --help" must print the same text.
        EXPECT_EQ(runCli({"help", QString::fromStdString(name)}).out, own.out);
        for (const std::string& flag : flags) {
            ++options;
            // "  --flag VALUE      description", the description never empty.
            const std::size_t at = own.out.find("\n  " + flag);
            ASSERT_NE(at, std::string::npos) << flag << "\n" << own.out;
            // The entry takes in the option's line and the one after it, because a long option may
            // have its description on the next line.
            const std::size_t end = own.out.find('\n', at + 1);
            const std::string entry = own.out.substr(at + 1, own.out.find('\n', end + 1) - at);
            // An option without a description ends early, as "  --json" does at index 7. Text
            // beyond index 30 shows that something follows the name.
            EXPECT_GT(entry.find_last_not_of(" \n"), 30u) << flag << ": " << entry;
        }
    }
    EXPECT_GE(options, 20);
    const CliRun exportHelp = runCli({"export", "--help"});
    EXPECT_NE(exportHelp.out.find("(default: games)"), std::string::npos) << exportHelp.out;

    // Status 1 with the name in the error shows that -h was tried as a file; taken as an option,
    // it would have printed the help with status 0.
    const CliRun dashH = runCli({"export", "--", "-h"});
    EXPECT_EQ(dashH.status, 1);
    EXPECT_NE(dashH.err.find("shelvio-cli: -h: "), std::string::npos) << dashH.err;
    EXPECT_TRUE(dashH.out.empty()) << dashH.out;
}

TEST(CliDemo, TheShippedDemoCatalogueOpens) {
    const CliRun run = runCli({"info", SHELVIO_DEMO});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Table: DetectedGames"), std::string::npos);
}

// Nothing but a regular file is opened: a FIFO without a writer would block the
// reader for ever, a folder is no catalogue or archive.
TEST_F(CliTest, RefusesAnythingButARegularFileBeforeOpeningIt) {
    const QString fifo = QDir(m_dir.path()).filePath("pipe.ldb");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = QDir(m_dir.path()).filePath("folder.ldb");
    ASSERT_TRUE(QDir().mkdir(folder));

    struct Case {
        QStringList arguments;
        const char* message;
    };
    // Each command that reads a file is tried, because each has to make the check itself or
    // through what it calls. The path is the second argument in every case, which the expected
    // message below relies on.
    const Case cases[] = {
        {{"info", fifo}, "is not a regular file"},
        {{"export", fifo}, "is not a regular file"},
        {{"search", fifo, "ID=1"}, "is not a regular file"},
        {{"check", fifo}, "is not a regular file"},
        {{"run", fifo, "1"}, "is not a regular file"},
        {{"list-archive", fifo}, "is not a regular file"},
        {{"extract", fifo, "a.tap", QDir(m_dir.path()).filePath("a.tap")}, "is not a regular file"},
        {{"send-import", fifo}, "is not a regular file"},
        {{"info", folder}, "is a folder, not a file"},
        {{"check", folder, "--save"}, "is a folder, not a file"},
        {{"list-archive", folder}, "is a folder, not a file"},
        {{"send-import", folder}, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, 1);
        // encodeName gives the bytes the program receives as its argument, so the comparison also
        // holds for a temporary folder whose name is not plain ASCII.
        const std::string name = QFile::encodeName(c.arguments[1]).toStdString();
        EXPECT_EQ(run.err, "shelvio-cli: " + name + ": " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliTest, NewKeepsAnExistingFileUnlessForced) {
    // The lambda closes the file again before the program runs. A failed open gives an empty
    // array, which the assertion below catches; otherwise two failed reads could pass for an
    // unchanged file.
    const QByteArray before = [&] {
        QFile existing(m_file);
        return existing.open(QIODevice::ReadOnly) ? existing.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    const CliRun refused = runCli({"new", m_file});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("games.ldb: exists already; --force replaces it"), std::string::npos)
        << refused.err;
    QFile kept(m_file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    kept.close();
    EXPECT_FALSE(QFile::exists(m_file + ".bak"));

    // With --force the four games must be gone, which the load below confirms by an empty table.
    const CliRun forced = runCli({"new", "--force", m_file});
    ASSERT_EQ(forced.status, 0) << forced.err;
    Catalogue catalogue;
    const Result<void> loaded = loadDatabaseFile(m_file.toStdString(), catalogue);
    ASSERT_TRUE(loaded) << loaded.errorString();
    EXPECT_TRUE(catalogue.DetectionTable().IsTableEmpty());
}

// Output that cannot be written is a failure with its reason, never a silent success.
TEST_F(CliTest, OutputThatCannotBeWrittenFails) {
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const QString archive = QDir(m_dir.path()).filePath("t.zip");
    QFile member(QDir(m_dir.path()).filePath("b.tap"));
    ASSERT_TRUE(member.open(QIODevice::WriteOnly));
    member.write(QByteArray(3000, 'b'));
    member.close();
    QProcess zip;
    zip.setWorkingDirectory(m_dir.path());
    zip.start("zip", {"-q", "t.zip", "b.tap"});
    // False as well when zip is not installed, as it then never starts; the archive case is left
    // out and the others still run.
    const bool haveZip = zip.waitForFinished() && zip.exitCode() == 0;

    // These outputs are short and may sit in a buffer until the program ends, so a failure at the
    // last flush has to be noticed too. Help and version text count as output like any other.
    std::vector<QStringList> cases = {
        {"info", m_file},   {"info", m_file, "--json"},
        {"export", m_file}, {"search", m_file, "Game name=J*"},
        {"check", m_file},  {"--help"},
        {"--version"},
    };
    if (haveZip)
        cases.push_back({"list-archive", archive});
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // The second argument sends standard output to /dev/full, a device that refuses every
        // write with "No space left on device". The error still arrives, since standard error is
        // captured separately.
        const CliRun run = runCli(arguments, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "shelvio-cli: cannot write the output: No space left on device\n");
    }
}

// The catalogue commands are in the program itself, which loads no Qt library:
// nothing they use may need one, or every command starts a millisecond later.
TEST(CliProgram, NeedsNoQtLibrary) {
#ifdef __SANITIZE_ADDRESS__
    // Debian's GCC links without --as-needed when a sanitizer is on, so such a
    // build names every library the core links against, used or not.
    GTEST_SKIP() << "a sanitizer build names every library, used or not";
#endif
    QFile program(SHELVIO_CLI);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    // An ELF program keeps the names of the shared libraries it needs as plain text, so searching
    // its bytes is enough and no extra tool is required.
    const QByteArray bytes = program.readAll();
    ASSERT_GT(bytes.size(), 0);
    EXPECT_EQ(bytes.indexOf("libQt6"), -1);
    // The check itself finds a needed library by its name.
    EXPECT_NE(bytes.indexOf("libc.so.6"), -1);
}
