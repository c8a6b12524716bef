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

struct ModelCase {
    std::string name, value, expected;
};
void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.name;
}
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
    EXPECT_EQ(SpecBaseModel(GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SpecBaseModels, ::testing::ValuesIn(kModelCases), CaseName());

class SpecBaseFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_dir.path().toStdString();
        m_folder = MakeSpecBaseFolder(m_root);
        m_games = m_root + "/dos/Games/Spectrum";
    }
    ImportRequest Request(bool nonExisting) {
        ImportRequest request;
        request.source = ImportSource::SpecBase;
        const SourceFolder found = ExamineSourceFolder(ImportSource::SpecBase, m_folder);
        EXPECT_TRUE(found.isSourceFolder);
        for (const FoundFile& file : found.mainFiles)
            request.files.push_back({file.path, false}); // the first entry, ticked or not
        std::string error;
        EXPECT_TRUE(DefinitionsFromTable(request.files.at(0).path, SpecBasePredefinitions(),
                                         request.definitions, error))
            << error;
        request.ticked.assign(request.definitions.size(), true);
        request.importNonExisting = nonExisting;
        request.driveMap = DriveMap::Guess(
            m_folder, SourceDosDirectories(ImportSource::SpecBase, request.files[0].path, ""));
        return request;
    }
    QTemporaryDir m_dir;
    std::string m_root, m_folder, m_games;
};

const std::vector<std::string> kColumns = {"File name", "Game name",    "File size",
                                           "Model",     "Year",         "Remarks",
                                           "Directory", "Unknown data", "Flags"};

TEST_F(SpecBaseFolder, TheWriterIsReadAlikeByPythonDbf) {
    if (!HavePythonDbf())
        GTEST_SKIP() << "python3-dbf is not installed";
    EXPECT_EQ(
        PythonDbfRecords(m_folder + "/SPECBASE.DBF"),
        "JETPAC.TAP\tJet Pac\t12 345\t tmx\t1983\tShoot\tthe aliens\tC:\\GAMES\\SPECTRUM\\\t9\n"
        "ATICATAC.Z80\tAtic Atac\t49179\tZX81\t1983\t\tC:\\GAMES\\SPECTRUM\t\n"
        "MISSING.TAP\tMissing\t\t\t\t\tC:\\GAMES\\EMPTY\\\t1\n");
}

TEST_F(SpecBaseFolder, ImportsTheRecordsWhoseFilesExist) {
    ImportRequest request = Request(false);
    EXPECT_EQ(request.driveMap.Folder('C'), m_root + "/dos")
        << "drive C is the ancestor that holds GAMES\\SPECTRUM";
    ASSERT_EQ(request.definitions.size(), 8u);
    EXPECT_EQ(BuildDestinationList(request.definitions, request.ticked),
              "File name|Game name|File size|Model|Year|Remarks|Directory|Unknown data");
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    TStoppingProgress progress;
    TScriptedPrompts prompts;
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(MergeSummary(result.merge), "2 new, 0 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(GamesRows(document, kColumns),
              (std::vector<TRowValues>{
                  {"JetPac.tap", "Jet Pac", "12345", "Timex", "1983", "Shoot the aliens", m_games,
                   "9", "VN"},
                  {"aticatac.z80", "Atic Atac", "49179", "ZX81", "1983", "", m_games, "", "VN"}}))
        << "a TAB of a memo becomes a blank: it would shift the row's fields";
    EXPECT_EQ(FolderPaths(document), std::vector<std::string>{m_games})
        << "\"C:\\GAMES\\SPECTRUM\\\" and \"C:\\GAMES\\SPECTRUM\" are one folder";
}

TEST_F(SpecBaseFolder, MissingFilesComeWithTheirFolderOnDisk) {
    ImportRequest request = Request(true);
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    TStoppingProgress progress;
    TScriptedPrompts prompts;
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_EQ(MergeSummary(result.merge), "3 new, 0 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(GamesRows(document, {"File name", "Directory", "Unknown data", "Flags"}).back(),
              (TRowValues{"MISSING.TAP", m_root + "/dos/Games/Empty", "1", "IN"}));
    EXPECT_EQ(progress.Caption, kCalculatingImportCaption);
}

TEST_F(SpecBaseFolder, OnlyTickedDefinitionsAndTheForcedOnesMakeTheRow) {
    ImportRequest request = Request(false);
    for (std::size_t i = 0; i < request.definitions.size(); ++i)
        request.ticked[i] = IsForcedKind(ImportSource::SpecBase, request.definitions[i].Kind) ||
                            request.definitions[i].SourceName == "MACHINE";
    CatalogueDocument document;
    FillLines(document, {{m_games, "JetPac.tap", "", "", "Kept name", ""}});
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    TStoppingProgress progress;
    TScriptedPrompts prompts;
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_EQ(MergeSummary(result.merge), "1 new, 1 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(GamesRows(document, {"File name", "Game name", "Model", "Flags"}),
              (std::vector<TRowValues>{{"JetPac.tap", "Kept name", "Timex", "VU"},
                                       {"aticatac.z80", "", "ZX81", "VN"}}));
}

TEST_F(SpecBaseFolder, AStopDropsEveryRow) {
    ImportRequest request = Request(true);
    CatalogueDocument document;
    FillLines(document, {{m_games, "JetPac.tap", "", "", "Kept", "N"}});
    TStoppingProgress progress(2);
    TScriptedPrompts prompts;
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.merges, 0);
    EXPECT_EQ(progress.Caption, kDatabaseImportCaption);
    EXPECT_EQ(progress.Maximum, 4) << "the table's records, the deleted one too";
    EXPECT_EQ(progress.Finishes, 1);
    EXPECT_EQ(GamesRows(document, {"File name", "Game name", "Flags"}),
              (std::vector<TRowValues>{{"JetPac.tap", "Kept", "N"}}))
        << "the catalogue is unchanged, even its flags";
}

TEST_F(SpecBaseFolder, AnUnreadableTableIsToldAndNothingIsMerged) {
    ImportRequest request = Request(false);
    WriteBytes(request.files[0].path, "\x83 not a table");
    CatalogueDocument document;
    TStoppingProgress progress;
    TScriptedPrompts prompts;
    const DatabaseImportResult result = ImportSpecBase(document, request, progress, prompts);
    EXPECT_EQ(result.merges, 0);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_FALSE(prompts.Messages[0].empty());
    EXPECT_EQ(progress.Starts, 0);
    request.files.clear();
    EXPECT_EQ(ImportSpecBase(document, request, progress, prompts).merges, 0)
        << "an empty found-files list imports nothing";
}

} // namespace
