// Warajevo catalogues: the lookup entries of "addition.dbf" (codes and file
// entries, by character position) and whole imports of a golden folder.
#include "importers/warajevoimport.h"

#include "casename.h"
#include "databaseimporttest.h"
#include "goldenfolders.h"
#include "importtesttables.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Fills up with blanks on the right, or cuts a longer text to the length. The entries are read by
// character position, so each part needs its exact width.
std::string padded(const std::string& text, std::size_t length) {
    std::string out = text;
    out.resize(length, ' ');
    return out;
}

// The letter selects the kind of entry, the value is the code as a record stores it, and expected
// is the text that takes its place.
struct CodeCase {
    std::string name;
    char letter;
    std::string value, expected;
};
void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << c.name;
}
// An entry is one letter, four characters of code and then the text: "VARCD  Arcade  " is V, ARCD
// and "Arcade" once the blanks are trimmed. "VARCDSecond" repeats the same letter and code and
// must lose to the entry before it.
const std::vector<std::string> kCodeEntries = {
    "VARCD  Arcade  ", "VARCDSecond", "JARCDNot a game type", "PULTMUltimate",
    "VEMPT",           "VABC",        "TARCD     C:\\X"};
// Only a value of exactly four characters is looked up, and one that is not found comes back as it
// was. "EMPT" does find its entry, but nothing follows the code there, so the result is empty.
// "VABC" is too short to be an entry, so even "ABC " with its blank does not match it.
const CodeCase kCodeCases[] = {
    {"FourCharactersAreLookedUpAndTrimmed", 'V', "ARCD", "Arcade"},
    {"TheLetterChoosesTheEntries", 'J', "ARCD", "Not a game type"},
    {"ThreeCharactersAreNotLookedUp", 'V', "ARC", "ARC"},
    {"AnUnknownCodeStays", 'V', "XXXX", "XXXX"},
    {"LetterCaseOfTheCodeCounts", 'V', "arcd", "arcd"},
    {"AnEntryOfFiveCharactersGivesNothing", 'V', "EMPT", ""},
    {"AnEntryOfFourCharactersIsNoEntry", 'V', "ABC ", "ABC "},
    {"EmptyStaysEmpty", 'P', "", ""},
    {"Authors", 'P', "ULTM", "Ultimate"},
};
class WarajevoCodes : public ::testing::TestWithParam<CodeCase> {};
TEST_P(WarajevoCodes, LookUp) {
    EXPECT_EQ(warajevoCode(kCodeEntries, GetParam().letter, GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, WarajevoCodes, ::testing::ValuesIn(kCodeCases), CaseName());

// The key is what a record stores to name its file: up to eight characters of name and two of
// number, without the letter that starts the entry.
struct EntryCase {
    std::string name;
    std::vector<std::string> entries;
    std::string key;
    WarajevoFile expected;
};
void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.name;
}
// The folder takes 36 characters. Together with the letter and the ten characters of the key this
// makes an entry of 47, the shortest that yields a number and a folder.
const std::string kDir = padded("C:\\GAMES\\ZX", 36);
// The letter decides the file name: T adds ".TAP", S ".Z80" and M ".MDR", while O takes the name
// from the end of the stored path and leaves the rest as the folder. "TJETPAC  01" is thus T,
// "JETPAC" filled up to eight, and "01". At 46 characters the first kinds still give a name, but
// an O entry gives nothing. A volume ID needs the full 60 characters with both parentheses in
// place. A key without an entry becomes the file name itself.
const EntryCase kEntryCases[] = {
    {"TapeEntryGivesStemNumberAndFolder",
     {"TJETPAC  01" + kDir},
     "JETPAC  01",
     {"JETPAC.TAP", "01", "C:\\GAMES\\ZX", ""}},
    {"SnapshotAndMicrodrive",
     {"SATIC    02" + kDir, "MMICRO   03" + kDir},
     "MICRO   03",
     {"MICRO.MDR", "03", "C:\\GAMES\\ZX", ""}},
    {"SnapshotEntry",
     {"SATIC    02" + kDir},
     "ATIC    02",
     {"ATIC.Z80", "02", "C:\\GAMES\\ZX", ""}},
    {"LowerCaseKeyMatches",
     {"TJETPAC  01" + kDir},
     "jetpac  01",
     {"JETPAC.TAP", "01", "C:\\GAMES\\ZX", ""}},
    {"VolumeIdBetweenParentheses",
     {"TJETPAC  01" + kDir + "(TAPE 1     )"},
     "JETPAC  01",
     {"JETPAC.TAP", "01", "C:\\GAMES\\ZX", "TAPE 1"}},
    {"NoVolumeWithoutTheClosingParenthesis",
     {"TJETPAC  01" + kDir + "(TAPE 1     ]"},
     "JETPAC  01",
     {"JETPAC.TAP", "01", "C:\\GAMES\\ZX", ""}},
    {"NoVolumeInFiftyNineCharacters",
     {"TJETPAC  01" + kDir + "(TAPE 1    "},
     "JETPAC  01",
     {"JETPAC.TAP", "01", "C:\\GAMES\\ZX", ""}},
    {"FortySixCharactersGiveOnlyTheName",
     {"TJETPAC  01" + padded("C:\\GAMES\\ZX", 35)},
     "JETPAC  01",
     {"JETPAC.TAP", "", "", ""}},
    {"FortySevenCharactersGiveAll",
     {"TJETPAC  01" + padded("C:\\GAMES\\ZX", 35) + "X"},
     "JETPAC  01",
     {"JETPAC.TAP", "01", padded("C:\\GAMES\\ZX", 35) + "X", ""}},
    {"FullPathEntry",
     {"OWHOLE   07" + padded("C:\\GAMES\\ZX\\JetPac.tap", 36)},
     "WHOLE   07",
     {"JetPac.tap", "07", "C:\\GAMES\\ZX", ""}},
    {"FullPathEntryOfFortySixCharactersHasNoName",
     {"OWHOLE   07" + padded("C:\\GAMES\\ZX\\JetPac.tap", 35)},
     "WHOLE   07",
     {"", "", "", ""}},
    {"TheFirstOfTwoEntriesWins",
     {"TJETPAC  01" + kDir, "SJETPAC  01" + padded("C:\\OTHER", 36)},
     "JETPAC  01",
     {"JETPAC.TAP", "01", "C:\\GAMES\\ZX", ""}},
    {"CodeEntriesAreNoFileEntries",
     {"VJETPAC  01" + kDir},
     "JETPAC  01",
     {"JETPAC  01", "", "", ""}},
    {"ShortKeyTrimmed", {"TJP        " + kDir}, "JP", {"JP.TAP", "", "C:\\GAMES\\ZX", ""}},
    {"TenCharactersOrLessAreNoEntry", {"TJETPAC  0"}, "JETPAC  0", {"JETPAC  0", "", "", ""}},
    {"NoEntryKeepsTheKeyAsName", {"TOTHER   01" + kDir}, "NOKEY", {"NOKEY", "", "", ""}},
    {"EmptyKey", {"T         " + kDir}, "", {"", "", "", ""}},
};
class WarajevoFileEntries : public ::testing::TestWithParam<EntryCase> {};
TEST_P(WarajevoFileEntries, LookUp) {
    // The four fields are compared one by one, so a failure shows which part of the entry was read
    // from the wrong position.
    const WarajevoFile file = warajevoFileEntry(GetParam().entries, GetParam().key);
    EXPECT_EQ(file.fileName, GetParam().expected.fileName);
    EXPECT_EQ(file.number, GetParam().expected.number);
    EXPECT_EQ(file.directory, GetParam().expected.directory);
    EXPECT_EQ(file.volumeId, GetParam().expected.volumeId);
}
INSTANTIATE_TEST_SUITE_P(Cases, WarajevoFileEntries, ::testing::ValuesIn(kEntryCases), CaseName());

class WarajevoFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_dir.path().toStdString();
        // The place where C:\GAMES\ZX from the entries is expected once drive C stands for the
        // "dos" folder. The rows and the folder list below are compared with it.
        m_games = m_root + "/dos/Games/Spectrum";
    }
    // Builds a request in the order in which its parts depend on each other: the files found in
    // the folder, the definitions read from the first of them, one tick for each definition, and
    // the drive map guessed from the folders that the source names. The checks are EXPECT because
    // GoogleTest's ASSERT macros need a function that returns void.
    ImportRequest makeRequest(const std::string& folder, bool nonExisting) {
        ImportRequest request;
        request.source = ImportSource::Warajevo;
        const SourceFolder found = examineSourceFolder(ImportSource::Warajevo, folder);
        EXPECT_TRUE(found.isSourceFolder);
        for (const FoundFile& file : found.mainFiles)
            request.files.push_back({file.path, true});
        std::string error;
        // at() throws if no main file was found, so the test fails there instead of reading past
        // the end of an empty list.
        EXPECT_TRUE(DefinitionsFromTable(request.files.at(0).path, warajevoPredefinitions(),
                                         request.definitions, error))
            << error;
        request.ticked.assign(request.definitions.size(), true);
        request.importNonExisting = nonExisting;
        request.driveMap =
            DriveMap::guess(folder, warajevoSourceDirectories(request.files[0].path, ""));
        return request;
    }
    QTemporaryDir m_dir;
    std::string m_root, m_games;
};

// The order here fixes the order of the values in the expected rows, with the flags last.
const std::vector<std::string> kColumns = {
    "Game name", "Year",      "Game type", "Language", "Author(s)",    "File name",
    "#",         "Directory", "Volume ID", "Remarks",  "Unknown data", "Flags"};

// Compares the DBF files made for these tests with what an independent reader finds in them.
// Otherwise a mistake shared by the writer and the importer would go unnoticed.
TEST_F(WarajevoFolder, TheWriterIsReadAlikeByPythonDbf) {
    const std::string folder = makeWarajevoFolder(m_root);
    if (!havePythonDbf())
        GTEST_SKIP() << "python3-dbf is not installed";
    const std::string lines = pythonDbfRecords(folder + "/Addition.dbf");
    // The nested searches find the third newline, and the added one keeps it, so the first three
    // records are compared with their line ends.
    EXPECT_EQ(lines.substr(0, lines.find('\n', lines.find('\n', lines.find('\n') + 1) + 1) + 1),
              "VARCDArcade\nJENGLEnglish\nPULTMUltimate Play The Game\n");
    const Result<std::vector<std::string>> entries = readWarajevoEntries(folder + "/Addition.dbf");
    ASSERT_TRUE(entries) << entries.errorString();
    std::string ours;
    // Each entry is copied so that its trailing blanks can be cut. The other reader's lines come
    // without them, and the comparison would fail on the padding alone.
    for (std::string entry : *entries) {
        while (!entry.empty() && entry.back() == ' ')
            entry.pop_back();
        ours += entry + "\n";
    }
    EXPECT_EQ(ours, lines);
    const std::string software = pythonDbfRecords(folder + "/SOFTWARE.DBF");
    EXPECT_EQ(software.substr(0, software.find('\n') + 1),
              "Jet Pac\t1983\tARCD\tENGL\tULTM\tJETPAC  01\tUltimate's first\t7\n");
}

TEST_F(WarajevoFolder, ImportsTheFilesTheEntriesName) {
    const std::string folder = makeWarajevoFolder(m_root);
    ImportRequest request = makeRequest(folder, false);
    // The sources name DOS paths. The guess has to find that drive C is this folder, or none of
    // the files could be found.
    EXPECT_EQ(request.driveMap.folder('C'), m_root + "/dos");
    EXPECT_EQ(BuildDestinationList(request.definitions, request.ticked),
              "Game name|Year|Game type|Language|Author(s)|File name|#|Directory|Volume "
              "ID|Remarks|Unknown data");
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportWarajevo(document, request, progress, prompts);
    EXPECT_TRUE(prompts.messages.empty());
    // The folder describes six games, but two have no file on the disk, and this request leaves
    // those out.
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "4 new, 0 updated, 0 unchanged, 0 locked");
    // The codes follow the rules of the lookup tests. "ARC" and "SRB" have three characters and
    // stay, "arcd" fails on letter case, and "PULT" stays because the entry "PULTM..." stands for
    // the code ULTM. The V in the flags appears only on rows whose file was found.
    EXPECT_EQ(gamesRows(document, kColumns),
              (std::vector<RowValues>{{"Jet Pac", "1983", "Arcade", "English",
                                       "Ultimate Play The Game", "JetPac.tap", "01", m_games,
                                       "TAPE 1", "Ultimate's first", "7", "VN"},
                                      {"Atic Atac", "1983", "ARC", "SRB", "XXXX", "aticatac.z80",
                                       "02", m_games, "DISK 2", "", "", "VN"},
                                      {"Micro", "1985", "arcd", "English", "PULT", "Micro.mdr",
                                       "04", m_games, "CARTRIDGE1", "", "", "VN"},
                                      {"Full path", "1984", "Arcade", "", "", "JetPac.tap", "05",
                                       m_games, "CD 1", "", "", "VN"}}));
    // All four games lie in one folder, so it must be entered once and not once for each line.
    EXPECT_EQ(folderPaths(document), std::vector<std::string>{m_games});
}

TEST_F(WarajevoFolder, EntriesWithoutAFileComeWhenAskedFor) {
    const std::string folder = makeWarajevoFolder(m_root);
    // The same source as before, but now games whose file is missing are wanted too.
    ImportRequest request = makeRequest(folder, true);
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportWarajevo(document, request, progress, prompts);
    EXPECT_EQ(mergeSummary(result.merge), "6 new, 0 updated, 0 unchanged, 0 locked");
    const std::vector<RowValues> rows =
        gamesRows(document, {"Game name", "File name", "#", "Directory", "Volume ID", "Flags"});
    ASSERT_EQ(rows.size(), 6u);
    // The two extra games come after the four with files. Their flags lack the V, and their
    // folders stay empty.
    EXPECT_EQ(rows[4], (RowValues{"Short", "SHORT.TAP", "03", "", "", "N"}))
        << "an entry stored with blanks in place of its folder keeps its number";
    // No entry matches this key, so the key itself serves as the file name and there is no number
    // to take over.
    EXPECT_EQ(rows[5], (RowValues{"No entry", "NOKEY", "", "", "", "N"}));
}

TEST_F(WarajevoFolder, WithoutAdditionNothingIsImported) {
    const std::string folder = makeWarajevoFolder(m_root, false);
    // Put together by hand, because makeRequest expects the folder to be recognised as a complete
    // source.
    ImportRequest request;
    request.source = ImportSource::Warajevo;
    request.files = {{folder + "/SOFTWARE.DBF", true}};
    request.definitions = warajevoPredefinitions();
    request.ticked.assign(request.definitions.size(), true);
    CatalogueDocument document;
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportWarajevo(document, request, progress, prompts);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kAdditionError});
    // Without the lookup entries the import ends before it reads a record. No merge takes place
    // and no progress is started.
    EXPECT_EQ(result.merges, 0);
    EXPECT_EQ(progress.starts, 0);

    // A file that is present but cannot be read as a table has to end in the same way as a missing
    // one.
    writeBytes(folder + "/ADDITION.DBF", "\x03 broken");
    // The messages pile up over several imports, so the first one is removed before the second is
    // checked.
    prompts.messages.clear();
    EXPECT_EQ(ImportWarajevo(document, request, progress, prompts).merges, 0);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kAdditionError});
}

TEST_F(WarajevoFolder, AStopDropsEveryRow) {
    const std::string folder = makeWarajevoFolder(m_root);
    ImportRequest request = makeRequest(folder, false);
    CatalogueDocument document;
    // The number makes the progress display ask for a stop at position 3, and no later position is
    // reported after it.
    RecordingProgress progress(3);
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportWarajevo(document, request, progress, prompts);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.merges, 0);
    EXPECT_EQ(progress.starts, 2) << "the lookup entries, then the records";
    // Each start is matched by a finish even though the second pass was stopped, so no progress
    // display is left open.
    EXPECT_EQ(progress.finishes, 2);
    EXPECT_EQ(progress.allPositions, (std::vector<int>{1, 2, 3}));
    CatalogueDocument fresh;
    // Compared with an untouched document and not with an empty list, so the check holds whatever
    // rows a new catalogue shows.
    EXPECT_EQ(gamesRows(document, {"ID", "Game name"}), gamesRows(fresh, {"ID", "Game name"}))
        << "nothing merged";
}

} // namespace

// Without SOFTWARE.DBT the memos cannot be read: their cells stay as they were.
TEST_F(WarajevoFolder, AMissingMemoFileLeavesTheCellsAndIsTold) {
    const std::string folder = makeWarajevoFolder(m_root);
    ImportRequest request = makeRequest(folder, false);
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    // The first import fills the Remarks while the memo file is still there. The check after it is
    // an ASSERT, since the rest of the test means nothing without that text.
    ImportWarajevo(document, request, progress, prompts);
    ASSERT_EQ(gamesRows(document, {"Game name", "Remarks"})[0],
              (RowValues{"Jet Pac", "Ultimate's first"}));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + "/SOFTWARE.DBT")));
    const DatabaseImportResult result = ImportWarajevo(document, request, progress, prompts);
    // The second import finds the same four games again. The memo it could not read must not count
    // as an empty text, or the first game would be updated and lose its remark.
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "0 new, 0 updated, 4 unchanged, 0 locked");
    // Only one of the four games has a remark, so only one value is counted as unreadable.
    EXPECT_EQ(result.unreadable, 1);
    EXPECT_EQ(gamesRows(document, {"Game name", "Remarks"})[0],
              (RowValues{"Jet Pac", "Ultimate's first"}));
    // The same prompts served both imports, so this single message also shows that the first one
    // had nothing to report.
    ASSERT_EQ(prompts.messages.size(), 1u);
    // With position 0, rfind can match only at the very start, so this compares the beginning of
    // the message and leaves the rest of its wording open.
    EXPECT_EQ(prompts.messages[0].rfind("OPIS: 1 value could not be read", 0), 0u)
        << prompts.messages[0];
}
