#include "importers/textimport.h"

#include "archivetools.h"
#include "casename.h"
#include "catalogue/flags.h"
#include "clirun.h"
#include "fifo.h"
#include "importtesttables.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// A catalogue as a new one is made, without the File size column.
struct ProposalCase {
    // The column is a heading as a text file spells it. The proposal is the exact pick list entry
    // expected for it, and an empty one means that nothing is proposed.
    std::string name, column, proposal;
};
// GoogleTest finds this function by the argument's type and uses it to print a parameter. Without
// it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ProposalCase& c, std::ostream* out) {
    *out << c.name;
}

// A leading star marks a standard column that the catalogue lacks and that an import would have to
// add. "Size" therefore gives "*File size", while "Program name" gives plain "Game name", which is
// already there. "File type" gets nothing, although it is a known alias, because its column is
// neither present nor standard.
const ProposalCase kProposalCases[] = {
    {"SameNameOtherCase", "game NAME", "Game name"},
    {"AssociationToPresentColumn", "Program name", "Game name"},
    {"AssociationInTableOrder", "Authors", "Author(s)"},
    {"MissingStandardColumnKeepsItsStar", "Size", "*File size"},
    {"MissingStandardColumnByName", "crc", "*CRC"},
    {"AliasOfAnAbsentNonStandardColumn", "File type", ""},
    {"Unknown", "Rating", ""},
    {"KeyColumn", "#", "#"},
};

class ProposalTable : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ProposalTable, ProposesTheDestination) {
    CatalogueDocument document;
    // The proposals are drawn from this list, so they depend on the columns that a new document
    // starts with.
    const auto pickList = importPickList(document.DetectionTable());
    EXPECT_EQ(ProposeDestination(pickList, GetParam().column), GetParam().proposal);
}

INSTANTIATE_TEST_SUITE_P(Names, ProposalTable, ::testing::ValuesIn(kProposalCases), CaseName());

TEST(ImportPickList, OffersIgnoreThenColumnsThenMissingStandardColumns) {
    CatalogueDocument document;
    const auto list = importPickList(document.DetectionTable());
    // The size is asserted, not just expected, because the lines below index the list and read its
    // last entry.
    ASSERT_GT(list.size(), 3u);
    EXPECT_EQ(list[0], "<ignore data>");
    // The line's ID is the catalogue's own: never offered.
    EXPECT_EQ(list[1], "Flags");
    EXPECT_EQ(std::count(list.begin(), list.end(), "ID"), 0);
    // The last entry carries a star, so the columns still to be made stand behind the ones already
    // present.
    EXPECT_EQ(list.back(), "*Coded problems");
    EXPECT_EQ(std::count(list.begin(), list.end(), "*File size"), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), "*Game name"), 0)
        << "present columns get no star entry";
}

struct MappingCase {
    // The heading is the file's first line with tabs between the names. The ignore list names
    // columns that are dropped without asking.
    std::string name, heading, ignore;
    bool dialogShown;
    std::string destinations; // "" with dialogShown: the dialog's choices kept
};
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

// The destinations are joined with '|' and keep an empty piece for each ignored column, so the
// pieces still match the file's cells by position. "Name\tFound?\tSource" with both later columns
// ignored gives "Game name||": one name and two empty pieces.
const MappingCase kMappingCases[] = {
    {"AllProposedNoDialog", "Name\tYear\tSize", "", false, "Game name|Year|File size"},
    {"UnknownColumnAsksAndIsIgnored", "Name\tRating", "", true, "Game name|"},
    {"IgnoreListAvoidsTheDialog", "Name\tFound?\tSource", kSiblingIgnoreList, false, "Game name||"},
    {"TwoColumnsIntoOneNewColumn", "Size\tFile size", "", false, "File size|File size"},
};

class MappingTable : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTable, MapsTheHeading) {
    const MappingCase& c = GetParam();
    CatalogueDocument document;
    TDatabaseGrid& games = document.DetectionTable();
    // Taken before the mapping, since mapping a heading can itself add columns to the grid.
    const int columns = games.ColCount();
    bool shown = false;
    std::string heading = c.heading;
    // The heading goes in as the file's line and comes back as the list of destinations, which is
    // why a copy of the parameter is passed.
    ASSERT_TRUE(MapImportColumns(
        games, heading, c.ignore,
        [&shown](std::vector<ColumnMapping>& mapping, const std::vector<std::string>&) {
            // Only a call of the dialog sets this, so the flag tells whether the heading could be
            // mapped without asking.
            shown = true;
            for (const ColumnMapping& row : mapping)
                EXPECT_TRUE(row.destination != kIgnoreData || row.column != "Rating");
            return true;
        }));
    EXPECT_EQ(shown, c.dialogShown);
    EXPECT_EQ(heading, c.destinations);
    // A new catalogue has no File size column, so its name among the destinations means that one
    // had to be made. "Size\tFile size" names it twice, yet the count may grow by one only.
    const bool createsSize = c.destinations.find("File size") != std::string::npos;
    EXPECT_EQ(games.ColCount(), columns + (createsSize ? 1 : 0))
        << "a new standard column is made once";
}

INSTANTIATE_TEST_SUITE_P(Headings, MappingTable, ::testing::ValuesIn(kMappingCases), CaseName());

TEST(MapImportColumns, CancelChangesNothing) {
    CatalogueDocument document;
    TDatabaseGrid& games = document.DetectionTable();
    const std::string columns = games.DatabaseColumns();
    // "Size" would need a new column and "Rating" forces the dialog to open. A column made before
    // the answer came would therefore show up in the comparison below.
    std::string heading = "Size\tRating";
    EXPECT_FALSE(MapImportColumns(
        games, heading, "",
        [](std::vector<ColumnMapping>&, const std::vector<std::string>&) { return false; }));
    EXPECT_EQ(heading, "Size\tRating");
    EXPECT_EQ(games.DatabaseColumns(), columns);
}

class TextFile : public ::testing::Test {
protected:
    // Each call writes to the same file name, so a path returned earlier stands for the newest
    // data. A test must be done with one text before it writes the next.
    std::string write(const QByteArray& data) {
        const QString path = m_dir.filePath("import.txt");
        writeFile(path, data);
        return native(path);
    }
    // Removed with its contents when the fixture is destroyed. GoogleTest builds a new fixture for
    // each test, so no file is carried over from one to another.
    QTemporaryDir m_dir;
};

struct RefusalCase {
    std::string name;
    QByteArray data;
    std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// TextFile already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base with it.
class TextRefusals : public TextFile, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TextRefusals, RefuseWithTheMessageAndChangeNothing) {
    CatalogueDocument document;
    ScriptedUserInterface ui(Answer::No);
    RecordingProgress progress;
    // Kept for the comparison after the refusal. The column list would reveal a column added by
    // the mapping even if no line had been imported.
    const std::string columns = document.DetectionTable().DatabaseColumns();
    EXPECT_FALSE(ImportTextFile(document, write(GetParam().data), "", nullptr, ui, progress));
    // The whole list is compared, so the refusal has to give exactly one message and ask nothing
    // else.
    EXPECT_EQ(ui.messages, std::vector<std::string>{GetParam().message});
    EXPECT_EQ(progress.starts, 0);
    EXPECT_EQ(document.DetectionTable().DatabaseColumns(), columns);
    EXPECT_FALSE(document.HasChanged());
}

// The heading is whatever stands before the first line end, so a file that starts with "\r\n" has
// an empty one even though a game follows. A tab at the end of the heading opens one more column
// with no name, just as two adjacent tabs do in the middle.
const RefusalCase kRefusals[] = {
    {"EmptyFile", "", "Empty text file!"},
    {"EmptyHeading", "\r\nJetpac\r\n", "Empty heading line - cannot detect columns!"},
    {"HeadingEndsWithTab", "Name\tYear\t\r\nJetpac\t1983\r\n",
     "Text file contains empty column headers!"},
    {"TwoAdjacentTabs", "Name\t\tYear\nJetpac\t\t1983\n",
     "Text file contains empty column headers!"},
};

INSTANTIATE_TEST_SUITE_P(Files, TextRefusals, ::testing::ValuesIn(kRefusals), CaseName());

// Files other programs write: a byte-order mark, UTF-16, a DOS end-of-file byte.
struct EncodingCase {
    std::string name;
    QByteArray data;
    std::string message; // empty: read as "Name\tYear" and one row "Jetpac\t1983"
};
void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name;
}

// Puts the byte-order mark first and then the two bytes of each code unit in the chosen order. 'N'
// is 0x004E, so it becomes 4E 00 in little-endian order and 00 4E in big-endian order.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

// The byte 0x1A at the end must neither form a third line nor stick to "1983". The text without a
// mark is given with its length of 16, because a QByteArray made from a plain literal would stop
// at the first NUL, right after the "N".
const EncodingCase kEncodings[] = {
    {"Utf8ByteOrderMark", "\xEF\xBB\xBFName\tYear\r\nJetpac\t1983\r\n", ""},
    {"Utf16LittleEndian", utf16("Name\tYear\r\nJetpac\t1983\r\n", true), ""},
    {"Utf16BigEndian", utf16("Name\tYear\r\nJetpac\t1983\r\n", false), ""},
    {"DosEndOfFile", "Name\tYear\r\nJetpac\t1983\r\n\x1a", ""},
    {"DosEndOfFileWithoutLineEnd", "Name\tYear\r\nJetpac\t1983\x1a", ""},
    {"Utf16WithoutMark", QByteArray("N\0a\0m\0e\0\t\0Y\0\r\0\n\0", 16),
     "Text file holds NUL bytes (UTF-16 without a byte-order mark?) - save it as UTF-8!"},
};

class TextEncodings : public TextFile, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(TextEncodings, AreReadOrRefusedClearly) {
    std::vector<std::string> lines;
    // The returned text is the error message and an empty one means success. The lines come back
    // through the second argument and are compared only in that case.
    const std::string message = readImportText(write(GetParam().data), lines);
    EXPECT_EQ(message, GetParam().message);
    if (GetParam().message.empty()) {
        EXPECT_EQ(lines, (std::vector<std::string>{"Name\tYear", "Jetpac\t1983"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TextEncodings, ::testing::ValuesIn(kEncodings), CaseName());

// What the merge cannot take whole is refused before anything changes.
TEST_F(TextFile, AMappingThatCannotBeMergedIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        QByteArray data;
        std::string message;
    };
    // Longer than the 65,535 bytes that a cell can hold.
    const std::string longName(70000, 'x');
    const Case cases[] = {
        {"TwoFolderColumns", "Directory\tFolder\tFile name\n/zx\t/raw\ta.tap\n",
         "import columns 1 and 2 both go to \"Directory\": a line's key column takes one import "
         "column"},
        {"TwoFileNameColumns", "File name\tFile\n a.tap\tb.tap\n",
         "import columns 1 and 2 both go to \"File name\": a line's key column takes one import "
         "column"},
        {"ALongCell",
         QByteArray("File name\tName\na.tap\tshort\nb.tap\t") +
             QByteArray::fromStdString(longName) + "\n",
         "line 3, column \"Game name\": 70000 bytes, more than the 65,535 bytes a cell can "
         "hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDocument document;
        ScriptedUserInterface ui(Answer::No);
        RecordingProgress progress;
        // Stands in for a user who sends "Folder" to the same key column as "Directory". The other
        // cases have no such column, so for them it accepts the mapping as it is.
        const MappingDialog folderToo = [](std::vector<ColumnMapping>& mapping,
                                           const std::vector<std::string>&) {
            for (ColumnMapping& row : mapping)
                if (row.column == "Folder")
                    row.destination = "Directory";
            return true;
        };
        EXPECT_FALSE(ImportTextFile(document, write(c.data), "", folderToo, ui, progress));
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(progress.starts, 0);
        EXPECT_TRUE(document.DetectionTable().IsTableEmpty());
    }
}

// What stands where the text file should be, and what the import says.
TEST_F(TextFile, NoFileToReadIsRefusedWithoutWaiting) {
    const std::string absent = native(m_dir.filePath("absent.txt"));
    const std::string fifo = native(m_dir.filePath("pipe.txt"));
    // Opening a named pipe for reading normally waits until something opens it for writing. An
    // import that opened it like an ordinary file could hang here.
    ASSERT_TRUE(makeFifo(fifo));
    const std::string folder = native(m_dir.filePath("folder.txt"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const struct {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"Missing", absent, "Text file not found!"},
        {"NamedPipe", fifo, "Error reading text file!"},
        {"Folder", folder, "Error reading text file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDocument document;
        ScriptedUserInterface ui(Answer::No);
        RecordingProgress progress;
        // Starts as true, so the check below passes only if the import really came back with
        // false.
        bool imported = true;
        // The pipe is handed to the helper in all three cases, and its result tells whether the
        // import came to an end. The outcome itself leaves the lambda through the captured
        // variable.
        EXPECT_TRUE(finishesBesideFifo(
            fifo, [&] { imported = ImportTextFile(document, c.file, "", nullptr, ui, progress); }));
        EXPECT_FALSE(imported);
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(document.DetectionTable().IsTableEmpty());
    }
}

// Line ends of all three kinds in one file, and an empty line between a CR
// and an LF that come the other way round.
TEST_F(TextFile, MixedLineEndsSplitWhereEachEnds) {
    std::vector<std::string> lines;
    // The CR and LF after "Pssst" count as one end. In "\n\r" the LF ends "Cookie" and the CR then
    // ends an empty line. "Tranz Am" has no line end at all and still counts as a line.
    EXPECT_EQ(readImportText(write("Name\rJetpac\nPssst\r\nCookie\n\rTranz Am"), lines), "");
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Name", "Jetpac", "Pssst", "Cookie", "", "Tranz Am"}));
}

TEST_F(TextFile, ImportsEveryLineEndingAndMergesAfterTheHeading) {
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        CatalogueDocument document;
        ScriptedUserInterface ui(Answer::No);
        RecordingProgress progress;
        MergeResult result;
        // The line end directly follows "Size", so a CR left on the heading would spoil the name
        // of the last column and File size would not be filled.
        const QByteArray data =
            "Name\tYear\tSize" + end + "Jetpac\t1983\t16" + end + "Atic Atac\t1983\t48" + end;
        ASSERT_TRUE(ImportTextFile(document, write(data), "", nullptr, ui, progress, &result));
        EXPECT_EQ(result.added, 2) << end.toHex().toStdString();
        TDatabaseGrid& games = document.DetectionTable();
        // The column exists only because the import made it. The index is asserted before it is
        // used to read a cell.
        ASSERT_GE(games.ColumnIndex("File size"), 0);
        // Row 2 is the second imported line, so the games start at row 1.
        EXPECT_EQ(games.cell(games.ColumnIndex("Game name"), 2), "Atic Atac");
        EXPECT_EQ(games.cell(games.ColumnIndex("File size"), 2), "48");
        EXPECT_EQ(games.cell(games.ColumnIndex("Flags"), 2), "N");
    }
}

// ---- shelvio-cli import-tab ---------------------------------------------------

// The export without its Flags column (the second): the flags of imported
// lines tell what the import did.
std::string withoutFlags(const std::string& exported) {
    std::string out;
    std::size_t start = 0;
    while (start < exported.size()) {
        std::size_t end = exported.find('\n', start);
        // A last line without a newline is taken up to the end of the text. It gets a newline in
        // the result like the others.
        if (end == std::string::npos)
            end = exported.size();
        const std::string line = exported.substr(start, end - start);
        const std::size_t first = line.find('\t');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        // Cuts from the first tab up to the second and keeps the second as the separator:
        // "a\tN\tb" has tabs at 1 and 3 and becomes "a\tb". A line with fewer than two tabs has no
        // such column and is copied whole.
        out += second == std::string::npos ? line : line.substr(0, first) + line.substr(second);
        out += '\n';
        start = end + 1;
    }
    return out;
}

TEST_F(TextFile, ExportImportsBackLosslessly) {
    // A catalogue with folders, an archive member and awkward texts.
    const QString source = m_dir.filePath("source.ldb");
    ASSERT_EQ(runCli({"new", source}).status, 0);
    ASSERT_EQ(
        runCli({"add", source, "Directory=/zx/tapes", "File name=jetpac.tap", "Game name=Jetpac"})
            .status,
        0);
    // This line combines an archive member, a number and a name with a backslash and quotes, which
    // are the characters most likely to suffer on the way through a text file.
    ASSERT_EQ(runCli({"add", source, "Directory=/zx/zips", "File name=a.tzx", "Archive=pack.zip\\",
                      "#=2", "Game name=Back\\slash \"quoted\"", "Year=1984"})
                  .status,
              0);
    ASSERT_EQ(runCli({"add", source, "Game name=No folder", "Publisher=Ultimate"}).status, 0);
    // export writes folders as paths and says that its cells come escaped.
    const CliRun exported = runCli({"export", source});
    ASSERT_EQ(exported.status, 0);
    const std::string text = write(QByteArray::fromStdString(exported.out));

    const QString target = m_dir.filePath("target.ldb");
    ASSERT_EQ(runCli({"new", target}).status, 0);
    // An empty destination after "Flags=" leaves that column out, so the new lines get the flags
    // of an import and not those of the source.
    CliRun run = runCli({"import-tab", target, QString::fromStdString(text), "--map", "Flags="});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the IDs are left out quietly";
    EXPECT_EQ(run.out, "3 new, 0 updated, 0 unchanged, 0 locked\n");
    const CliRun back = runCli({"export", target});
    EXPECT_EQ(withoutFlags(back.out), withoutFlags(exported.out));
    // Makes sure that the helper really took something away. If it returned its input, the
    // comparison above would prove less than it seems to.
    EXPECT_NE(withoutFlags(exported.out), exported.out);

    // The same file again (--escaped changes nothing for export's own file):
    // the lines with a location are found and unchanged; a line with neither
    // folder, file name, archive nor number is always new, with an ID of its own.
    run = runCli(
        {"import-tab", target, QString::fromStdString(text), "--escaped", "--map", "Flags="});
    EXPECT_EQ(run.out, "1 new, 0 updated, 2 unchanged, 0 locked\n");
    const CliRun ids = runCli({"export", target, "--ids"});
    std::set<std::string> seen;
    std::size_t lines = 0;
    // The two nested searches step over the first two lines of the output, and the walk begins at
    // the third. From there the text up to the first tab of each line is its ID. The newline at
    // the very end puts start at the size of the text, which ends the loop.
    for (std::size_t start = ids.out.find('\n', ids.out.find('\n') + 1) + 1; start < ids.out.size();
         start = ids.out.find('\n', start) + 1) {
        ++lines;
        seen.insert(ids.out.substr(start, ids.out.find('\t', start) - start));
    }
    // Three lines from the first import and the one without a location that the second import
    // added again.
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(seen.size(), 4u) << "every line has its own ID";
    // The ID cannot be filled by an explicit mapping either. This ends with status 2, as the
    // unusable mappings in the next test do.
    EXPECT_EQ(runCli({"import-tab", target, QString::fromStdString(text), "--map", "ID=ID"}).status,
              2);
}

TEST_F(TextFile, CommandLineNamesUnmappedColumnsAndHonoursMapAndIgnore) {
    const QString catalogue = m_dir.filePath("c.ldb");
    ASSERT_EQ(runCli({"new", catalogue}).status, 0);
    // Each column takes another route: "Program" is recognised by itself, "Rating" has no
    // destination, "Votes" is ignored and "Where" is mapped by hand.
    const QString text = QString::fromStdString(
        write("Program\tRating\tVotes\tWhere\r\nJetpac\t9\t100\tshelf 2\r\n"));
    // The ignore list says "votes" while the file says "Votes", so letter case must not matter
    // there.
    CliRun run =
        runCli({"import-tab", catalogue, text, "--ignore", "votes", "--map", "Where=Language"});
    // A column without a destination is only reported. The rest of the line is imported and the
    // run counts as a success.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1 new, 0 updated, 0 unchanged, 0 locked\n");
    EXPECT_NE(run.err.find("\"Rating\" has no destination"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Votes"), std::string::npos) << "an ignored column is not named";
    const CliRun out = runCli({"search", catalogue, "Game name=Jetpac"});
    EXPECT_NE(out.out.find("shelf 2"), std::string::npos) << out.out;

    // A destination that the catalogue does not know and a column that the file does not have both
    // give status 2. The refused file further down gives 1, so a script can tell a wrong option
    // from a bad file.
    EXPECT_EQ(runCli({"import-tab", catalogue, text, "--map", "Where=Nowhere"}).status, 2);
    EXPECT_EQ(runCli({"import-tab", catalogue, text, "--map", "Missing=Year"}).status, 2);
    const CliRun refused =
        runCli({"import-tab", catalogue, QString::fromStdString(write("Name\t\r\nX\r\n"))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Text file contains empty column headers!"), std::string::npos);
}

} // namespace
