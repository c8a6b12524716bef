// SpecBase catalogues: a dBase III table with memos, written by the tests'
// writer (and read back by python3-dbf where it is installed), imported into
// a catalogue.
#include "importers/specbaseimport.h"

#include "casename.h"
#include "databaseimporttest.h"
#include "goldenfolders.h"
#include "importtesttables.h"

#include <QTemporaryDir>

namespace {

// One row of the model tests; name labels the case, value goes in and expected has to come out.
struct ModelCase {
    std::string name, value, expected;
};
void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.name;
}
// A code is matched after trimming and in any letter case (" tmx ", "inv"). A value without a
// translation keeps its spelling and loses only the blanks around it.
const ModelCase kModelCases[] = {
    {"TimexWithBlanksInAnyCase", " tmx ", "Timex"},
    {"Sixteen", "16", "16k"},
    {"PlusTwoA", "+2A", "+2A"},
    {"Tk", "TK", "TK 90X/95"},
    {"Inves", "inv", "INVes Spectrum+"},
    {"Sam", "SAM", "SAM Coupe"},
    {"Scorpion", "SCO", "Scorpion"},
    {"UnknownStaysTrimmed", " ZX81 ", "ZX81"},
    {"EmptyStaysEmpty", "", ""},
};
class SpecBaseModels : public ::testing::TestWithParam<ModelCase> {};
TEST_P(SpecBaseModels, Translate) {
    EXPECT_EQ(specBaseModel(GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SpecBaseModels, ::testing::ValuesIn(kModelCases), CaseName());

class SpecBaseFolder : public ::testing::Test {
protected:
    // m_games is the folder in its spelling on disk, which the tests expect in the Directory
    // column although the table gives C:\GAMES\SPECTRUM.
    void SetUp() override {
        m_root = m_dir.path().toStdString();
        m_folder = makeSpecBaseFolder(m_root);
        m_games = m_root + "/dos/Games/Spectrum";
    }
    // The steps build on each other: the files found give the table, its fields give the
    // definitions, their number gives the size of ticked, and the folders named in the table give
    // the drive map. The checks are EXPECT because the ASSERT macros can't be used in a function
    // that returns a value; if no file was found, at(0) throws and the test fails there.
    ImportRequest makeRequest(bool nonExisting) {
        ImportRequest request;
        request.source = ImportSource::SpecBase;
        const SourceFolder found = examineSourceFolder(ImportSource::SpecBase, m_folder);
        EXPECT_TRUE(found.isSourceFolder);
        for (const FoundFile& file : found.mainFiles)
            request.files.push_back({file.path, false}); // the first entry, ticked or not
        std::string error;
        EXPECT_TRUE(DefinitionsFromTable(request.files.at(0).path, specBasePredefinitions(),
                                         request.definitions, error))
            << error;
        request.ticked.assign(request.definitions.size(), true);
        request.importNonExisting = nonExisting;
        request.driveMap =
            DriveMap::guess(m_folder, specBaseDosDirectories(request.files[0].path, ""));
        return request;
    }
    QTemporaryDir m_dir;
    std::string m_root, m_folder, m_games;
};

// The first eight are the destinations of the table's definitions, in their order; the expected
// rows follow it and end with the flags.
const std::vector<std::string> kColumns = {"File name", "Game name",    "File size",
                                           "Model",     "Year",         "Remarks",
                                           "Directory", "Unknown data", "Flags"};

TEST_F(SpecBaseFolder, TheWriterIsReadAlikeByPythonDbf) {
    if (!havePythonDbf())
        GTEST_SKIP() << "python3-dbf is not installed";
    // Shows the raw values the import starts from: "12 345" with a blank, " tmx" untranslated, a
    // TAB inside the memo, and one folder written with and without a backslash at its end. The
    // deleted record of the table is not listed.
    EXPECT_EQ(
        pythonDbfRecords(m_folder + "/SPECBASE.DBF"),
        "JETPAC.TAP\tJet Pac\t12 345\t tmx\t1983\tShoot\tthe aliens\tC:\\GAMES\\SPECTRUM\\\t9\n"
        "ATICATAC.Z80\tAtic Atac\t49179\tZX81\t1983\t\tC:\\GAMES\\SPECTRUM\t\n"
        "MISSING.TAP\tMissing\t\t\t\t\tC:\\GAMES\\EMPTY\\\t1\n");
}

TEST_F(SpecBaseFolder, ImportsTheRecordsWhoseFilesExist) {
    ImportRequest request = makeRequest(false);
    EXPECT_EQ(request.driveMap.folder('C'), m_root + "/dos")
        << "drive C is the ancestor that holds GAMES\\SPECTRUM";
    ASSERT_EQ(request.definitions.size(), 8u);
    EXPECT_EQ(BuildDestinationList(request.definitions, request.ticked),
              "File name|Game name|File size|Model|Year|Remarks|Directory|Unknown data");
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_TRUE(prompts.messages.empty());
    // MISSING.TAP is left out, because there is no such file and missing ones were not asked for.
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "2 new, 0 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(gamesRows(document, kColumns),
              (std::vector<RowValues>{
                  {"JetPac.tap", "Jet Pac", "12345", "Timex", "1983", "Shoot the aliens", m_games,
                   "9", "VN"},
                  {"aticatac.z80", "Atic Atac", "49179", "ZX81", "1983", "", m_games, "", "VN"}}))
        << "a TAB of a memo becomes a blank: it would shift the row's fields";
    EXPECT_EQ(folderPaths(document), std::vector<std::string>{m_games})
        << "\"C:\\GAMES\\SPECTRUM\\\" and \"C:\\GAMES\\SPECTRUM\" are one folder";
}

TEST_F(SpecBaseFolder, MissingFilesComeWithTheirFolderOnDisk) {
    ImportRequest request = makeRequest(true);
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    // Compared without countsOf, so this also shows that the summary names no skipped rows.
    EXPECT_EQ(mergeSummary(result.merge), "3 new, 0 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(gamesRows(document, {"File name", "Directory", "Unknown data", "Flags"}).back(),
              (RowValues{"MISSING.TAP", m_root + "/dos/Games/Empty", "1", "IN"}));
    EXPECT_EQ(progress.last().caption, kCalculatingImportCaption);
}

TEST_F(SpecBaseFolder, OnlyTickedDefinitionsAndTheForcedOnesMakeTheRow) {
    ImportRequest request = makeRequest(false);
    // Leaves only the kinds SpecBase can't do without and the model. The title is not ticked, so
    // "Kept name" survives the update, and the new line of aticatac.z80 gets no game name.
    for (std::size_t i = 0; i < request.definitions.size(); ++i)
        request.ticked[i] = isForcedKind(ImportSource::SpecBase, request.definitions[i].Kind) ||
                            request.definitions[i].SourceName == "MACHINE";
    CatalogueDocument document;
    fillLines(document, {{m_games, "JetPac.tap", "", "", "Kept name", ""}});
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "1 new, 1 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(gamesRows(document, {"File name", "Game name", "Model", "Flags"}),
              (std::vector<RowValues>{{"JetPac.tap", "Kept name", "Timex", "VU"},
                                      {"aticatac.z80", "", "ZX81", "VN"}}));
}

// Rows are gathered while the table is read and merged afterwards. A stop in the reading thus
// comes before any change: no merge is counted, and the old line keeps its N, which a merge would
// have replaced.
TEST_F(SpecBaseFolder, AStopDropsEveryRow) {
    ImportRequest request = makeRequest(true);
    CatalogueDocument document;
    fillLines(document, {{m_games, "JetPac.tap", "", "", "Kept", "N"}});
    RecordingProgress progress(2);
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.merges, 0);
    EXPECT_EQ(progress.last().caption, kDatabaseImportCaption);
    EXPECT_EQ(progress.last().maximum, 4) << "the table's records, the deleted one too";
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_EQ(gamesRows(document, {"File name", "Game name", "Flags"}),
              (std::vector<RowValues>{{"JetPac.tap", "Kept", "N"}}))
        << "the catalogue is unchanged, even its flags";
}

TEST_F(SpecBaseFolder, AnUnreadableTableIsToldAndNothingIsMerged) {
    ImportRequest request = makeRequest(false);
    // Has to come after makeRequest, which reads the definitions from the same table and would
    // fail on these bytes.
    writeBytes(request.files[0].path, "\x83 not a table");
    CatalogueDocument document;
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_EQ(result.merges, 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_FALSE(prompts.messages[0].empty());
    // The table is refused before any progress is started, so there is nothing to finish either.
    EXPECT_EQ(progress.starts, 0);
    request.files.clear();
    EXPECT_EQ(ImportSpecBase(document, request, progress, prompts).merges, 0)
        << "an empty found-files list imports nothing";
}

} // namespace

// A memo pointing past the end of its file is told and leaves the cell as it
// was; the rest of the record is merged.
TEST_F(SpecBaseFolder, AMemoThatCannotBeReadLeavesTheCellAndIsTold) {
    ImportRequest request = makeRequest(false);
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    ImportSpecBase(document, request, progress, prompts);
    // Makes sure the memo was read the first time; otherwise the same check at the end would prove
    // nothing about keeping it.
    ASSERT_EQ(gamesRows(document, {"Game name", "Remarks"})[0],
              (RowValues{"Jet Pac", "Shoot the aliens"}));
    // The table still points to the memo's block, but the file now ends before it.
    writeBytes(m_folder + "/SPECBASE.DBT", std::string(512, '\0')); // the header block only
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    // Jet Pac counts as unchanged, so the failed memo was not taken for an empty value, which
    // would have cleared Remarks and made an update.
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "0 new, 0 updated, 2 unchanged, 0 locked");
    EXPECT_EQ(result.unreadable, 1);
    EXPECT_EQ(gamesRows(document, {"Game name", "Remarks"})[0],
              (RowValues{"Jet Pac", "Shoot the aliens"}));
    // Both imports share these prompts, so a single message also means that the first import told
    // nothing.
    ASSERT_EQ(prompts.messages.size(), 1u);
    // rfind with position 0 can match only at the start, so this compares a prefix; the reason
    // that follows it is left open.
    EXPECT_EQ(
        prompts.messages[0].rfind("REMARKS: 1 value could not be read (the first in record 1: ", 0),
        0u)
        << prompts.messages[0];
    EXPECT_EQ(result.messages, prompts.messages);
}
