// S.G.D. catalogues: lines cut by byte position and converted from code page
// 437, the codes of a line, sgd.ini, side files, and whole imports of a golden
// folder made here: a DOS drive copied to a folder whose names differ in
// letter case from those the catalogue gives.
#include "importers/sgdimport.h"

#include "casename.h"
#include "databaseimporttest.h"
#include "fifo.h"
#include "importtesttables.h"

#include <QTemporaryDir>

#include <algorithm>

namespace {

// One row of the code tests. The function pointer lets the three converters share one table and
// one test body, so another code needs another row and nothing else.
struct CodeCase {
    std::string name;
    std::string (*convert)(const std::string&);
    std::string value, expected;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CodeCase; without it a case would be printed as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << c.name;
}

// The converters differ on values they don't know. sgdModel and sgdOrigin give them back as they
// are ("TK", "X"), and to sgdOrigin a lower-case "o" is unknown too. sgdEmulator gives back a
// number that has no name ("11", "-2") but turns text that is no number ("ab") into an empty
// string.
const CodeCase kCodeCases[] = {
    {"Memory16", sgdModel, "16", "16k"},
    {"Memory48And128", sgdModel, "4/1", "48k/128k"},
    {"MemoryUsr0", sgdModel, "US0", "USR0"},
    {"MemoryPlus2", sgdModel, "+2", "+2/+2A"},
    {"MemoryPentagonInAnyCase", sgdModel, "PENTAG", "Pentagon"},
    {"MemoryUnknownStays", sgdModel, "TK", "TK"},
    {"MemoryEmpty", sgdModel, "", ""},
    {"OriginCompilation", sgdOrigin, "C", "Compilation"},
    {"OriginTypeIn", sgdOrigin, "T", "Type-in"},
    {"OriginBuggered", sgdOrigin, "B", "Buggered/corrupted"},
    {"OriginUnknownLetterStays", sgdOrigin, "X", "X"},
    {"OriginLowerCaseStays", sgdOrigin, "o", "o"},
    {"OriginEmptyStaysEmpty", sgdOrigin, "", ""},
    {"EmulatorZero", sgdEmulator, "0", "Z80"},
    {"EmulatorWarajevo", sgdEmulator, "2", "Warajevo"},
    {"EmulatorTen", sgdEmulator, "10", "Russian/Yudin"},
    {"EmulatorElevenStays", sgdEmulator, "11", "11"},
    {"EmulatorEmptyGivesNothing", sgdEmulator, "", ""},
    {"EmulatorTextGivesNothing", sgdEmulator, "ab", ""},
    {"EmulatorMinusTwoStays", sgdEmulator, "-2", "-2"},
};

class SgdCodes : public ::testing::TestWithParam<CodeCase> {};
TEST_P(SgdCodes, Translate) {
    EXPECT_EQ(GetParam().convert(GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SgdCodes, ::testing::ValuesIn(kCodeCases), CaseName());

TEST(SgdIni, GameDirLinesInAnyCaseWithBlanksRemoved) {
    QTemporaryDir dir;
    const std::string ini = dir.filePath("sgd.ini").toStdString();
    // The bytes mix three line ends: CR LF, LF and a lone CR. Only a CR parts "#GAMEDIR=no" from
    // "GAMEDIR=", so the last entry is found only when a CR ends a line too. The key has to match
    // in full, which leaves GAMEDIRX out.
    writeBytes(ini, "[SGD]\r\n gamedir = C:\\GAMES\\SPECTRUM \r\nSOUND=1\r\nGameDir=D:\\Old "
                    "Games\\\nGAMEDIRX=no\r\n#GAMEDIR=no\rGAMEDIR=\r\n");
    std::vector<std::string> directories;
    ASSERT_TRUE(readSgdGameDirectories(ini, directories));
    // The empty third entry counts: a catalogue line names its folder by the position of the
    // GAMEDIR line, from 0, so dropping an entry would shift the folders after it. Blanks inside a
    // path go as well, hence "OldGames".
    EXPECT_EQ(directories, (std::vector<std::string>{"C:\\GAMES\\SPECTRUM", "D:\\OldGames\\", ""}));
    directories.clear();
    EXPECT_FALSE(readSgdGameDirectories(dir.filePath("none.ini").toStdString(), directories));
    EXPECT_FALSE(readSgdGameDirectories(dir.path().toStdString(), directories))
        << "a folder is no settings file";
}

// The golden folder: the DOS drive C: copied to $/dos, S.G.D. in C:\SGD, the
// games in C:\GAMES\SPECTRUM (on disk "Games/Spectrum") with side files.
class SgdFolder : public ::testing::Test {
protected:
    // Jet Pac gets two inlays and two info files, Atic Atac one of each, so the tests can tell the
    // preferred extension (.jpg, .SCO) from the second choice (.GIF, .TXT). No data file is
    // written here; a test that imports writes its own first.
    void SetUp() override {
        m_root = m_dir.path().toStdString();
        m_games = m_root + "/dos/Games/Spectrum";
        m_sgd = m_root + "/dos/SGD";
        writeBytes(m_games + "/JetPac.tap", "jetpac");
        writeBytes(m_games + "/aticatac.z80", "atic");
        writeBytes(m_games + "/Inlays/JETPAC.jpg", "jpeg");
        writeBytes(m_games + "/Inlays/jetpac.gif", "gif");
        writeBytes(m_games + "/Inlays/ATICATAC.GIF", "gif");
        writeBytes(m_games + "/ScrShot/jetpac.SCR", std::string(6912, '\0'));
        writeBytes(m_games + "/INFO/JETPAC.SCO", "scores");
        writeBytes(m_games + "/INFO/JETPAC.TXT", "text");
        writeBytes(m_games + "/INFO/ATICATAC.TXT", "text");
        // Folder 0 ends in a backslash and folder 1 does not, and the expected Directory values
        // have no separator at the end. With two lines, path index 2 is the first one without a
        // folder.
        writeBytes(m_sgd + "/SGD.INI", "GAMEDIR=C:\\GAMES\\SPECTRUM\\\r\nGAMEDIR=C:\\UTILS\r\n");
        makeFolder(m_root + "/dos/utils");
        m_map.set('C', m_root + "/dos");
    }

    // Jet Pac and Atic Atac exist; the third game is missing, the fourth has a
    // path index past the GAMEDIR lines; the last line is one byte short.
    std::string gamesDat() const {
        // A line has 250 bytes unless sgdLine is told otherwise, 252 with its CR LF.
        // AStopWhileReadingSkipsThatFileOnly cuts this string at 0 and 252, so Jet Pac has to stay
        // first and Atic Atac second. Values are placed by field name, so their order inside the
        // braces is free. The path index is given as "  0" and as "0" to show that padding makes
        // no difference.
        return sgdLine({{"Name", "Jet Pac"},
                        {"Year", "1983"},
                        {"Publisher", "Ultimate Play The Game"},
                        {"Memory", "48"},
                        {"# Players", "1"},
                        {"Together", "N"},
                        {"Joysticks", "KS"},
                        {"PC-Name", "JETPAC.TAP"},
                        {"Type", "Arcade"},
                        {"Path index", "  0"},
                        {"File size", "  16384"},
                        {"Original screen", "Y"},
                        {"Origin", "O"},
                        {"Volume ID", "  12"},
                        {"Emulator override", " 2"},
                        {"AY sound", "N"},
                        {"Multiload", "N"},
                        {"Language", "ENG"},
                        {"Score", " 85"},
                        {"Author", "Chris Stamper, Tim Stamper Caf\x82"}}) +
               "\r\n" +
               sgdLine({{"Name", "Atic Atac"},
                        {"Publisher", std::string(36, '\xB0')},
                        {"Year", "1983"},
                        {"Memory", "4/1"},
                        {"PC-Name", "ATICATAC.Z80"},
                        {"Path index", "0"},
                        {"Origin", "X"},
                        {"Emulator override", "11"}}) +
               "\r\n" +
               sgdLine({{"Name", "Missing"},
                        {"Memory", "TK"},
                        {"PC-Name", "MISSING.TAP"},
                        {"Path index", "  0"}}) +
               "\r\n" +
               sgdLine({{"Name", "Outside"}, {"PC-Name", "JETPAC.TAP"}, {"Path index", "  2"}}) +
               "\r\n" + sgdLine({{"Name", "Too short"}, {"PC-Name", "JETPAC.TAP"}}, 249) + "\r\n";
    }

    // Only puts paths and options together, so a test can still write GAMES.DAT or replace files
    // and settingsFile before it calls ImportSgd.
    ImportRequest makeRequest(bool nonExisting) const {
        ImportRequest request;
        request.source = ImportSource::Sgd;
        request.files = {{m_sgd + "/GAMES.DAT", true}};
        request.definitions = sgdDefinitions();
        // One flag for each definition, by the same index; the two sizes have to agree.
        request.ticked.assign(sgdDefinitions().size(), true);
        request.importNonExisting = nonExisting;
        request.settingsFile = m_sgd + "/SGD.INI";
        request.driveMap = m_map;
        return request;
    }

    // Deletes its folder when the fixture object is destroyed. googletest builds a new fixture for
    // each test, so no test sees the files of another.
    QTemporaryDir m_dir;
    std::string m_root, m_games, m_sgd;
    DriveMap m_map;
};

// The expected rows list their values in this order, so a change here has to be made there too.
// The first twenty come from the fields of a catalogue line, the next four from side files, and
// Flags is the mark the import leaves.
const std::vector<std::string> kAllColumns = {
    "Game name", "Year",      "Publisher",  "Model",        "Players",    "Together",
    "Joysticks", "File name", "Game type",  "Directory",    "File size",  "Original screen",
    "Origin",    "Volume ID", "Emulator",   "AY Sound",     "Multiload",  "Language",
    "Score",     "Author(s)", "Inlay Card", "Extra Screen", "Extra Info", "Pokes",
    "Flags"};

TEST_F(SgdFolder, ImportsEveryFieldOfTheExistingGames) {
    writeBytes(m_sgd + "/GAMES.DAT", gamesDat());
    CatalogueDocument document;
    ImportRequest request = makeRequest(false);
    // Adds the destination columns before any row is merged. The tests of this fixture that leave
    // this out look only at counts, captions, or the name and flags of a game.
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.questions.empty());
    // Two of the five lines are taken: Missing has no file, Outside has no folder and the last
    // line is too short. countsOf cuts off the part of the summary that names skipped rows.
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "2 new, 0 updated, 0 unchanged, 0 locked");
    EXPECT_TRUE(result.selectFirstLine);
    // Jet Pac shows the conversions: "48" becomes "48k", origin "O" becomes "Original", emulator "
    // 2" becomes "Warajevo", and the file name takes its spelling on disk. Atic Atac shows codes
    // without a translation, "X" and "11", kept as they are. In Flags, V goes with a file that was
    // found and N with a new line.
    const std::vector<RowValues> expected = {
        {"Jet Pac",
         "1983",
         "Ultimate Play The Game",
         "48k",
         "1",
         "N",
         "KS",
         "JetPac.tap",
         "Arcade",
         m_games,
         "16384",
         "Y",
         "Original",
         "12",
         "Warajevo",
         "N",
         "N",
         "ENG",
         "85",
         "Chris Stamper, Tim Stamper Caf\xC3\xA9",
         m_games + "/Inlays/JETPAC.jpg",
         m_games + "/ScrShot/jetpac.SCR",
         m_games + "/INFO/JETPAC.SCO",
         "",
         "VN"},
        {"Atic Atac",
         "1983",
         [] {
             std::string shade;
             // Each byte B0 becomes three bytes of UTF-8, so the 36 bytes of the field grow to
             // 108. The line therefore has to be cut before it is converted, or the later fields
             // would no longer be at their positions.
             for (int i = 0; i < 36; ++i)
                 shade += "\xE2\x96\x91"; // U+2591, byte B0 of code page 437
             return shade;
         }(),
         "48k/128k",
         "",
         "",
         "",
         "aticatac.z80",
         "",
         m_games,
         "",
         "",
         "X",
         "",
         "11",
         "",
         "",
         "",
         "",
         "",
         m_games + "/Inlays/ATICATAC.GIF",
         "",
         m_games + "/INFO/ATICATAC.TXT",
         "",
         "VN"},
    };
    EXPECT_EQ(gamesRows(document, kAllColumns), expected);
    EXPECT_EQ(folderPaths(document), std::vector<std::string>{m_games})
        << "one folder, written without a trailing separator";
}

TEST_F(SgdFolder, MissingGamesComeOnlyWhenAskedFor) {
    writeBytes(m_sgd + "/GAMES.DAT", gamesDat());
    CatalogueDocument document;
    ImportRequest request = makeRequest(true);
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "4 new, 0 updated, 0 unchanged, 0 locked")
        << "the 249-byte line is never read";
    EXPECT_EQ(gamesRows(document, {"Game name", "Model", "File name", "Directory", "Flags"}),
              (std::vector<RowValues>{{"Jet Pac", "48k", "JetPac.tap", m_games, "VN"},
                                      {"Atic Atac", "48k/128k", "aticatac.z80", m_games, "VN"},
                                      {"Missing", "TK", "MISSING.TAP", m_games, "IN"},
                                      {"Outside", "", "JETPAC.TAP", "", "N"}}))
        << "a missing game's folder is given in its form on disk; without a folder "
           "there is no location to check";
}

// A line is recognised by its folder and file name, not by its game name: "Jetpac" becomes "Jet
// Pac" in the same line. Were the imported folder written in another letter case or with a
// separator at its end, there would be a second folders line and Jet Pac would count as new.
TEST_F(SgdFolder, SameGamesFromAFolderScanShareTheFolderLine) {
    writeBytes(m_sgd + "/GAMES.DAT", gamesDat());
    CatalogueDocument document;
    // The folder as a scan or the folder chooser writes it.
    fillLines(document, {{m_games, "JetPac.tap", "", "", "Jetpac", ""}});
    ImportRequest request = makeRequest(false);
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "1 new, 1 updated, 0 unchanged, 0 locked");
    EXPECT_EQ(folderPaths(document), std::vector<std::string>{m_games});
    EXPECT_EQ(gamesRows(document, {"Game name", "Flags"}),
              (std::vector<RowValues>{{"Jet Pac", "VU"}, {"Atic Atac", "VN"}}));
}

TEST_F(SgdFolder, WithoutGameDirTheQuestionDecides) {
    writeBytes(m_sgd + "/GAMES.DAT", gamesDat());
    // Replaces the settings file of SetUp by one that can be read but has no GAMEDIR line. That
    // leads to the question alone, without the error message an unreadable file gives.
    writeBytes(m_sgd + "/SGD.INI", "[SGD]\r\n");
    // No and Cancel both end the import before a merge; only Yes goes on. The document is made
    // anew for each answer, so the counts after Yes start from an empty catalogue.
    for (const Answer answer : {Answer::No, Answer::Cancel, Answer::Yes}) {
        CatalogueDocument document;
        ImportRequest request = makeRequest(true);
        RecordingProgress progress;
        ScriptedUserInterface prompts(answer);
        const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
        ASSERT_EQ(prompts.questions, std::vector<std::string>{kNoGameDirQuestion});
        EXPECT_TRUE(prompts.lastOfferedCancel());
        EXPECT_TRUE(prompts.messages.empty());
        if (answer != Answer::Yes) {
            EXPECT_EQ(result.merges, 0);
            EXPECT_FALSE(result.selectFirstLine);
            continue;
        }
        // Every game counts as missing: no folder is known, so "Outside" is
        // the line of "Jet Pac" (same file name, no folder) again.
        EXPECT_EQ(countsOf(mergeSummary(result.merge)), "3 new, 1 updated, 0 unchanged, 0 locked");
        EXPECT_TRUE(result.selectFirstLine);
    }
}

TEST_F(SgdFolder, UnreadableFilesAreToldAndTheNextFileFollows) {
    writeBytes(m_sgd + "/GAMES.DAT", gamesDat());
    CatalogueDocument document;
    ImportRequest request = makeRequest(false);
    // An unreadable settings file is told first and then treated like one without GAMEDIR lines,
    // so the question follows. Yes lets the import go on to the data files.
    request.settingsFile = m_sgd + "/GONE.INI";
    request.files = {{m_sgd + "/GONE.DAT", true}, {m_sgd + "/GAMES.DAT", true}};
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::Yes);
    const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{kSgdIniError, kDatError}));
    EXPECT_EQ(prompts.questions, std::vector<std::string>{kNoGameDirQuestion});
    // GONE.DAT adds no merge. GAMES.DAT counts as one although none of its rows is taken.
    EXPECT_EQ(result.merges, 1);
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "0 new, 0 updated, 0 unchanged, 0 locked")
        << "without folders and without missing files, no line is taken";
    // ... and the summary says which games were left out, and why.
    std::vector<std::string> skipped;
    for (const SkippedRow& row : result.merge.skipped)
        skipped.push_back(row.name + " (" + row.reason + ")");
    // A row is named by its file name, so JETPAC.TAP stands here twice, for Jet Pac and for
    // Outside. The short line is named by its game name instead.
    EXPECT_EQ(skipped, (std::vector<std::string>{"JETPAC.TAP (no GAMEDIR for its path number)",
                                                 "ATICATAC.Z80 (no GAMEDIR for its path number)",
                                                 "MISSING.TAP (no GAMEDIR for its path number)",
                                                 "JETPAC.TAP (no GAMEDIR for its path number)",
                                                 "Too short (line too short)"}));
    EXPECT_NE(mergeSummary(result.merge).find("; 5 skipped: JETPAC.TAP"), std::string::npos);
}

// A named pipe in place of a data file is told as unreadable; the import goes
// on without waiting on it.
TEST_F(SgdFolder, APipeNamedAsADataFileIsToldNotWaitedOn) {
    writeBytes(m_sgd + "/GAMES.DAT", gamesDat());
    ASSERT_TRUE(makeFifo(m_sgd + "/B.DAT"));
    CatalogueDocument document;
    ImportRequest request = makeRequest(false);
    request.files = {{m_sgd + "/B.DAT", true}, {m_sgd + "/GAMES.DAT", true}};
    RecordingProgress progress;
    ScriptedUserInterface prompts(Answer::Yes);
    // Declared outside the lambda so that the result is still there for the checks after the
    // import has run inside finishesBesideFifo.
    DatabaseImportResult result;
    // Opening a named pipe for reading normally blocks until something opens it for writing, and
    // here that could hang the whole test run. The import is therefore run through a helper that
    // reports whether it came to an end.
    EXPECT_TRUE(finishesBesideFifo(
        m_sgd + "/B.DAT", [&] { result = ImportSgd(document, request, progress, prompts); }));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kDatError});
    EXPECT_EQ(result.merges, 1);
}

// Stops the nth operation with the caption at its first position.
RecordingProgress stopAt(const std::string& caption, int nth) {
    RecordingProgress progress;
    // The condition reads the progress it is handed, because a reference to the local object would
    // dangle after the return; caption and nth are copied for the same reason. Both parts of the
    // test are needed: after the nth operation has ended the count stays at nth, and only the
    // comparison with the last caption keeps an operation of another kind from being stopped.
    progress.stopWhen = [caption, nth](const RecordingProgress& p) {
        const std::vector<std::string> captions = p.captions();
        return p.last().caption == caption &&
               std::count(captions.begin(), captions.end(), caption) == nth;
    };
    return progress;
}

// Every operation of an import can be stopped.
void expectAllStoppable(const RecordingProgress& progress) {
    for (const RecordingProgress::Operation& operation : progress.operations)
        EXPECT_TRUE(operation.stoppable) << operation.caption;
}

TEST_F(SgdFolder, AStopWhileReadingSkipsThatFileOnly) {
    // 250 bytes of the line and its CR LF, so each file holds exactly one whole game.
    const std::string jetpac = gamesDat().substr(0, 252);
    const std::string atic = gamesDat().substr(252, 252);
    writeBytes(m_sgd + "/A.DAT", jetpac);
    writeBytes(m_sgd + "/B.DAT", atic);
    writeBytes(m_sgd + "/C.DAT", atic);
    writeBytes(m_sgd + "/D.DAT", jetpac);
    CatalogueDocument document;
    ImportRequest request = makeRequest(false);
    request.files = {{m_sgd + "/A.DAT", true},
                     {m_sgd + "/B.DAT", true},
                     {m_sgd + "/C.DAT", false},
                     {m_sgd + "/D.DAT", true}};
    // The second import caption belongs to B: A gives the first one and then a merge. When D is
    // read the count is 3, so it runs through.
    RecordingProgress progress = stopAt(kImportCaption, 2);
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
    EXPECT_EQ(progress.open(), 0) << "every Start is finished";
    expectAllStoppable(progress);
    EXPECT_EQ(progress.captions(),
              (std::vector<std::string>{kImportCaption, kCalculatingImportCaption, kImportCaption,
                                        kImportCaption, kCalculatingImportCaption}))
        << "B is read and stopped, C is not ticked, D is read and merged";
    // A and D are merged, while B was stopped before its merge. Atic Atac is therefore missing
    // from the catalogue, and the N that Jet Pac got from A is gone after D.
    EXPECT_EQ(result.merges, 2);
    EXPECT_EQ(gamesRows(document, {"Game name", "Flags"}),
              (std::vector<RowValues>{{"Jet Pac", "V"}}))
        << "D merged the same game again, unchanged";
}

TEST_F(SgdFolder, AStopOfAMergeEndsTheImport) {
    writeBytes(m_sgd + "/A.DAT", gamesDat());
    writeBytes(m_sgd + "/B.DAT", gamesDat());
    CatalogueDocument document;
    ImportRequest request = makeRequest(false);
    request.files = {{m_sgd + "/A.DAT", true}, {m_sgd + "/B.DAT", true}};
    // A stop in the merge weighs more than one while reading: the rows merged so far stay, the
    // merge still counts, and B is not even opened, as the two captions show.
    RecordingProgress progress = stopAt(kCalculatingImportCaption, 1);
    ScriptedUserInterface prompts(Answer::No);
    const DatabaseImportResult result = ImportSgd(document, request, progress, prompts);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.merges, 1);
    EXPECT_EQ(countsOf(mergeSummary(result.merge)), "1 new, 0 updated, 0 unchanged, 0 locked")
        << "the first row is merged, then the merge and the import end";
    EXPECT_EQ(progress.captions(),
              (std::vector<std::string>{kImportCaption, kCalculatingImportCaption}));
    expectAllStoppable(progress);
}

// One catalogue line for convertSgdLine: gives is the expected return value, row the expected text
// with its fields parted by TABs. An unset field leaves its TAB, so "Game\t\t" is a name without
// file and folder.
struct LineCase {
    std::string name;
    std::string line;
    bool gives;
    std::string row; // with only Name, PC-Name and Path index ticked
};
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

// Path indexes 0 and 1 pick the two folders set in GiveTheirRow and 2 has none. In a row with no
// drive to look on, the DOS folder is written with forward slashes and without a separator at its
// end.
const LineCase kLineCases[] = {
    {"ExactlyTwoHundredFiftyBytesAreRead",
     sgdLine({{"Name", "Game"}, {"PC-Name", "A.TAP"}, {"Path index", "0"}}), true,
     "Game\tA.TAP\tC:/GAMES"},
    {"TwoHundredFortyNineBytesAreNot",
     sgdLine({{"Name", "Game"}, {"PC-Name", "A.TAP"}, {"Path index", "0"}}, 249), false, ""},
    {"LongerLinesAreRead",
     sgdLine({{"Name", "Game"}, {"PC-Name", "A.TAP"}, {"Path index", "0"}}, 300), true,
     "Game\tA.TAP\tC:/GAMES"},
    {"BlanksInsideTheFileNameGo",
     sgdLine({{"Name", "Game"}, {"PC-Name", "A B .TAP"}, {"Path index", "0"}}), true,
     "Game\tAB.TAP\tC:/GAMES"},
    {"AnEmptyFileNameDotIsEmpty", sgdLine({{"Name", "Game"}, {"PC-Name", "    .   "}}), true,
     "Game\t\t"},
    {"PathIndexOneIsTheSecondGameDir",
     sgdLine({{"Name", "Tool"}, {"PC-Name", "T.TAP"}, {"Path index", "  1"}}), true,
     "Tool\tT.TAP\tC:/UTILS"},
    {"PathIndexPastTheGameDirsHasNoFolder",
     sgdLine({{"Name", "Lost"}, {"PC-Name", "L.TAP"}, {"Path index", "  2"}}), true,
     "Lost\tL.TAP\t"},
    {"ControlCharactersAreTrimmed", sgdLine({{"Name", "\t Game\x01 "}}), true, "Game\t\t"},
    {"CodePage437IsConvertedAfterCutting",
     sgdLine({{"Name", std::string(36, '\x82')}, {"Year", "1984"}}), true,
     [] {
         // Byte 82 of code page 437 is an e with an acute accent, two bytes in UTF-8: 36 bytes
         // become 72. The year is in the line but not ticked, so it must not show up in the row.
         std::string name;
         for (int i = 0; i < 36; ++i)
             name += "\xC3\xA9";
         return name + "\t\t";
     }()},
};

class SgdLines : public ::testing::TestWithParam<LineCase> {};
TEST_P(SgdLines, GiveTheirRow) {
    SgdContext context;
    context.gameDirectories = {"C:\\GAMES\\", "C:\\UTILS"};
    // The context holds pointers to the definitions, the ticks and the drive map, so all three
    // have to outlive the call. The definitions are static and built once for all cases.
    static const ColumnDefinitions definitions = sgdDefinitions();
    std::vector<bool> ticked(definitions.size(), false);
    // Name, PC-Name and Path index by their position in sgdDefinitions(). If that order changes,
    // these numbers have to follow.
    ticked[0] = ticked[7] = ticked[9] = true;
    context.definitions = &definitions;
    context.ticked = &ticked;
    context.importNonExisting = true; // no drive C here: every game is missing
    DriveMap noDrives;
    context.driveMap = &noDrives;
    std::string row;
    EXPECT_EQ(convertSgdLine(GetParam().line, context, row), GetParam().gives);
    EXPECT_EQ(row, GetParam().row);
}
INSTANTIATE_TEST_SUITE_P(Cases, SgdLines, ::testing::ValuesIn(kLineCases), CaseName());

TEST_F(SgdFolder, SideFilesAreFoundInTheirFoldersInAnyCase) {
    // Both JETPAC.jpg and jetpac.gif exist, so the order of the extensions decides, not the order
    // of the files in the folder.
    EXPECT_EQ(findSgdSideFile(m_games, "JetPac.tap", "INLAYS", {".JPG", ".GIF"}),
              m_games + "/Inlays/JETPAC.jpg");
    EXPECT_EQ(findSgdSideFile(m_games, "aticatac.z80", "INLAYS", {".JPG", ".GIF"}),
              m_games + "/Inlays/ATICATAC.GIF")
        << "the second extension when the first is missing";
    // Three ways to find nothing, each giving an empty string: no such side folder, a side folder
    // without a matching file, and a game without a folder.
    EXPECT_EQ(findSgdSideFile(m_games, "JetPac.tap", "POKES", {".POK"}), "");
    EXPECT_EQ(findSgdSideFile(m_games, "missing.tap", "INFO", {".SCO", ".TXT"}), "");
    EXPECT_EQ(findSgdSideFile("", "JetPac.tap", "INFO", {".SCO"}), "");
}

} // namespace
