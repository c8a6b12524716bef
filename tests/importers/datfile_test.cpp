/*
 * Checks the DAT reader from raw text to the year, publisher and title of a game. The same two
 * games in three forms must give the same result, and damaged texts must fail with the right line
 * and reason. Names are then taken apart on their own and together with the separate fields of a
 * game. Most checks run over tables of cases, so a new case is a new table row. Reading gives a
 * Result, which has to be tested before it is dereferenced. The last test reads real DATs and is
 * skipped where their folder is absent.
 */
#include "importers/datfile.h"

#include "casename.h"
#include "importers/datname.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One small catalogue of two games written in each of the three forms.
const char* const kLogiqx = R"DAT(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/dats/datafile.dtd">
<datafile>
	<header>
		<name>Sinclair ZX Spectrum - Games - [TZX]</name>
		<description>Sinclair ZX Spectrum - Games - [TZX] (TOSEC-v2020)</description>
	</header>
	<game name="Chase H.Q. (1989)(Ocean)(128K)[a]">
		<description>Chase H.Q. (1989)(Ocean)(128K)[a]</description>
		<rom name="Chase H.Q. (1989)(Ocean)(128K)[a].tzx" size="97042" crc="0a1b2c3d" md5="00" sha1="00"/>
	</game>
	<machine name="Jet Set Willy &amp; Co (1984)(Software Projects)">
		<year>1984</year>
		<manufacturer>Software Projects</manufacturer>
		<rom name="Side A.tap" size="30000" crc="DEADBEEF"/>
		<rom name="Side B.tap" size="0x10" crc="1"/>
	</machine>
</datafile>
)DAT";

// Here the name attribute is a short one such as "chasehq" and the full name stands in the
// description. The files lie two levels deeper, inside part and dataarea. The first game's file
// has another name than in the other forms, so the shared test compares only its size and CRC.
const char* const kSoftwareList = R"DAT(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="specpls3_flop" description="Sinclair ZX Spectrum +3 disk images">
	<software name="chasehq">
		<description>Chase H.Q. (1989)(Ocean)(128K)[a]</description>
		<year>1989</year>
		<publisher>Ocean</publisher>
		<info name="usage" value="Needs 128K"/>
		<part name="flop1" interface="floppy_3">
			<dataarea name="flop" size="97042">
				<rom name="chq.dsk" size="97042" crc="0a1b2c3d" sha1="00" offset="0"/>
			</dataarea>
		</part>
	</software>
	<software name="jsw" supported="no">
		<description>Jet Set Willy &amp; Co (1984)(Software Projects)</description>
		<year>1984</year>
		<publisher>Software Projects</publisher>
		<part name="flop1" interface="floppy_3">
			<dataarea name="flop" size="30016">
				<rom name="Side A.tap" size="30000" crc="deadbeef" offset="0"/>
				<rom name="Side B.tap" size="16" crc="00000001" offset="30000"/>
			</dataarea>
		</part>
	</software>
</softwarelist>
)DAT";

// The second game is a resource block, as it is a machine element in the Logiqx text: both must be
// read like a game. Its sample and disk entries must not count as files, or the game would have
// more than two. The "&" stands bare, since this form has no XML escapes.
const char* const kClrMamePro = R"DAT(clrmamepro (
	name "Sinclair - ZX Spectrum"
	version "2016.5.1"
)

game (
	name "Chase H.Q. (1989)(Ocean)(128K)[a]"
	description "Chase H.Q. (1989)(Ocean)(128K)[a]"
	rom ( name "Chase H.Q. (1989)(Ocean)(128K)[a].tzx" size 97042 crc 0A1B2C3D md5 00 )
)

resource (
	name "Jet Set Willy & Co (1984)(Software Projects)"
	year "1984"
	manufacturer "Software Projects"
	sample "unused"
	disk ( name "none" sha1 00 )
	rom ( name "Side A.tap" size 30000 crc DEADBEEF )
	rom ( name "Side B.tap" size 16 crc 1 )
)
)DAT";

// One form of the shared catalogue and the format that must be recognised in it.
struct FormatCase {
    std::string name;
    const char* text;
    DatFormat format;
};
// googletest finds this overload by the parameter's type and uses it in its messages. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

const FormatCase kFormats[] = {
    {"Logiqx", kLogiqx, DatFormat::Logiqx},
    {"SoftwareList", kSoftwareList, DatFormat::SoftwareList},
    {"ClrMamePro", kClrMamePro, DatFormat::ClrMamePro},
};

class DatForms : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DatForms, EveryFormGivesTheSameGamesAndFiles) {
    const FormatCase& c = GetParam();
    // The guess has nothing but the text to go by, as no file name is passed.
    EXPECT_EQ(guessDatFormat(c.text), c.format);
    Result<DatFile> dat = readDat(c.text);
    // ASSERT, not EXPECT: going on would dereference a Result that holds an error.
    ASSERT_TRUE(dat) << dat.errorString();
    EXPECT_EQ(dat->format, c.format);
    ASSERT_EQ(dat->games.size(), 2u);

    const DatGame& chase = dat->games[0];
    // Evens out the difference between the forms: "chasehq" in the software list must still give
    // the full name, which there comes from the description. That is also why the next check
    // leaves the software list out.
    EXPECT_EQ(datFullName(*dat, chase), "Chase H.Q. (1989)(Ocean)(128K)[a]");
    // A description equal to the name is not kept twice.
    if (c.format != DatFormat::SoftwareList)
        EXPECT_EQ(chase.description, "");
    ASSERT_EQ(chase.roms.size(), 1u);
    EXPECT_EQ(chase.roms[0].size, 97042);
    EXPECT_TRUE(chase.roms[0].hasCrc);
    // Written 0a1b2c3d in two of the texts and 0A1B2C3D in the third, so the case of the digits
    // must not matter.
    EXPECT_EQ(chase.roms[0].crc, 0x0A1B2C3Du);

    const DatGame& willy = dat->games[1];
    EXPECT_EQ(datFullName(*dat, willy), "Jet Set Willy & Co (1984)(Software Projects)");
    EXPECT_EQ(willy.year, "1984");
    EXPECT_EQ(willy.manufacturer, "Software Projects");
    ASSERT_EQ(willy.roms.size(), 2u);
    EXPECT_EQ(willy.roms[0].name, "Side A.tap");
    EXPECT_EQ(willy.roms[0].crc, 0xDEADBEEFu);
    // The Logiqx text says "0x10" and the others 16, so a size may be hexadecimal when it has the
    // prefix.
    EXPECT_EQ(willy.roms[1].size, 16);
    // A CRC with fewer than eight digits counts as having leading zeros: "1" and "00000001" are
    // the same value.
    EXPECT_EQ(willy.roms[1].crc, 1u);

    // The Logiqx and ClrMamePro texts give this game no year or publisher field, so both must be
    // taken out of "(1989)(Ocean)" in its name.
    const DatIdentity identity = datIdentity(*dat, chase);
    EXPECT_EQ(identity.year, "1989");
    EXPECT_EQ(identity.publisher, "Ocean");
}

INSTANTIATE_TEST_SUITE_P(Forms, DatForms, ::testing::ValuesIn(kFormats), CaseName());

// A text that must be refused, with the start of the message expected for it.
struct DamageCase {
    std::string name;
    std::string text;
    std::string error; // what the error begins with
};
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

const DamageCase kDamage[] = {
    {"XmlCutShort", "<datafile>\n<game name=\"a\">\n<rom name=\"x\" size=\"1\" crc=\"1\"/>\n",
     "line 4: "},
    {"XmlNotClosedRightly", "<datafile>\n<game name=\"a\">\n</datafile>\n", "line 3: "},
    {"XmlBadSize", "<datafile>\n<game name=\"a\">\n<rom name=\"x\" size=\"12k\" crc=\"1\"/>",
     "line 3: the size \"12k\" of \"x\" is no number"},
    {"XmlBadCrc", "<datafile><game name=\"a\"><rom name=\"x\" size=\"1\" crc=\"123456789\"/>",
     "line 1: the crc \"123456789\" of \"x\" is no CRC-32"},
    {"XmlOtherRoot", "<?xml version=\"1.0\"?>\n<html/>", "line 2: the root element is <html>"},
    {"SoftwareListBadCrc",
     "<softwarelist>\n<software name=\"a\"><part><dataarea>\n<rom name=\"x\" size=\"1\" "
     "crc=\"zz\"/>",
     "line 3: the crc \"zz\" of \"x\" is no CRC-32"},
    {"XmlTrailingDamage", "<datafile></datafile>\n<oops>", "line 2: "},
    {"TextBlockNotClosed", "clrmamepro (\n name x\n)\ngame (\n name \"a\"\n", "line 4: the block"},
    {"TextQuoteNotClosed", "game (\n name \"a\n)", "line 2: a quoted text is not closed"},
    {"TextKeyWithoutValue", "game (\n name\n)", "line 2: \"name\" has no value"},
    {"TextStrayClose", "game ( name a )\n)", "line 2: \")\" closes no block"},
    {"TextBadSize", "game (\n rom ( name x size -5 crc 1 )\n)",
     "line 2: the size \"-5\" of \"x\" is no number"},
    {"TextBlockWithoutName", "(\n)", "line 1: \"(\" without a name"},
};

class DamagedDats : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDats, TellTheLineAndTheReason) {
    const DamageCase& c = GetParam();
    Result<DatFile> dat = readDat(c.text);
    ASSERT_FALSE(dat);
    EXPECT_EQ(dat.errorString().substr(0, c.error.size()), c.error) << dat.errorString();
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedDats, ::testing::ValuesIn(kDamage), CaseName());

// The byte E9 is é in Windows-1252 and C3 A9 is the same letter in UTF-8. Followed by a blank, E9
// is not valid UTF-8, so the text cannot pass as UTF-8 already.
TEST(DatFiles, ClrMameProTextInWindows1252BecomesUtf8) {
    Result<DatFile> dat = readClrMameProDat("game ( name \"Caf\xE9 (Dinamic)\" )");
    ASSERT_TRUE(dat) << dat.errorString();
    EXPECT_EQ(dat->games.at(0).name, "Caf\xC3\xA9 (Dinamic)");
}

// A file that cannot be read gives a failed Result, just as damaged text does.
TEST(DatFiles, MissingFileIsAnError) {
    EXPECT_FALSE(readDatFile("/nonexistent/x.dat"));
}

// The name to take apart and then the parts expected of it. An empty string means that the part
// must come back empty.
struct NameCase {
    std::string name, datName, title, year, publisher, machine, language, side, flags;
};
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

// Makes one comparable string of the flags: {"a", "t +2"} gives "a|t +2", and no flags give an
// empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "|") + part;
    return text;
}

// With a year in the first parentheses, the next hold the publisher, where "-" gives an empty one,
// and later ones are told apart by content: 128K is a machine, es a language, Side A a side. A
// full date keeps only its year, and 198x stays as written. Without a year the last parentheses
// are the publisher and earlier ones stay in the title, as in "Match Day (Side A) (Ocean)". A bare
// number such as 180 is title, not year.
const NameCase kNames[] = {
    {"TitleOnly", "Jet Paco", "Jet Paco", "", "", "", "", "", ""},
    {"TosecYearPublisher", "Manic Miner (1983)(Bug-Byte)", "Manic Miner", "1983", "Bug-Byte", "",
     "", "", ""},
    {"TosecMachineAndFlags", "Chase H.Q. (1989)(Ocean)(128K)[a][t +2]", "Chase H.Q.", "1989",
     "Ocean", "128K", "", "", "a|t +2"},
    {"TosecLanguageAndSide", "Abu Simbel (1985)(Dinamic)(es)(Side A)[cr Pirate]", "Abu Simbel",
     "1985", "Dinamic", "", "es", "Side A", "cr Pirate"},
    {"TosecPlus3AndTapes", "Batman (1988)(Ocean)(+3)(Tape 1 of 2)", "Batman", "1988", "Ocean", "+3",
     "", "Tape 1 of 2", ""},
    {"TosecUnknownPublisher", "Lost Game (198x)(-)", "Lost Game", "198x", "", "", "", "", ""},
    {"TosecDate", "Demo (1987-05-12)(Crash)(48K-128K)", "Demo", "1987", "Crash", "48K-128K", "", "",
     ""},
    {"TosecYearOnly", "Elite (1985)", "Elite", "1985", "", "", "", "", ""},
    {"WorldOfSpectrum", "Way of the Exploding Fist, The (Melbourne House)",
     "Way of the Exploding Fist, The", "", "Melbourne House", "", "", "", ""},
    {"WorldOfSpectrumParenthesesInTitle", "Match Day (Side A) (Ocean)", "Match Day (Side A)", "",
     "Ocean", "", "", "", ""},
    {"PublisherAndFlags", "Knight Lore (Ultimate)[a]", "Knight Lore", "", "Ultimate", "", "", "",
     "a"},
    {"NumberThatIsNoYear", "180 (Mastertronic Added Dimension)", "180", "",
     "Mastertronic Added Dimension", "", "", "", ""},
};

class DatNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DatNames, AreTakenApart) {
    const NameCase& c = GetParam();
    const DatName parsed = parseDatName(c.datName);
    EXPECT_EQ(parsed.title, c.title);
    EXPECT_EQ(parsed.year, c.year);
    EXPECT_EQ(parsed.publisher, c.publisher);
    EXPECT_EQ(parsed.machine, c.machine);
    EXPECT_EQ(parsed.language, c.language);
    EXPECT_EQ(parsed.side, c.side);
    EXPECT_EQ(joined(parsed.flags), c.flags);
}

INSTANTIATE_TEST_SUITE_P(Names, DatNames, ::testing::ValuesIn(kNames), CaseName());

// A plain TEST can share the name DatNames with the cases above because googletest registers those
// as Names/DatNames.
TEST(DatNames, SeparateYearStandsBeforeTheNameAndSoftwareListsKeepTheirTitle) {
    DatFile wos;
    wos.format = DatFormat::ClrMamePro;
    // The values are, in order, name, description, year, manufacturer and files. Building the game
    // by hand tests datIdentity without the reader.
    wos.games.push_back({"10th Frame (US Gold Ltd)", "", "1987", "Paragon Programming Ltd", {}});
    const DatIdentity frame = datIdentity(wos, wos.games[0]);
    EXPECT_EQ(frame.title, "10th Frame");
    EXPECT_EQ(frame.year, "1987");
    // The name's publisher, not the authors in the manufacturer field.
    EXPECT_EQ(frame.publisher, "US Gold Ltd");
    EXPECT_EQ(frame.fullName, "10th Frame (US Gold Ltd)");

    DatFile list;
    list.format = DatFormat::SoftwareList;
    // "(Europe)" would pass for a publisher if this title were taken apart like the name above.
    // For a software list the description stays whole as title and full name, the publisher comes
    // from its own field, and the short name "qos" shows up in neither.
    list.games.push_back({"qos", "A Question of Sport (Europe)", "1989", "Elite Systems", {}});
    const DatIdentity sport = datIdentity(list, list.games[0]);
    EXPECT_EQ(sport.title, "A Question of Sport (Europe)");
    EXPECT_EQ(sport.publisher, "Elite Systems");
    EXPECT_EQ(sport.fullName, "A Question of Sport (Europe)");
}

// The real DATs where the folder of real data is there.
TEST(RealDats, WorldOfSpectrumAndMameSoftwareList) {
    const std::string folder = std::string(SHELVIO_REALDATA) + "/catalogues/";
    // Only the folder is looked for. Once it exists, a DAT missing from it fails the test instead
    // of skipping it.
    if (!QFile::exists(QString::fromStdString(folder)))
        GTEST_SKIP() << "no real data";
    Result<DatFile> wos = readDatFile(folder + "Sinclair - ZX Spectrum.dat");
    ASSERT_TRUE(wos) << wos.errorString();
    EXPECT_EQ(wos->format, DatFormat::ClrMamePro);
    EXPECT_EQ(wos->name, "Sinclair - ZX Spectrum");
    // The counts here and below belong to these particular copies of the DATs and have to change
    // when the files are replaced.
    EXPECT_EQ(wos->games.size(), 3855u);
    // Stops at the first game that has not exactly one file and names it, rather than reporting
    // thousands.
    for (const DatGame& game : wos->games)
        ASSERT_EQ(game.roms.size(), 1u) << game.name;

    Result<DatFile> plus3 = readDatFile(folder + "specpls3_flop.xml");
    ASSERT_TRUE(plus3) << plus3.errorString();
    EXPECT_EQ(plus3->format, DatFormat::SoftwareList);
    // 1,416 <software> elements, three of them inside comments.
    EXPECT_EQ(plus3->games.size(), 1413u);
    EXPECT_EQ(plus3->games[0].description, "A Question of Scruples - The Computer Edition");
    EXPECT_EQ(plus3->games[0].manufacturer, "Leisure Genius");
    // Guards the two lines after it, which index the first file.
    ASSERT_FALSE(plus3->games[0].roms.empty());
    EXPECT_EQ(plus3->games[0].roms[0].crc, 0x34d8887cu);
    EXPECT_EQ(plus3->games[0].roms[0].size, 236460);
}

} // namespace
