// The shared part of the database imports: definitions, kinds, source files,
// destination lists, catalogue columns, dBase definitions and values, and
// finding a catalogue's files on a disk whose names differ in letter case.
#include "importers/databaseimport.h"

#include "casename.h"
#include "catalogue/cataloguedocument.h"
#include "databaseimporttest.h"
#include "dbasewriter.h"
#include "engine/paths.h"
#include "importers/dbasetable.h"

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Valid kinds run from 0 to 33, and a number on either side of that range gives an empty name.
// Kind 33 is one entry that stands for four catalogue columns, joined by "|"; the destination list
// and the created columns rely on that separator.
TEST(ImportKinds, ThirtyFourNamesEndingInTheFileEntry) {
    EXPECT_EQ(importKindName(0), "Unknown data");
    EXPECT_EQ(importKindName(kAySound), "AY Sound");
    EXPECT_EQ(importKindName(kAuthors), "Author(s)");
    EXPECT_EQ(importKindName(kShortName), "Short name");
    EXPECT_EQ(importKindName(33), "File name|#|Directory|Volume ID");
    EXPECT_EQ(importKindName(34), "");
    EXPECT_EQ(importKindName(-1), "");
    EXPECT_EQ(importColumnTypeName(kTextColumn), "Text");
    EXPECT_EQ(importColumnTypeName(kNumberColumn), "Number");
    EXPECT_EQ(importColumnTypeName(kFileColumn), "File");
}

// Checks the fixed-width layout of an S.G.D. line. In a label with brackets the source's field
// name comes first and the catalogue's name follows, as in "Memory (Model)".
TEST(SgdDefinitions, TheirLabelsAndPositionsCoverTheLine) {
    const std::vector<std::string> labels = {"Name (Game name)",
                                             "Year",
                                             "Publisher",
                                             "Memory (Model)",
                                             "# Players (Players)",
                                             "Together",
                                             "Joysticks",
                                             "PC-Name (File name)",
                                             "Type (Game type)",
                                             "Path index (Directory)",
                                             "File size",
                                             "Original screen",
                                             "Origin",
                                             "Volume ID",
                                             "Emulator override (Emulator)",
                                             "AY sound",
                                             "Multiload",
                                             "Language",
                                             "Score",
                                             "Author (Author(s))",
                                             "Inlay Card",
                                             "Extra Screen",
                                             "Extra Info",
                                             "Pokes"};
    const ColumnDefinitions& definitions = sgdDefinitions();
    ASSERT_EQ(definitions.size(), labels.size());
    // Fields and the single characters between them fill positions 1 to 250.
    std::vector<int> covered(251, 0);
    // covered has 251 elements so that the positions, which count from 1, can be used as indexes
    // directly; element 0 stays unused.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        EXPECT_EQ(definitionLabel(definitions[i]), labels[i]);
        // A field fills CharCount positions starting at FirstChar, so the position FirstChar +
        // CharCount is already outside it.
        for (int p = definitions[i].FirstChar;
             p < definitions[i].FirstChar + definitions[i].CharCount; ++p)
            ++covered[static_cast<std::size_t>(p)];
    }
    // Adds the 19 single characters that belong to no field. The fields must fill the other 231 of
    // the 250 positions; for example 38 to 41, between the gaps at 37 and 42.
    for (int gap :
         {37, 42, 79, 83, 85, 87, 93, 106, 114, 118, 126, 128, 130, 135, 138, 140, 142, 146, 150})
        ++covered[static_cast<std::size_t>(gap)];
    // Exactly 1 is wanted: 0 shows a hole in the layout, and 2 shows two fields that overlap or a
    // field that runs over a gap. Either would cut the values of an imported line in the wrong
    // place.
    for (int p = 1; p <= 250; ++p)
        EXPECT_EQ(covered[static_cast<std::size_t>(p)], 1) << "position " << p;
}

// One path with the role it plays for a source. No row has both flags set, and a row with neither
// is a file the source ignores.
struct FileCase {
    std::string name;
    ImportSource source;
    std::string path;
    bool main, companion;
};
// GoogleTest finds this overload through the type's namespace and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

const FileCase kFileCases[] = {
    {"SgdDatInAnyCase", ImportSource::Sgd, "/x/GAMES.DAT", true, false},
    {"SgdIni", ImportSource::Sgd, "/x/SGD.INI", false, true},
    {"SgdDatOnlyAsExtension", ImportSource::Sgd, "/x/dat", false, false},
    {"SpecBaseTable", ImportSource::SpecBase, "/x/SpecBase.DBF", true, false},
    {"SpecBaseMemo", ImportSource::SpecBase, "/x/specbase.dbt", false, true},
    {"SpecBaseOtherTable", ImportSource::SpecBase, "/x/software.dbf", false, false},
    {"WarajevoTable", ImportSource::Warajevo, "/x/SOFTWARE.DBF", true, false},
    {"WarajevoMemo", ImportSource::Warajevo, "/x/software.dbt", false, true},
    {"WarajevoAddition", ImportSource::Warajevo, "/x/ADDITION.dbf", false, true},
    {"NoSourceKnowsNoFiles", ImportSource::None, "/x/sgd.ini", false, false},
};

class SourceFiles : public ::testing::TestWithParam<FileCase> {};
TEST_P(SourceFiles, AreKnownByName) {
    // Only the name is judged: the paths below /x need not exist. "/x/dat" is not a main file,
    // because there "dat" is the whole name and not an extension, and a main file of one source,
    // such as software.dbf, means nothing to SpecBase.
    const FileCase& c = GetParam();
    EXPECT_EQ(isMainFile(c.source, c.path), c.main);
    EXPECT_EQ(isCompanionFile(c.source, c.path), c.companion);
}
INSTANTIATE_TEST_SUITE_P(Cases, SourceFiles, ::testing::ValuesIn(kFileCases), CaseName());

// The order matters: the sgd folder is examined first without its settings file and again after
// that file is written, so one folder shows both answers.
TEST(SourceFolder, NeedsAMainAndACompanionFileAndListsWithoutChangingPermissions) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    writeBytes(root + "/sgd/GAMES.DAT", std::string(300, 'x'));
    writeBytes(root + "/sgd/more.dat", "");
    writeBytes(root + "/warajevo/software.dbf", "x");
    writeBytes(root + "/warajevo/ADDITION.DBF", "x");
    ASSERT_EQ(::chmod((root + "/sgd/GAMES.DAT").c_str(), 0444), 0);

    // A folder that does not qualify still lists its main files, so the caller can show what was
    // found.
    SourceFolder found = examineSourceFolder(ImportSource::Sgd, root + "/sgd");
    EXPECT_FALSE(found.isSourceFolder) << ".dat files without sgd.ini";
    ASSERT_EQ(found.mainFiles.size(), 2u);
    // GAMES.DAT comes before more.dat in the list, and the path keeps the spelling on disk. The
    // empty more.dat is listed too.
    EXPECT_EQ(found.mainFiles[0].path, root + "/sgd/GAMES.DAT");
    EXPECT_EQ(found.mainFiles[0].size, 300);
    EXPECT_EQ(found.mainFiles[1].path, root + "/sgd/more.dat");
    struct stat info {};
    ASSERT_EQ(::stat((root + "/sgd/GAMES.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u) << "listing leaves a read-only file read-only";

    writeBytes(root + "/sgd/Sgd.Ini", "GAMEDIR=C:\\GAMES\n");
    // The trailing slash must not end up doubled in the path of the settings file, which also
    // keeps its mixed case "Sgd.Ini".
    found = examineSourceFolder(ImportSource::Sgd, root + "/sgd/");
    EXPECT_TRUE(found.isSourceFolder);
    EXPECT_EQ(found.settingsFile, root + "/sgd/Sgd.Ini");

    EXPECT_TRUE(examineSourceFolder(ImportSource::Warajevo, root + "/warajevo").isSourceFolder)
        << "software.dbf with addition.dbf but no software.dbt";
    // The folder that has just passed for Warajevo fails here, since it holds no specbase.dbf: the
    // source decides, not the presence of some table.
    EXPECT_FALSE(examineSourceFolder(ImportSource::SpecBase, root + "/warajevo").isSourceFolder);
    EXPECT_FALSE(examineSourceFolder(ImportSource::None, root + "/sgd").isSourceFolder);
}

// S.G.D. and SpecBase force two kinds, the file name and the directory. Warajevo forces one, the
// file entry, which contains both, and it is also the only source with a default kind.
TEST(DefaultAndForcedKinds, PerSource) {
    for (int kind = 0; kind < kImportKindCount; ++kind) {
        const bool fileOrFolder = kind == kFileName || kind == kDirectory;
        EXPECT_EQ(isForcedKind(ImportSource::Sgd, kind), fileOrFolder) << kind;
        EXPECT_EQ(isForcedKind(ImportSource::SpecBase, kind), fileOrFolder) << kind;
        EXPECT_EQ(isForcedKind(ImportSource::Warajevo, kind), kind == kFileEntry) << kind;
        EXPECT_FALSE(isDefaultKind(ImportSource::Sgd, kind));
        EXPECT_FALSE(isDefaultKind(ImportSource::SpecBase, kind));
        EXPECT_EQ(isDefaultKind(ImportSource::Warajevo, kind), kind == kFileEntry);
    }
}

TEST(DestinationList, TickedKindsInOrderWithTheFileEntryAsFourColumns) {
    const ColumnDefinitions& warajevo = warajevoPredefinitions();
    // The ticks go by position in the definitions, so the two vectors need the same order.
    std::vector<bool> ticked(warajevo.size(), false);
    ticked[1] = true;  // GODISTE
    ticked[9] = true;  // PUNOIME
    ticked[12] = true; // TRAKA
    // Three ticks give six columns: Year, Game name and the four that the file entry's own name
    // contains. They appear in the order of the definitions.
    EXPECT_EQ(BuildDestinationList(warajevo, ticked),
              "Year|Game name|File name|#|Directory|Volume ID");
    EXPECT_EQ(BuildDestinationList(warajevo, std::vector<bool>(warajevo.size(), false)), "");
    // Only three ticks are given for the 24 S.G.D. definitions; positions 0 and 2 are ticked,
    // giving Game name and Publisher.
    EXPECT_EQ(BuildDestinationList(sgdDefinitions(), {true, false, true}), "Game name|Publisher")
        << "missing ticks count as unticked";
}

TEST(ImportColumns, TickedDefinitionsGetTheirMissingColumnsWithTheirTypes) {
    CatalogueDocument document;
    TDatabaseGrid& games = document.DetectionTable();
    // These checks secure the starting point: if the catalogue already had the columns, the later
    // ones would prove nothing.
    ASSERT_LT(games.ColumnIndex("Volume ID"), 0);
    ASSERT_LT(games.ColumnIndex("Short name"), 0);
    ColumnDefinitions definitions = warajevoPredefinitions();
    // A definition made up for this test, because it needs a number column whose kind is not yet
    // in the catalogue.
    definitions.push_back({"EXTRA", kUnknownData, kNumberColumn, 0, 0});
    std::vector<bool> ticked(definitions.size(), false);
    ticked[12] = true;                     // TRAKA: File name, #, Directory, Volume ID
    ticked[definitions.size() - 1] = true; // Unknown data
    const int before = games.ColCount();
    const int added = CreateImportColumns(games, definitions, ticked);
    // The result counts only columns really created. The file entry names four, but some of them,
    // such as File name, may be there already, so the test compares the growth and not a fixed
    // number.
    EXPECT_EQ(games.ColCount(), before + added);
    ASSERT_GE(games.ColumnIndex("Volume ID"), 0);
    EXPECT_EQ(games.ColumnType(games.ColumnIndex("Volume ID")), "File")
        << "every column of the file entry takes its type";
    ASSERT_GE(games.ColumnIndex("Unknown data"), 0);
    EXPECT_EQ(games.ColumnType(games.ColumnIndex("Unknown data")), "Number");
    EXPECT_LT(games.ColumnIndex("Short name"), 0) << "unticked definitions add nothing";
    // A repeated import into the same catalogue must not double its columns.
    EXPECT_EQ(CreateImportColumns(games, definitions, ticked), 0) << "once only";
}

TEST(InitialTicks, FollowTheCatalogueColumnsAndTheDefaultSet) {
    CatalogueDocument document;
    TDatabaseGrid& games = document.DetectionTable();
    // Removing the column gives the test a kind that the catalogue certainly lacks, so at least
    // one tick must come out false.
    games.DeleteColumn("Model");
    ASSERT_LT(games.ColumnIndex("Model"), 0);
    const ColumnDefinitions& specbase = specBasePredefinitions();
    // For SpecBase a definition starts ticked exactly when the catalogue has a column named after
    // its kind.
    const std::vector<bool> ticks = initialTicks(ImportSource::SpecBase, specbase, games);
    for (std::size_t i = 0; i < specbase.size(); ++i)
        EXPECT_EQ(ticks[i], games.ColumnIndex(importKindName(specbase[i].Kind)) >= 0)
            << specbase[i].SourceName;
    EXPECT_EQ(definitionLabel(specbase[4]), "MACHINE (Model)");
    EXPECT_FALSE(ticks[4]);
    EXPECT_TRUE(ticks[0]) << "FILENAME: the catalogue has File name";
    const ColumnDefinitions& warajevo = warajevoPredefinitions();
    // The column rule cannot explain this tick: the name of the file entry's kind is four column
    // names in one string. It comes from Warajevo's default kind.
    EXPECT_TRUE(initialTicks(ImportSource::Warajevo, warajevo, games)[12])
        << "TRAKA is in the default set";
}

// A SpecBase-like table with a lower-case field name, an unknown integer field
// and number texts.
std::string writeNumbersTable(const std::string& path) {
    // The widths here must agree with those given for each value in the records below, and the
    // values must follow the order of the fields.
    DbaseWriter writer(0x03, 0x00,
                       {{"filename", 'C', 12},
                        {"SIZE", 'C', 12},
                        {"RATING", 'N', 3},
                        {"NOTE", 'C', 10},
                        {"PRICE", 'N', 6, 2}});
    // Varies only the three values that the tests look at; the file name and the note are the same
    // in each record.
    const auto row = [&](const std::string& size, const std::string& rating,
                         const std::string& price) {
        writer.addRecord({DbaseWriter::text("JETPAC.TAP", 12), DbaseWriter::text(size, 12),
                          DbaseWriter::number(rating, 3), DbaseWriter::text("x", 10),
                          DbaseWriter::number(price, 6)});
    };
    // The records cover a thousands separator with trailing words, a text without digits next to
    // blank numbers, leading zeros, a space inside the number, and eleven digits, which are more
    // than 32 bits can hold.
    row("1,234 bytes", "7", "12.50");
    row("abc", "", "");
    row("007", "12", "3.00");
    row("12 345", "0", "0.00");
    row("99999999999", "1", "1.00");
    writeBytes(path, writer.table());
    return path;
}

TEST(TableDefinitions, MatchPredefinedNamesInAnyCaseAndTypeTheRest) {
    QTemporaryDir dir;
    const std::string path = writeNumbersTable(dir.filePath("SPECBASE.DBF").toStdString());
    ColumnDefinitions definitions;
    std::string error;
    // A field whose name is predefined takes over that definition whole, spelling included, so
    // "filename" comes back as FILENAME. Other fields become unknown data, as a number column if
    // numeric without decimals and otherwise as text.
    ASSERT_TRUE(DefinitionsFromTable(path, specBasePredefinitions(), definitions, error)) << error;
    ASSERT_EQ(definitions.size(), 5u);
    EXPECT_EQ(definitions[0], specBasePredefinitions()[0]) << "filename matches FILENAME";
    EXPECT_EQ(definitionLabel(definitions[0]), "FILENAME (File name)");
    EXPECT_EQ(definitions[1].Kind, kFileSize);
    EXPECT_EQ(definitions[2].Kind, kUnknownData);
    EXPECT_EQ(definitions[2].ColumnType, kNumberColumn) << "a whole-number field";
    EXPECT_EQ(definitionLabel(definitions[2]), "RATING (Unknown data)");
    EXPECT_EQ(definitions[3].ColumnType, kTextColumn);
    EXPECT_EQ(definitions[4].ColumnType, kTextColumn) << "a number with decimals";

    // definitions still holds the five entries of the successful call, so the check below shows
    // that a failed call empties it rather than leaving old ones behind.
    EXPECT_FALSE(DefinitionsFromTable("", specBasePredefinitions(), definitions, error));
    EXPECT_TRUE(definitions.empty());
    // Three bytes are far too short for a dBase header, so the table cannot be opened.
    writeBytes(dir.filePath("broken.dbf").toStdString(), "\x03\x01\x02");
    EXPECT_FALSE(DefinitionsFromTable(dir.filePath("broken.dbf").toStdString(),
                                      specBasePredefinitions(), definitions, error));
    EXPECT_TRUE(definitions.empty());
    EXPECT_FALSE(error.empty());
}

// The type in the definition decides how a value is read, not the type of the field: the same SIZE
// gives "1234" as a number and "1,234 bytes" as text.
TEST(TableValues, NumberDefinitionsKeepTheDigitsOfTexts) {
    QTemporaryDir dir;
    const std::string path = writeNumbersTable(dir.filePath("specbase.dbf").toStdString());
    DbaseTable table;
    ASSERT_TRUE(table.open(QString::fromStdString(path))) << table.errorString().toStdString();
    const Tcolumndefinition size{"SIZE", kFileSize, kNumberColumn, 0, 0};
    const Tcolumndefinition sizeText{"SIZE", kFileSize, kTextColumn, 0, 0};
    const Tcolumndefinition rating{"RATING", kUnknownData, kNumberColumn, 0, 0};
    // Read as a number, the decimal point is dropped like other characters that are not digits:
    // "12.50" becomes "1250", "3.00" becomes "300" and "0.00" becomes a single "0".
    const Tcolumndefinition price{"PRICE", kUnknownData, kNumberColumn, 0, 0};
    const Tcolumndefinition missing{"NOWHERE", kUnknownData, kTextColumn, 0, 0};
    // One row for each record, in the order size, size as text, rating, price. Leading zeros go,
    // so "007" gives "7", and a text without digits gives an empty value and not 0.
    const std::vector<std::vector<std::string>> expected = {
        {"1234", "1,234 bytes", "7", "1250"},
        {"", "abc", "", ""},
        {"7", "007", "12", "300"},
        {"12345", "12 345", "0", "0"},
        {"", "99999999999", "1", "100"}, // too large for a whole number
    };
    std::size_t record = 0;
    for (table.first(); !table.atEnd(); table.next(), ++record) {
        // Stops before the lookup below can run past the expected rows, should the table yield
        // more records than were written.
        ASSERT_LT(record, expected.size());
        EXPECT_EQ(ReadTableValue(table, size), expected[record][0]) << record;
        EXPECT_EQ(ReadTableValue(table, sizeText), expected[record][1]) << record;
        EXPECT_EQ(ReadTableValue(table, rating), expected[record][2]) << record;
        EXPECT_EQ(ReadTableValue(table, price), expected[record][3]) << record;
        EXPECT_EQ(ReadTableValue(table, missing), "") << "a missing field reads as empty";
    }
    // Without this a table that yields no records would pass, because the loop body would not run
    // at all.
    EXPECT_EQ(record, expected.size());
    // Runs only where the Python library is present. It guards against the writer and the reader
    // sharing the same mistake: a second reader must see the same records, apart from its own way
    // of printing numbers, 12.50 as 12.5.
    if (havePythonDbf()) {
        EXPECT_EQ(pythonDbfRecords(path), "JETPAC.TAP\t1,234 bytes\t7\tx\t12.5\n"
                                          "JETPAC.TAP\tabc\t\tx\t\n"
                                          "JETPAC.TAP\t007\t12\tx\t3.0\n"
                                          "JETPAC.TAP\t12 345\t0\tx\t0.0\n"
                                          "JETPAC.TAP\t99999999999\t1\tx\t1.0\n")
            << "python3-dbf reads the writer's table the same way";
    }
}

// ---- ResolveImportFile --------------------------------------------------------

struct ResolveCase {
    std::string name;
    std::string directory, fileName; // "$" stands for the test's root folder
    bool exists;
    // ResolveImportFile changes both names in place, and also when the file is missing, so the
    // rows state the expected names for failures as well.
    std::string resultDirectory, resultFileName;
};
void PrintTo(const ResolveCase& c, std::ostream* out) {
    *out << c.name;
}

// On disk: $/Games/Spectrum/JetPac.tap, "Manic Miner.tzx" and "Manic Miner
// II.tzx" beside it, $/Games/Spectrum/Inlays/JETPAC.JPG, $/Games/Empty/ and
// $/games/Spectrum/Other.tap; the drive map sends C to $.
const ResolveCase kResolveCases[] = {
    {"DosPathInCapitalsFindsTheFileAsOnDisk", "C:\\GAMES\\SPECTRUM\\", "JETPAC.TAP", true,
     "$/Games/Spectrum", "JetPac.tap"},
    {"ExactNamesNeedNoSearch", "$/Games/Spectrum", "JetPac.tap", true, "$/Games/Spectrum",
     "JetPac.tap"},
    {"LocalFolderWithTrailingSlash", "$/games/spectrum/", "jetpac.TAP", true, "$/Games/Spectrum",
     "JetPac.tap"},
    {"FileNameWithASubFolder", "C:\\games\\spectrum", "INLAYS\\jetpac.jpg", true,
     "$/Games/Spectrum/Inlays", "JETPAC.JPG"},
    {"MissingFileLengthensTheFolderOnly", "C:\\GAMES\\EMPTY\\", "JETPAC.TAP", false,
     "$/Games/Empty", "JETPAC.TAP"},
    {"MissingFolderKeepsItsMappedForm", "C:\\GAMES\\NOWHERE\\", "JETPAC.TAP", false,
     "$/GAMES/NOWHERE", "JETPAC.TAP"},
    {"UnmappedDriveNamesNoFileHere", "D:\\GAMES\\SPECTRUM", "JETPAC.TAP", false,
     "D:/GAMES/SPECTRUM", "JETPAC.TAP"},
    {"EmptyFolderChangesNothing", "", "JETPAC.TAP", false, "", "JETPAC.TAP"},
    {"EmptyFileNameIsNoFile", "C:\\GAMES\\SPECTRUM", "", false, "$/Games/Spectrum", ""},
    {"AFolderIsNoFile", "C:\\GAMES", "SPECTRUM", false, "$/Games", "SPECTRUM"},
    {"TheFolderInAnotherLetterCaseHoldsTheFile", "C:\\GAMES\\SPECTRUM", "OTHER.TAP", true,
     "$/games/Spectrum", "Other.tap"},
    {"AShortAliasIsTheLongName", "C:\\GAMES\\SPECTRUM", "MANICM~1.TZX", true, "$/Games/Spectrum",
     "Manic Miner.tzx"},
    {"TheSecondAliasIsTheSecondLongName", "C:\\GAMES\\SPECTRUM", "manicm~2.tzx", true,
     "$/Games/Spectrum", "Manic Miner II.tzx"},
    {"AnAliasBeyondTheLongNamesIsMissing", "C:\\GAMES\\SPECTRUM", "MANICM~3.TZX", false,
     "$/Games/Spectrum", "MANICM~3.TZX"},
    {"ANetworkPathIsNotPutOnDriveC", "\\\\SERVER\\SHARE\\SPECTRUM", "JETPAC.TAP", false,
     "\\\\SERVER\\SHARE\\SPECTRUM", "JETPAC.TAP"},
};

class ResolveImportFiles : public ::testing::TestWithParam<ResolveCase> {};
// The names must come back in the spelling on disk. When the file is missing, an existing folder
// is still corrected while the file name stays as given: GAMES\EMPTY becomes $/Games/Empty with
// JETPAC.TAP unchanged.
TEST_P(ResolveImportFiles, ResolveEachNameWithoutRegardToLetterCase) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    writeBytes(root + "/Games/Spectrum/JetPac.tap", "tape");
    writeBytes(root + "/Games/Spectrum/Inlays/JETPAC.JPG", "jpeg");
    // Both long names shorten to the alias MANICM. Number 1 must give "Manic Miner.tzx" and number
    // 2 "Manic Miner II.tzx", although plain byte order would put the second name first, as a
    // space sorts before a full stop.
    writeBytes(root + "/Games/Spectrum/Manic Miner.tzx", "tape");
    writeBytes(root + "/Games/Spectrum/Manic Miner II.tzx", "tape");
    // A second folder that differs from Games only in its first letter, so the tests need a file
    // system that tells letter case apart. OTHER.TAP is found only if the search also looks here
    // after Games/Spectrum has failed.
    writeBytes(root + "/games/Spectrum/Other.tap", "tape");
    makeFolder(root + "/Games/Empty");
    DriveMap map;
    // The drive is set as a small letter while the cases write "C:", so the map must ignore the
    // case of the letter. D stays unmapped on purpose.
    map.set('c', root);
    // The root folder is known only at run time, so the table writes "$" for it; a text without a
    // leading "$" is returned unchanged.
    const auto expand = [&](std::string text) {
        if (!text.empty() && text[0] == '$')
            text = root + text.substr(1);
        return text;
    };
    const ResolveCase& c = GetParam();
    std::string directory = expand(c.directory);
    std::string fileName = c.fileName;
    // The file name may bring a folder of its own: C:\games\spectrum with INLAYS\jetpac.jpg moves
    // the sub-folder over, giving $/Games/Spectrum/Inlays and JETPAC.JPG.
    EXPECT_EQ(ResolveImportFile(directory, fileName, map), c.exists);
    EXPECT_EQ(directory, expand(c.resultDirectory));
    EXPECT_EQ(fileName, c.resultFileName);
    // The same through a resolver that keeps the folders' listings, twice.
    PathResolver resolver;
    // The first pass fills the resolver's listings and the second is answered from them; both must
    // agree with the call made without a resolver.
    for (int pass = 0; pass < 2; ++pass) {
        // Both names are set again because the call before has overwritten them; otherwise the
        // second pass would start from names already resolved.
        directory = expand(c.directory);
        fileName = c.fileName;
        EXPECT_EQ(ResolveImportFile(directory, fileName, map, &resolver), c.exists) << pass;
        EXPECT_EQ(directory, expand(c.resultDirectory)) << pass;
        EXPECT_EQ(fileName, c.resultFileName) << pass;
    }
}
// Files and folders are looked up apart: a name that fits only an entry of the other sort counts
// as not found.
TEST(PathResolver, PrefersTheExactSpellingThenTheFirstInByteOrderAsTheEngineDoes) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* name : {"Game.tap", "GAME.TAP", "game.tap"})
        writeBytes(root + "/" + name, name);
    // This folder differs from the three files only in letter case, so a lookup that ignored the
    // sort of entry could return it for a file, or a file for it.
    makeFolder(root + "/game.TAP");
    makeFolder(root + "/Sub/inner");
    // Created after the files and folders, because it keeps the listings it has read. One resolver
    // serves all the lookups, so later ones build on listings from earlier ones.
    PathResolver resolver;
    // "GaMe.TaP" has no exact match, and capitals come before small letters in byte order, so
    // GAME.TAP wins over Game.tap and game.tap. "game.tap" exists as spelt and is taken although
    // it is last.
    const std::vector<std::pair<std::string, std::string>> files = {{"/game.tap", "/game.tap"},
                                                                    {"/GaMe.TaP", "/GAME.TAP"},
                                                                    {"/Game.tap", "/Game.tap"},
                                                                    {"/SUB/INNER", ""},
                                                                    {"/nothing", ""}};
    for (const auto& [asked, expected] : files) {
        EXPECT_EQ(resolver.file(root + asked), expected.empty() ? "" : root + expected) << asked;
        // The engine's own function must give the same answer as the resolver, or the two would
        // disagree about which file a catalogue entry means.
        EXPECT_EQ(LongFileName(root + asked), expected.empty() ? "" : root + expected) << asked;
    }
    // "/GAME.tap" can only mean the folder game.TAP, since the other matches are files. A trailing
    // slash is dropped from the result, and "/game.tap/x" finds nothing because that folder is
    // empty.
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"/GAME.tap", "/game.TAP"}, {"/sub/INNER/", "/Sub/inner"}, {"/game.tap/x", ""}};
    for (const auto& [asked, expected] : folders) {
        EXPECT_EQ(resolver.folder(root + asked), expected.empty() ? "" : root + expected) << asked;
        EXPECT_EQ(LongDirectoryName(root + asked), expected.empty() ? "" : root + expected)
            << asked;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveImportFiles, ::testing::ValuesIn(kResolveCases), CaseName());

} // namespace
