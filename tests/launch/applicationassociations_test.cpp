// The association table: both tables as set up, the command for a file (with
// the desktop's association found in a private XDG tree), the storage in the
// settings, and the editing rules.
#include "xdgtesttree.h"

#include "engine/saferegistry.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"
#include "launch/executing.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSettings>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xdgtest;

namespace {

using Words = std::vector<std::string>;

std::string bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// Joins the cells of a row in the form AddRecord() takes, so a test can compare a whole record at
// once. Columns count from 0 and records from 1; an empty last cell leaves a bar at the end, as in
// "1|ABC|[AppLongFilePath]|x;y|".
std::string Row(TDatabaseGrid& table, int row) {
    std::string text;
    for (int col = 0; col < table.ColCount(); ++col) {
        text += (col > 0 ? "|" : "") + std::string(table.cell(col, row));
    }
    return text;
}

// Removes the association key from both settings scopes of the test run.
void forgetStoredAssociations() {
    // A clear() is pending until sync() writes it. Written out before remove(), it is no longer
    // left to the destructor, which would bring the file back.
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings settings(QSettings::NativeFormat, scope, "Quendra", "Applications");
        settings.clear();
        settings.sync();
        QFile::remove(settings.fileName());
    }
}

// ---- The tables as set up ----------------------------------------------------------

TEST(AssociationTablesTest, ApplicationsTableIsSetUpWithTheStandardRow) {
    ApplicationAssociations associations;
    TDatabaseGrid& table = associations.ApplicationsTable();
    // The column settings are lists joined with bars. Names, types and widths have one entry per
    // column in the same order, while the lookup, button and denied lists name the columns they
    // concern.
    EXPECT_EQ(table.DatabaseColumns(),
              "File format|Extension|Application|Parameters|Start directory");
    EXPECT_EQ(table.ColumnTypes(), "Text|Text|Text|Text|Text");
    EXPECT_EQ(table.getcolumnwidths(), "124|59|152|149|104");
    EXPECT_EQ(table.LookupColumns(), "File format");
    EXPECT_EQ(table.ButtonColumns(), "Application|Start directory");
    EXPECT_EQ(table.DeniedColumns(), "File format");
    EXPECT_EQ(table.PrimaryKeyColumn(), "");
    EXPECT_TRUE(table.AllowCellDeletion());
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(Row(table, 1),
              "0||[AppLongPath][AppLongFile]|[DestShortPath][DestShortFile]|[AppLongDir]");
    // The lookup shows the format's description.
    EXPECT_EQ(table.displayText(0, 1), "standard (all files)");
}

TEST(AssociationTablesTest, FormatsTableHasOneRowPerExtension) {
    ApplicationAssociations associations;
    TDatabaseGrid& formats = associations.SpectrumFormatsTable();
    EXPECT_EQ(formats.DatabaseColumns(), "ID|File format|Extension");
    EXPECT_EQ(formats.ColumnTypes(), "Number|Text|Text");
    EXPECT_EQ(formats.getcolumnwidths(), "64|231|104");
    EXPECT_EQ(formats.PrimaryKeyColumn(), "ID");
    EXPECT_TRUE(formats.ReadOnlyDatabase());

    EXPECT_EQ(Row(formats, 1), "0|standard (all files)|*.*");
    EXPECT_EQ(Row(formats, 2), "1|user-defined|");
    // The description's own blank before "(" stays.
    EXPECT_EQ(Row(formats, 3), "2|Simple tape files  (*.TAP)|TAP");
    EXPECT_EQ(Row(formats, 4), "3|Simple tape files  (*.BLK)|BLK");
    EXPECT_EQ(Row(formats, 5), "4|Complex tape files  (*.TZX)|TZX");

    // Rows 1 and 2 are the standard and the user-defined format, so the formats with extensions
    // begin at row 3. The loop works the expected rows out of formatEntry(), one for each
    // extension of a format.
    int row = 3;
    for (int number = 1; number < kFormatCount; ++number) {
        const FormatEntry& entry = formatEntry(number);
        const std::string description = entry.description;
        for (const char* extension : entry.extensions) {
            if (extension == nullptr) {
                continue;
            }
            const std::string upper = upperCaseAscii(extension);
            ASSERT_LE(row, formats.RecordCount());
            // The ID is the row less one. For row 3 the description is cut before its bracket,
            // "Simple tape files ", and " (*.", "TAP" and ")|TAP" follow, which gives "2|Simple
            // tape files  (*.TAP)|TAP" with two blanks.
            EXPECT_EQ(Row(formats, row), std::to_string(row - 1) + "|" +
                                             description.substr(0, description.find('(')) + " (*." +
                                             upper + ")|" + upper);
            ++row;
        }
    }
    // After the loop row stands one past the last expected record, so this catches surplus rows.
    EXPECT_EQ(formats.RecordCount(), row - 1);
}

TEST(AssociationTablesTest, FormatIdsOfExtensions) {
    ApplicationAssociations associations;
    struct Case {
        const char* extension;
        const char* format;
    };
    const Case cases[] = {
        {"TZX", "Complex tape files  (*.TZX)"},
        {"tap", "Simple tape files  (*.TAP)"}, // the first of the two tap formats
        {"Dsk", "+3 Disk image files  (*.DSK)"},
        {"jpeg", "JPG image files  (*.JPEG)"},
        {"xyz", "user-defined"},
        {"", "user-defined"},
        {"*.*", "user-defined"}, // the standard row's "extension" is no format
    };
    TDatabaseGrid& formats = associations.SpectrumFormatsTable();
    for (const Case& c : cases) {
        // The number is turned back into a description, so the cases need no change when a format
        // is added and the numbers shift.
        const std::string id = associations.formatIdOfExtension(c.extension);
        std::string description;
        formats.LookupValue(id, "File format", description, false);
        EXPECT_EQ(description, c.format) << c.extension;
    }
    // "z80" goes to a format and back and comes out in capitals. The user-defined format 1 has no
    // extension, and an unknown number such as 999 gives the same empty answer.
    EXPECT_EQ(associations.extensionOfFormat(associations.formatIdOfExtension("z80")), "Z80");
    EXPECT_EQ(associations.extensionOfFormat("1"), "");
    EXPECT_EQ(associations.extensionOfFormat("999"), "");
}

TEST(AssociationTablesTest, FindAssociationRowTakesTheFirstSpecialRowOfTheExtension) {
    ApplicationAssociations associations;
    TDatabaseGrid& table = associations.ApplicationsTable();
    // The three records become rows 2, 3 and 4 below the standard row. TZX stands at 2 and 4 and
    // the lookup has to stop at 2; an extension without a row of its own falls back to row 1.
    table.AddRecord("4|TZX|/a|b|c", 0);
    table.AddRecord("1|Z80|/d|e|f", 0);
    table.AddRecord("4|TZX|/g|h|i", 0);
    struct Case {
        const char* extension;
        int row;
    };
    for (const Case c : {Case{"TZX", 2}, Case{"tzx", 2}, Case{"z80", 3}, Case{"TAP", 1},
                         Case{"", 1}, Case{"*.*", 1}}) {
        EXPECT_EQ(associations.FindAssociationRow(c.extension), c.row) << c.extension;
    }
}

// ---- Commands ------------------------------------------------------------------------

// A private XDG tree with the fake emulator as the desktop's application for the
// types the tests register it for.
class BuildCommandTest : public ::testing::Test {
protected:
    // Sets up the emulator and its desktop entry but associates no type yet, so a test that needs
    // the desktop's default calls associate() itself. Both the emulator's path and the game folder
    // contain a blank, so the tests also cover paths that need quoting.
    void SetUp() override {
        // The desktop alone: the fallback emulators have their own tests.
        m_associations.setFallbackEmulators("");
        forgetStoredAssociations();
        ASSERT_TRUE(m_tree.isValid());
        m_output = m_tree.root() + "/arguments.txt";
        m_emulator = m_tree.addFakeEmulator("emu dir/fake emulator", m_output);
        ASSERT_FALSE(m_emulator.isEmpty());
        ASSERT_TRUE(m_tree.write("share/applications/fake-emulator.desktop",
                                 desktopEntry("\"" + m_emulator + "\" --tape %f")));
        m_games = m_tree.root() + "/My Games";
        ASSERT_TRUE(QDir().mkpath(m_games));
    }

    // Makes the fake emulator the default application of the file's type (and
    // keeps the types associated before: GIO reads the list only once).
    void associate(const QString& file) {
        // The type comes from the file's name and, where the file exists, its contents, so a game
        // is created before it is associated. A test with several files calls this for those it
        // needs before its first BuildCommand() or buildCommandLine().
        const QByteArray type = QMimeDatabase().mimeTypeForFile(file).name().toUtf8();
        ASSERT_FALSE(type.isEmpty());
        m_associated += type + "=fake-emulator.desktop;\n";
        ASSERT_TRUE(
            m_tree.write("config/mimeapps.list", "[Default Applications]\n" + m_associated));
    }

    QString addGame(const QString& name, const QByteArray& content) {
        const QString path = m_games + "/" + name;
        EXPECT_TRUE(m_tree.write("My Games/" + name, content));
        return path;
    }

    QStringList receivedArguments() {
        // The emulator runs as a process of its own, so its output file may appear after
        // startCommand() has returned; the wait bridges that. The file holds one argument to a
        // line.
        EXPECT_TRUE(waitForFile(m_output)) << "the fake emulator did not run";
        return readLines(m_output);
    }

    XdgTestTree m_tree;
    ApplicationAssociations m_associations;
    QByteArray m_associated;
    QString m_output;
    QString m_emulator;
    QString m_games;
};

TEST_F(BuildCommandTest, StandardRowRunsTheAssociatedApplicationWithTheFile) {
    // GIO reads the association list once in a process, so a lookup made by an earlier test would
    // hide what this one sets up. When ranInFreshProcess() returns true, the rest of the body is
    // skipped here.
    if (ranInFreshProcess()) {
        return;
    }
    const QString game = addGame("Jetpac.tzx", QByteArray("ZXTape!\x1a\x01\x14", 10));
    associate(game);
    m_associations.LoadAssociations(); // nothing stored: the defaults stay

    std::string destination = bytes(game);
    // BuildCommand() fills these three and gives the parameters as one text, while
    // buildCommandLine() below gives them as a list ready to start. Both have to name the same
    // program, arguments and folder.
    std::string application, directory, parameters;
    ASSERT_TRUE(
        m_associations.BuildCommand(destination, application, false, directory, parameters));
    EXPECT_EQ(destination, bytes(game));
    EXPECT_EQ(application, bytes(m_emulator));
    // The Exec line's own "--tape" stays; the row's parameters take the %f.
    EXPECT_EQ(splitParameters(parameters), (Words{"--tape", bytes(game)}));
    EXPECT_EQ(directory, bytes(m_tree.root() + "/emu dir"));

    ProcessCommand command;
    std::string origin;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command, &origin));
    EXPECT_EQ(command.program, bytes(m_emulator));
    EXPECT_EQ(command.arguments, (Words{"--tape", bytes(game)}));
    EXPECT_EQ(origin, "Fake emulator");
    EXPECT_EQ(command.directory, bytes(m_tree.root() + "/emu dir"));
}

TEST_F(BuildCommandTest, TheFileArrivesAsExactlyOneArgument) {
    if (ranInFreshProcess()) {
        return;
    }
    // The name holds quotes, a semicolon, an apostrophe, a shell variable, a placeholder and a
    // field code. A shell on the way, a second splitting or a second round of filling in would
    // change it or break it into several arguments.
    const QString game =
        addGame("Jet Set \"Willy\"; it's $HOME [AppLongDir] %f.tzx", "ZXTape!\x1a");
    associate(game);
    std::string destination = bytes(game);
    ProcessCommand command;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command));
    std::string error;
    ASSERT_TRUE(startCommand(command, error)) << error;
    EXPECT_EQ(receivedArguments(), QStringList({"--tape", game}));
    // The fake emulator also leaves its working folder, in a file named like the output with
    // ".pwd" added; the standard row's [AppLongDir] makes that the emulator's own folder.
    EXPECT_EQ(readLines(m_output + ".pwd").value(0), m_tree.root() + "/emu dir");
}

TEST_F(BuildCommandTest, AnEmptyApplicationRunsTheDesktopEntrysExecLine) {
    if (ranInFreshProcess()) {
        return;
    }
    // Four bytes of signature and 18 zero bytes make the 22 byte end record of an empty ZIP
    // archive, so the file is a ZIP by its contents too.
    const QString game = addGame("Manic Miner; \"v2\" %u.zip", "PK\x05\x06" + QByteArray(18, '\0'));
    associate(game);
    // An empty application cell hands the start over to the desktop entry, and then the row's
    // parameters are not used: neither "ignored" nor a second path may turn up below.
    m_associations.ApplicationsTable().AddRecord("1|ZIP||ignored [DestLongFilePath]|", 0);

    std::string destination = bytes(game);
    ProcessCommand command;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command));
    EXPECT_EQ(command.program, bytes(m_emulator));
    EXPECT_EQ(command.arguments, (Words{"--tape", bytes(game)}));

    std::string application, directory, parameters;
    ASSERT_TRUE(
        m_associations.BuildCommand(destination, application, false, directory, parameters));
    EXPECT_EQ(application, bytes(m_emulator));
    EXPECT_EQ(splitParameters(parameters), (Words{"--tape", bytes(game)}));

    std::string error;
    ASSERT_TRUE(startCommand(command, error)) << error;
    EXPECT_EQ(receivedArguments(), QStringList({"--tape", game}));
}

TEST_F(BuildCommandTest, ParametersAreSplitBeforeThePlaceholdersAreFilledIn) {
    if (ranInFreshProcess()) {
        return;
    }
    const QString game = addGame("Head over \"Heels\".tzx", "ZXTape!\x1a");
    const QString missing = m_games + "/Missing Game.tzx";
    // The row names its application itself, so no association is needed.
    m_associations.ApplicationsTable().AddRecord(
        "4|TZX|" + bytes(m_emulator) +
            "|-t [DestLongFilePath] \"--name=[DestLongFile]\" [DestShortDir]x \"\" "
            "[DestShortFilePath]|",
        0);
    std::string destination = bytes(game);
    ProcessCommand command;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command));
    EXPECT_EQ(command.program, bytes(m_emulator));
    // The row has six words and six arguments come out, although the name filled in holds blanks
    // and quotes. [DestShortDir] has no closing slash, so "[DestShortDir]x" ends in "My Gamesx".
    EXPECT_EQ(command.arguments, (Words{"-t", bytes(game), "--name=Head over \"Heels\".tzx",
                                        bytes(m_games) + "x", "", bytes(game)}));
    EXPECT_EQ(command.directory, "");

    // A missing file has no short form: an argument made of it alone is left
    // out, one written as "" stays.
    destination = bytes(missing);
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command));
    EXPECT_EQ(command.arguments, (Words{"-t", bytes(missing), "--name=Missing Game.tzx", "x", ""}));
}

TEST_F(BuildCommandTest, WithoutAssociationOnlyRowsThatNeedItFail) {
    if (ranInFreshProcess()) {
        return;
    }
    const QString game = addGame("Jetpac.tzx", "ZXTape!\x1a");
    std::string destination = bytes(game);
    std::string application, directory, parameters;
    ProcessCommand command;
    // The standard row uses the associated application.
    EXPECT_FALSE(
        m_associations.BuildCommand(destination, application, false, directory, parameters));
    EXPECT_FALSE(m_associations.buildCommandLine(destination, false, command));
    // The preview goes on without it.
    ASSERT_TRUE(m_associations.BuildCommand(destination, application, true, directory, parameters));
    EXPECT_EQ(application, "");
    EXPECT_EQ(parameters, bytes(game));
    EXPECT_EQ(directory, "");
    EXPECT_FALSE(m_associations.buildCommandLine(destination, true, command)) << "no program";

    // A special row with an empty application needs the association too.
    m_associations.ApplicationsTable().AddRecord("4|TZX||[DestLongFilePath]|/tmp", 0);
    EXPECT_FALSE(
        m_associations.BuildCommand(destination, application, false, directory, parameters));
    // One that names its application does not.
    m_associations.ApplicationsTable().setCell(2, 2, "/opt/emu/fuse");
    ASSERT_TRUE(
        m_associations.BuildCommand(destination, application, false, directory, parameters));
    EXPECT_EQ(application, "/opt/emu/fuse");
    EXPECT_EQ(parameters, bytes(game));
    EXPECT_EQ(directory, "/tmp");
}

TEST_F(BuildCommandTest, ExeAndComFilesGetNoParameters) {
    if (ranInFreshProcess()) {
        return;
    }
    TDatabaseGrid& table = m_associations.ApplicationsTable();
    table.AddRecord("1|EXE|/opt/wine/run|-x [DestLongFilePath]|", 0);
    struct Case {
        const char* name;
        const char* row; // the row of the extension, "" for the standard row
    };
    // Both extensions are tried in two spellings: EXE has a row of its own, COM falls back to the
    // standard row and so to the associated emulator.
    const Case cases[] = {
        {"game.exe", "EXE"}, {"GAME.EXE", "EXE"}, {"tool.com", ""}, {"Tool.Com", ""}};
    // Every type is associated before the first lookup.
    for (const Case& c : cases) {
        associate(addGame(c.name, "MZ"));
    }
    // The last extension decides: "game.exe.tzx" is a tape and not a program, and keeps its
    // parameters.
    const QString tape = addGame("game.exe.tzx", "ZXTape!\x1a");
    associate(tape);
    for (const Case& c : cases) {
        const QString file = m_games + "/" + c.name;
        std::string destination = bytes(file);
        std::string application, directory, parameters;
        ASSERT_TRUE(
            m_associations.BuildCommand(destination, application, false, directory, parameters))
            << c.name;
        EXPECT_EQ(application, *c.row ? "/opt/wine/run" : bytes(m_emulator)) << c.name;
        // No parameters of the row; the desktop entry keeps its own arguments.
        EXPECT_EQ(parameters, *c.row ? "" : "--tape") << c.name;
        ProcessCommand command;
        ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command)) << c.name;
        // Not even the file's path is handed over: with the standard row the entry's "--tape"
        // stays and its %f gets nothing.
        EXPECT_EQ(command.arguments, *c.row ? Words{} : Words{"--tape"}) << c.name;
    }
    // Other extensions keep their parameters.
    std::string destination = bytes(tape);
    std::string application, directory, parameters;
    ASSERT_TRUE(
        m_associations.BuildCommand(destination, application, false, directory, parameters));
    EXPECT_EQ(splitParameters(parameters), (Words{"--tape", bytes(tape)}));
}

TEST_F(BuildCommandTest, SymbolicLinksAreHandedOverUnresolved) {
    if (ranInFreshProcess()) {
        return;
    }
    const QString game = addGame("Target.tzx", "ZXTape!\x1a");
    const QString link = m_games + "/Link.tzx";
    // The link and its target lie side by side under different names, so a resolved path would end
    // in Target.tzx and fail the comparisons.
    ASSERT_TRUE(QFile::link(game, link));
    associate(link);
    std::string destination = bytes(link);
    ProcessCommand command;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command));
    EXPECT_EQ(destination, bytes(link));
    EXPECT_EQ(command.arguments, (Words{"--tape", bytes(link)}));
}

TEST_F(BuildCommandTest, PreviewUsesTheSampleFileInTheProgramDirectory) {
    if (ranInFreshProcess()) {
        return;
    }
    // ProgramDirectory is global, so it is put back at the end. The body uses EXPECT throughout,
    // since a failed ASSERT would return before that line.
    const std::string savedProgramDirectory = ProgramDirectory;
    // The sample's name is appended directly, hence the closing slash. The folder is not created,
    // so the type in associate() is found from the name alone.
    ProgramDirectory = bytes(m_tree.root()) + "/program/";
    associate(m_tree.root() + "/program/testfile.zip");
    TDatabaseGrid& table = m_associations.ApplicationsTable();
    table.AddRecord("1|ZIP|[AppLongFilePath]|-z [DestLongFilePath]|", 0);
    table.AddRecord("1|SCL|/opt/emu/fuse|[DestShortFilePath]|", 0);
    table.AddRecord("1|EXE|/opt/wine/run|-x|", 0);

    EXPECT_EQ(m_associations.previewFile(1), ProgramDirectory + "testfile.tzx");
    EXPECT_EQ(m_associations.previewFile(2), ProgramDirectory + "testfile.ZIP");
    // The standard row: no association for the sample tape, and the sample
    // does not exist, so every part is empty.
    EXPECT_EQ(m_associations.previewText(1), "");
    EXPECT_EQ(m_associations.previewText(2),
              bytes(m_emulator) + " --tape -z " + ProgramDirectory + "testfile.ZIP");
    // [DestShortFilePath] is empty for a file that does not exist, but the blank between program
    // and parameters stays. In the next line the EXE row loses its "-x", as programs get no
    // parameters.
    EXPECT_EQ(m_associations.previewText(3), "/opt/emu/fuse ");
    EXPECT_EQ(m_associations.previewText(4), "/opt/wine/run ");
    ProgramDirectory = savedProgramDirectory;
}

// The desktop entry's Exec line keeps its own arguments; the field codes are
// filled in as the desktop entry rules say. Each case is checked by starting
// the fake emulator.
struct ExecArgumentsCase {
    const char* name;
    const char* exec;     // {EMU} is the fake emulator
    const char* row;      // a special TZX row "application|parameters", or "" for the standard row
    QStringList expected; // {GAME} is the game
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExecArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class ExecArgumentsTest : public BuildCommandTest,
                          public ::testing::WithParamInterface<ExecArgumentsCase> {};

TEST_P(ExecArgumentsTest, TheEmulatorGetsItsOwnArgumentsAndTheFile) {
    if (ranInFreshProcess()) {
        return;
    }
    const ExecArgumentsCase& c = GetParam();
    // Replaces the entry that SetUp() wrote, which has to happen before the first lookup. The
    // emulator's path goes in with quotes because of its blank.
    ASSERT_TRUE(
        m_tree.write("share/applications/fake-emulator.desktop",
                     desktopEntry(QString(c.exec).replace("{EMU}", "\"" + m_emulator + "\""))));
    const QString game = addGame("Jet Set Willy.tzx", "ZXTape!\x1a\x01\x14");
    associate(game);
    if (*c.row) {
        m_associations.ApplicationsTable().AddRecord(std::string("4|TZX|") + c.row + "|", 0);
    }
    std::string destination = bytes(game);
    ProcessCommand command;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command));
    EXPECT_EQ(command.program, bytes(m_emulator));
    std::string error;
    ASSERT_TRUE(startCommand(command, error)) << error;
    // A copy, because the parameter is constant, and {GAME} can be filled in only once the tree
    // exists.
    QStringList expected = c.expected;
    expected.replaceInStrings("{GAME}", game);
    EXPECT_EQ(receivedArguments(), expected);
}

// The expected lists show the rules: %f and %U give the file's path, %c the entry's name, and a
// line without a file code gets the path at its end. Parameters of a row that names its
// application take the place of the file code, so "--machine 48 %f -v" with "-t
// [DestLongFilePath]" becomes --machine, 48, -t, the path, -v.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecArgumentsTest,
    ::testing::Values(
        ExecArgumentsCase{
            "MachineAndFile", "{EMU} --machine 48 %f", "", {"--machine", "48", "{GAME}"}},
        ExecArgumentsCase{"FileFirst", "{EMU} %U --fast", "", {"{GAME}", "--fast"}},
        ExecArgumentsCase{
            "NoFileCodeTakesTheFileAtTheEnd", "{EMU} --fast", "", {"--fast", "{GAME}"}},
        ExecArgumentsCase{"NameAndCodeInsideAWord",
                          "{EMU} \"--title=%c\" --tape=%f",
                          "",
                          {"--title=Fake emulator", "--tape={GAME}"}},
        ExecArgumentsCase{"RowParametersTakeThePlaceOfTheFile",
                          "{EMU} --machine 48 %f -v",
                          "[AppLongFilePath]|-t [DestLongFilePath]",
                          {"--machine", "48", "-t", "{GAME}", "-v"}},
        ExecArgumentsCase{"EmptyApplicationCellRunsTheExecLine",
                          "{EMU} --machine 48 %f",
                          "|ignored",
                          {"--machine", "48", "{GAME}"}}),
    [](const ::testing::TestParamInfo<ExecArgumentsCase>& info) {
        // These names become part of the test names, so they must be unique and made of letters
        // and digits.
        return std::string(info.param.name);
    });

// When the desktop names no application, a Spectrum program runs with the
// first installed emulator of the fallback list.
TEST_F(BuildCommandTest, FallbackEmulatorRunsSpectrumProgramsTheDesktopDoesNotKnow) {
    if (ranInFreshProcess()) {
        return;
    }
    const QString fallback = m_tree.addFakeEmulator("bin/fake-fuse-for-shelvio", m_output);
    ASSERT_FALSE(fallback.isEmpty());
    // The first name is not installed and is passed over, the blanks around the second are
    // ignored, and the third no longer matters.
    m_associations.setFallbackEmulators(
        "no-such-emulator-for-shelvio; fake-fuse-for-shelvio ;fake-emulator");
    // GIO reads the associations once: the snapshot's is made before any lookup.
    const QString snapshot = addGame("Jetpac.z80", QByteArray(30, '\0'));
    associate(snapshot);
    const QString tape = addGame("Manic Miner.tap", "\x13\x00");
    std::string destination = bytes(tape);
    ProcessCommand command;
    std::string origin;
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command, &origin));
    EXPECT_EQ(command.program, bytes(fallback));
    // The fallback has no Exec line, so the "--tape" of the other emulator is absent and the path
    // from the standard row is the whole list.
    EXPECT_EQ(command.arguments, Words{bytes(tape)});
    EXPECT_EQ(origin, "fake-fuse-for-shelvio (fallback emulator)");
    std::string error;
    ASSERT_TRUE(startCommand(command, error)) << error;
    EXPECT_EQ(receivedArguments(), QStringList{tape});

    // Only for Spectrum programs: a text or an archive gets no emulator.
    for (const char* name : {"readme.txt", "games.zip", "inlay.png"}) {
        destination = bytes(addGame(name, "x"));
        EXPECT_FALSE(m_associations.buildCommandLine(destination, false, command)) << name;
    }
    // Nothing installed from the list: no application.
    m_associations.setFallbackEmulators("no-such-emulator-for-shelvio");
    destination = bytes(tape);
    EXPECT_FALSE(m_associations.buildCommandLine(destination, false, command));
    // The desktop's own default comes first.
    m_associations.setFallbackEmulators("fake-fuse-for-shelvio");
    destination = bytes(snapshot);
    // The list names an installed emulator again, so the result shows the order of preference and
    // not a lack of fallbacks.
    ASSERT_TRUE(m_associations.buildCommandLine(destination, false, command, &origin));
    EXPECT_EQ(command.program, bytes(m_emulator));
    EXPECT_EQ(origin, "Fake emulator");
}

// ---- Settings --------------------------------------------------------------------------

class AssociationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { forgetStoredAssociations(); }
    void TearDown() override { forgetStoredAssociations(); }

    // Reads a value back without going through the association code. The two marker texts keep a
    // missing key, a missing value and a stored empty text apart.
    static std::string stored(TSafeRegistry::Root root, const std::string& name) {
        TSafeRegistry registry(root);
        if (!registry.openKeyReadOnly(kApplicationsKey)) {
            return "<no key>";
        }
        return registry.readString(name).value_or("<no value>");
    }
};

TEST_F(AssociationSettingsTest, NothingStoredLeavesTheDefaults) {
    ApplicationAssociations associations;
    EXPECT_FALSE(associations.LoadAssociations());
    ASSERT_EQ(associations.ApplicationsTable().RecordCount(), 1);
    EXPECT_EQ(Row(associations.ApplicationsTable(), 1),
              "0||[AppLongPath][AppLongFile]|[DestShortPath][DestShortFile]|[AppLongDir]");
}

TEST_F(AssociationSettingsTest, SavedRowsComeBack) {
    {
        // The block ends the life of this object, so the rows checked further down can come from
        // the settings alone.
        ApplicationAssociations associations;
        TDatabaseGrid& table = associations.ApplicationsTable();
        table.setCell(2, 1, "/usr/bin/fuse");
        table.setCell(3, 1, "--no-sound [DestLongFilePath]");
        table.setCell(4, 1, "");
        table.AddRecord("4|TZX|/opt/emu|-t \"[DestLongFilePath]\"|/opt", 0);
        table.AddRecord("1|ABC|[AppLongFilePath]|x;y|", 0);
        ASSERT_TRUE(associations.SaveAssociations());
    }
    // The special rows' extensions are joined in row order, and a row's values are stored under
    // its extension, as in "TZX parameters". Loading goes by this list.
    EXPECT_EQ(stored(TSafeRegistry::Root::CurrentUser, "Special extensions"), "TZX;ABC");
    EXPECT_EQ(stored(TSafeRegistry::Root::CurrentUser, "Standard application"), "/usr/bin/fuse");
    EXPECT_EQ(stored(TSafeRegistry::Root::CurrentUser, "TZX parameters"),
              "-t \"[DestLongFilePath]\"");
    EXPECT_EQ(stored(TSafeRegistry::Root::CurrentUser, "ABC start directory"), "");

    ApplicationAssociations loaded;
    ASSERT_TRUE(loaded.LoadAssociations());
    TDatabaseGrid& table = loaded.ApplicationsTable();
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(Row(table, 1), "0||/usr/bin/fuse|--no-sound [DestLongFilePath]|");
    // The format's number is found again from the extension on loading, so TZX gets the number of
    // its format, and ABC, which no format has, gets 1.
    EXPECT_EQ(Row(table, 2),
              loaded.formatIdOfExtension("TZX") + "|TZX|/opt/emu|-t \"[DestLongFilePath]\"|/opt");
    EXPECT_EQ(Row(table, 3), "1|ABC|[AppLongFilePath]|x;y|");

    // Loading again replaces the special rows instead of adding to them.
    ASSERT_TRUE(loaded.LoadAssociations());
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(AssociationSettingsTest, ExtensionsAreReadInCapitalsAndMissingValuesTakeDefaults) {
    {
        TSafeRegistry registry(TSafeRegistry::Root::CurrentUser);
        ASSERT_TRUE(registry.openKey(kApplicationsKey, true));
        // The list is in small letters and the value names mix both cases, yet "TAP Parameters"
        // has to be found for "tap", so names are matched without regard to case.
        ASSERT_TRUE(registry.writeString("Special extensions", "z80;tap;sna"));
        ASSERT_TRUE(registry.writeString("z80 application", "/opt/z80emu"));
        ASSERT_TRUE(registry.writeString("TAP Parameters", "--tap [DestLongFilePath]"));
    }
    ApplicationAssociations associations;
    ASSERT_TRUE(associations.LoadAssociations());
    TDatabaseGrid& table = associations.ApplicationsTable();
    ASSERT_EQ(table.RecordCount(), 4);
    // No value for the standard application is stored, so row 1 takes the loading defaults. These
    // use [AppLongFilePath], not the two-part form of a new table. Special rows get no defaults:
    // their missing cells stay empty.
    EXPECT_EQ(Row(table, 1), "0||[AppLongFilePath]|[DestShortFilePath]|[AppLongDir]");
    EXPECT_EQ(Row(table, 2), associations.formatIdOfExtension("Z80") + "|Z80|/opt/z80emu||");
    EXPECT_EQ(Row(table, 3), "2|TAP||--tap [DestLongFilePath]|");
    EXPECT_EQ(Row(table, 4), associations.formatIdOfExtension("SNA") + "|SNA|||");
}

TEST_F(AssociationSettingsTest, NoSpecialRowsWriteAnEmptySpecialExtensions) {
    ApplicationAssociations associations;
    associations.ApplicationsTable().AddRecord("4|TZX|/opt/emu||", 0);
    ASSERT_TRUE(associations.SaveAssociations());
    EXPECT_EQ(stored(TSafeRegistry::Root::CurrentUser, "Special extensions"), "TZX");

    // The stored list has to be overwritten with an empty one. If the old "TZX" stayed, the next
    // load would bring the deleted row back.
    ASSERT_TRUE(associations.deleteAssociation(2));
    ASSERT_TRUE(associations.SaveAssociations());
    EXPECT_EQ(stored(TSafeRegistry::Root::CurrentUser, "Special extensions"), "");

    ApplicationAssociations loaded;
    ASSERT_TRUE(loaded.LoadAssociations());
    EXPECT_EQ(loaded.ApplicationsTable().RecordCount(), 1);
}

TEST_F(AssociationSettingsTest, TheSystemScopeIsReadWhenTheUserHasNoKey) {
    {
        TSafeRegistry system(TSafeRegistry::Root::LocalMachine);
        ASSERT_TRUE(system.openKey(kApplicationsKey, true));
        ASSERT_TRUE(system.writeString("Standard application", "/usr/games/fuse"));
        ASSERT_TRUE(system.writeString("Special extensions", "TZX"));
        ASSERT_TRUE(system.writeString("TZX application", "/usr/games/tzxemu"));
    }
    ApplicationAssociations fromSystem;
    ASSERT_TRUE(fromSystem.LoadAssociations());
    ASSERT_EQ(fromSystem.ApplicationsTable().RecordCount(), 2);
    EXPECT_EQ(fromSystem.ApplicationsTable().cell(2, 1), "/usr/games/fuse");
    EXPECT_EQ(fromSystem.ApplicationsTable().cell(2, 2), "/usr/games/tzxemu");

    // Saving writes the user's key only; from then on the user's key is read,
    // whatever the system's holds.
    fromSystem.ApplicationsTable().setCell(2, 1, "/home/me/fuse");
    ASSERT_TRUE(fromSystem.deleteAssociation(2));
    ASSERT_TRUE(fromSystem.SaveAssociations());
    EXPECT_EQ(stored(TSafeRegistry::Root::LocalMachine, "Standard application"), "/usr/games/fuse");

    ApplicationAssociations fromUser;
    ASSERT_TRUE(fromUser.LoadAssociations());
    // One row: the system's TZX is not mixed in, so an association the user deleted stays deleted.
    EXPECT_EQ(fromUser.ApplicationsTable().RecordCount(), 1);
    EXPECT_EQ(fromUser.ApplicationsTable().cell(2, 1), "/home/me/fuse");
}

// ---- Editing rules -----------------------------------------------------------------------

class AssociationEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_edited.clear();
        // Notes the rows for which the association code reports an edit, so a test can check how
        // often and for which row it happens.
        m_associations.OnRowEdited = [this](int row) { m_edited.push_back(row); };
        // Row 2 has a known format and row 3 a user-defined extension, the two kinds of special
        // rows the rules tell apart.
        m_table.AddRecord(m_associations.formatIdOfExtension("TZX") + "|TZX|/opt/emu|-t|/opt", 0);
        m_table.AddRecord("1|XYZ|/opt/xyz||", 0);
    }

    bool editable(const char* column) { return m_table.canEditColumn(m_table.ColumnIndex(column)); }
    bool lookupEditable() {
        // As the grid decides: a lookup column not denied opens its combobox.
        return !m_table.ColumnInList("File format", m_table.DeniedColumns());
    }

    ApplicationAssociations m_associations;
    // Initialised from m_associations, so it has to be declared after it.
    TDatabaseGrid& m_table = m_associations.ApplicationsTable();
    std::vector<int> m_edited;
};

TEST_F(AssociationEditingTest, SelectingACellAppliesTheRulesOfItsRow) {
    struct Case {
        int row;
        bool fileFormat;
        bool extension;
        bool deletable;
    };
    // A known format determines the extension, a user-defined one leaves it open, and the standard
    // row locks both and cannot be deleted. Row 1 comes again at the end to show that the freedom
    // granted by row 3 is taken back.
    for (const Case c : {Case{1, false, false, false}, Case{2, true, false, true},
                         Case{3, true, true, true}, Case{1, false, false, false}}) {
        // What may be edited is a state of the whole table that follows the selected row, so the
        // selection has to come before the questions below.
        m_table.SelectCell(1, c.row);
        EXPECT_EQ(lookupEditable(), c.fileFormat) << c.row;
        EXPECT_EQ(editable("Extension"), c.extension) << c.row;
        EXPECT_EQ(m_associations.canDeleteRow(c.row), c.deletable) << c.row;
        EXPECT_TRUE(editable("Application")) << c.row;
        EXPECT_TRUE(editable("Parameters")) << c.row;
    }
}

TEST_F(AssociationEditingTest, ATzxRowGetsItsExtensionEditableWhenMadeUserDefined) {
    m_table.SelectCell(0, 2);
    EXPECT_FALSE(editable("Extension"));
    EXPECT_FALSE(m_table.editCell(1, 2, "ABC"));
    EXPECT_EQ(m_table.cell(1, 2), "TZX");

    ASSERT_TRUE(m_table.chooseLookupValue(0, 2, "1"));
    EXPECT_EQ(m_table.cell(1, 2), "TZX") << "user-defined has no extension to give";
    EXPECT_TRUE(editable("Extension"));
    ASSERT_TRUE(m_table.editCell(1, 2, "abc"));
    EXPECT_EQ(Row(m_table, 2), "1|ABC|/opt/emu|-t|/opt");
}

TEST_F(AssociationEditingTest, ChoosingAFormatSetsItsExtension) {
    m_table.SelectCell(0, 3);
    const std::string z80 = m_associations.formatIdOfExtension("Z80");
    ASSERT_TRUE(m_table.chooseLookupValue(0, 3, z80));
    EXPECT_EQ(Row(m_table, 3), z80 + "|Z80|/opt/xyz||");
    EXPECT_FALSE(editable("Extension"));
    EXPECT_EQ(m_edited, std::vector<int>{3});

    // The Warajevo tape format keeps its own number although TAP belongs to
    // the simple tapes first.
    std::string warajevo;
    TDatabaseGrid& formats = m_associations.SpectrumFormatsTable();
    for (int row = 1; row <= formats.RecordCount(); ++row) {
        if (formats.cell(1, row).rfind("Warajevo tape files  (*.TAP)", 0) == 0) {
            warajevo = formats.cell(0, row);
        }
    }
    ASSERT_FALSE(warajevo.empty());
    ASSERT_TRUE(m_table.chooseLookupValue(0, 3, warajevo));
    // Looking TAP up again by its extension would give 2, the simple tapes; the chosen number has
    // to survive.
    EXPECT_EQ(Row(m_table, 3), warajevo + "|TAP|/opt/xyz||");
}

TEST_F(AssociationEditingTest, TypingAnExtensionSetsItsFormatInCapitals) {
    m_table.SelectCell(1, 3);
    struct Case {
        const char* typed;
        const char* stored;
        const char* formatOf;
    };
    for (const Case c :
         {Case{"z80", "Z80", "Z80"}, Case{"xyz", "XYZ", "XYZ"}, Case{"Tzx", "TZX", "TZX"}}) {
        // The format of the previous round may have made the column read-only.
        m_associations.ApplicationsTable().setCell(0, 3, "1");
        // The format was reset without selecting a cell, so the rules for the row are applied by
        // hand; with those of the previous round editCell() could refuse the text.
        m_associations.applyRowRules(3);
        ASSERT_TRUE(m_table.editCell(1, 3, c.typed)) << c.typed;
        EXPECT_EQ(m_table.cell(1, 3), c.stored);
        EXPECT_EQ(m_table.cell(0, 3), m_associations.formatIdOfExtension(c.formatOf)) << c.typed;
    }
}

TEST_F(AssociationEditingTest, RecordActions) {
    m_table.setCell(3, 1, "[DestLongFilePath]");
    const int added = m_associations.addAssociation();
    EXPECT_EQ(added, 4);
    // The new row starts from the standard row as it is now, not from the defaults: the parameters
    // changed above come along.
    EXPECT_EQ(Row(m_table, 4), "1||[AppLongPath][AppLongFile]|[DestLongFilePath]|[AppLongDir]");

    const int copied = m_associations.copyAssociation(2);
    EXPECT_EQ(copied, 5);
    // The copy keeps application, parameters and folder but becomes user-defined with an empty
    // extension, so two rows do not claim TZX.
    EXPECT_EQ(Row(m_table, 5), "1||/opt/emu|-t|/opt");

    EXPECT_FALSE(m_associations.deleteAssociation(1));
    EXPECT_EQ(m_table.RecordCount(), 5);
    EXPECT_TRUE(m_associations.deleteAssociation(2));
    EXPECT_EQ(m_table.RecordCount(), 4);
    // The rows below move up: XYZ was row 3 and is now row 2, so a remembered row number does not
    // survive a deletion.
    EXPECT_EQ(Row(m_table, 2), "1|XYZ|/opt/xyz||");
}

TEST_F(AssociationEditingTest, StandardValuesFallBackToTheDefaults) {
    EXPECT_EQ(m_associations.standardValue("Application"), "[AppLongPath][AppLongFile]");
    m_table.setCell(2, 1, "");
    m_table.setCell(3, 1, "");
    m_table.setCell(4, 1, "");
    // With the standard row's cells empty, the same defaults apply as in a load without stored
    // values. The next line also shows that the column's name is accepted in small letters.
    EXPECT_EQ(m_associations.standardValue("Application"), "[AppLongFilePath]");
    EXPECT_EQ(m_associations.standardValue("parameters"), "[DestShortFilePath]");
    EXPECT_EQ(m_associations.standardValue("Start directory"), "[AppLongDir]");
}

} // namespace
