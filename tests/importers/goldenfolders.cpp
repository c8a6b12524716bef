/*
 * Writes ready-made source folders in three foreign catalogue formats onto a make-believe DOS
 * drive, so that importers can be run on real files. Each catalogue maker first lays out the games
 * through makeGoldenDrive, then writes its own tables into a folder beside them and returns that
 * folder's path. Paths inside the tables are in DOS form, with C: standing for root/dos. Where a
 * format has memos, one DbaseWriter gives both the table and the memo file, because the records
 * refer to memos added to that same writer.
 */
#include "goldenfolders.h"

#include "databaseimporttest.h"
#include "dbasewriter.h"

namespace {

// Also cuts text that is longer than length. "C:\GAMES\SPECTRUM" has 17 characters, so a length of
// 36 adds 19 spaces.
std::string padded(const std::string& text, std::size_t length) {
    std::string out = text;
    out.resize(length, ' ');
    return out;
}

} // namespace

GoldenDrive makeGoldenDrive(const std::string& root) {
    GoldenDrive drive;
    drive.root = root + "/dos";
    drive.games = drive.root + "/Games/Spectrum";
    drive.empty = drive.root + "/Games/Empty";
    writeBytes(drive.games + "/JetPac.tap", "jetpac");
    writeBytes(drive.games + "/aticatac.z80", "atic");
    writeBytes(drive.games + "/Micro.mdr", "micro");
    // No file is written here, so the folder has to be made by itself.
    makeFolder(drive.empty);
    return drive;
}

std::string makeSgdFolder(const std::string& root, bool withGameDir) {
    const GoldenDrive drive = makeGoldenDrive(root);
    const std::string folder = drive.root + "/SGD";
    // Without the game folder the section heading stays, so the importer still meets a valid INI
    // file that merely lacks the key.
    writeBytes(folder + "/SGD.INI",
               withGameDir ? "[SGD]\r\nGAMEDIR=C:\\GAMES\\SPECTRUM\\\r\n" : "[SGD]\r\n");
    // The PC names are in capitals while the disk holds JetPac.tap and aticatac.z80, so on a
    // case-sensitive file system an exact lookup finds neither. The third line leaves out Year and
    // Memory as well as having no file.
    writeBytes(
        folder + "/GAMES.DAT",
        sgdLine({{"Name", "Jet Pac"},
                 {"Year", "1983"},
                 {"Memory", "48"},
                 {"PC-Name", "JETPAC.TAP"},
                 {"Path index", "  0"},
                 {"Origin", "O"}}) +
            "\r\n" +
            sgdLine({{"Name", "Atic Atac"},
                     {"Year", "1983"},
                     {"Memory", "4/1"},
                     {"PC-Name", "ATICATAC.Z80"},
                     {"Path index", "  0"}}) +
            "\r\n" +
            sgdLine({{"Name", "Missing"}, {"PC-Name", "MISSING.TAP"}, {"Path index", "  0"}}) +
            "\r\n");
    return folder;
}

std::string makeSpecBaseFolder(const std::string& root) {
    makeGoldenDrive(root);
    const std::string folder = root + "/dos/SPECBASE";
    DbaseWriter writer(0x83, 0x00,
                       {{"FILENAME", 'C', 12},
                        {"FULL_NAME", 'C', 30},
                        {"SIZE", 'C', 10},
                        {"MACHINE", 'C', 6},
                        {"YEAR", 'N', 4},
                        {"REMARKS", 'M', 10},
                        {"PATH", 'C', 40},
                        {"RATING", 'N', 2}});
    writer.setMemo(WriterMemo::DbaseIII);
    // The widths repeat those of the field list above, in the same order, so a change to one must
    // be made in both. Empty remarks add no memo and leave ten blanks, the full width of REMARKS,
    // as the reference.
    const auto record = [&](const std::string& file, const std::string& name,
                            const std::string& size, const std::string& machine,
                            const std::string& year, const std::string& remarks,
                            const std::string& path, const std::string& rating, bool deleted) {
        writer.addRecord({DbaseWriter::text(file, 12), DbaseWriter::text(name, 30),
                          DbaseWriter::text(size, 10), DbaseWriter::text(machine, 6),
                          DbaseWriter::number(year, 4),
                          remarks.empty() ? std::string(10, ' ') : writer.addMemo(remarks),
                          DbaseWriter::text(path, 40), DbaseWriter::number(rating, 2)},
                         deleted);
    };
    record("JETPAC.TAP", "Jet Pac", "12 345", " tmx ", "1983", "Shoot\tthe aliens",
           "C:\\GAMES\\SPECTRUM\\", "9", false);
    record("ATICATAC.Z80", "Atic Atac", "49179", "ZX81", "1983", "", "C:\\GAMES\\SPECTRUM", "",
           false);
    // The folder exists but holds no files, so only the file is missing here, not its path.
    record("MISSING.TAP", "Missing", "", "", "", "", "C:\\GAMES\\EMPTY\\", "1", false);
    // This names a file that is present, so an importer that overlooked the deletion mark would
    // bring in a second line for it.
    record("JETPAC.TAP", "Deleted", "", "", "", "", "C:\\GAMES\\SPECTRUM\\", "", true);
    // Table and memo file are taken only after the last record, since each record may add to both.
    writeBytes(folder + "/SPECBASE.DBF", writer.table());
    writeBytes(folder + "/SPECBASE.DBT", writer.memo());
    return folder;
}

std::string makeWarajevoFolder(const std::string& root, bool withAddition) {
    makeGoldenDrive(root);
    const std::string folder = root + "/dos/WARAJEVO";
    DbaseWriter software(0x83, 0x00,
                         {{"PUNOIME", 'C', 30},
                          {"GODISTE", 'N', 4},
                          {"VRSTA", 'C', 4},
                          {"MATERJEZIK", 'C', 4},
                          {"PROIZVODJ", 'C', 4},
                          {"TRAKA", 'C', 10},
                          {"OPIS", 'M', 10},
                          {"EXTRA", 'N', 3}});
    software.setMemo(WriterMemo::DbaseIII);
    const auto record = [&](const std::string& name, const std::string& year,
                            const std::string& type, const std::string& language,
                            const std::string& author, const std::string& traka,
                            const std::string& remarks, const std::string& extra) {
        software.addRecord({DbaseWriter::text(name, 30), DbaseWriter::number(year, 4),
                            DbaseWriter::text(type, 4), DbaseWriter::text(language, 4),
                            DbaseWriter::text(author, 4), DbaseWriter::text(traka, 10),
                            remarks.empty() ? std::string(10, ' ') : software.addMemo(remarks),
                            DbaseWriter::number(extra, 3)});
    };
    // TRAKA is a name filled up to eight characters and a two-digit number, "JETPAC" + two blanks
    // + "01". The same ten characters follow the first letter of the file entries below, and that
    // is what joins the two tables.
    record("Jet Pac", "1983", "ARCD", "ENGL", "ULTM", "JETPAC  01", "Ultimate's first", "7");
    // ARC, SRB and XXXX have no entry in the addition table, so these codes cannot be turned into
    // names.
    record("Atic Atac", "1983", "ARC", "SRB", "XXXX", "aticatac02", "", "");
    record("Micro", "1985", "arcd", "ENGL", "PULT", "MICRO   04", "", "");
    record("Full path", "1984", "ARCD", "", "", "FULLPATH05", "", "");
    record("Short", "", "", "", "", "SHORT   03", "", "");
    record("No entry", "", "", "", "", "NOKEY", "", "");
    writeBytes(folder + "/SOFTWARE.DBF", software.table());
    writeBytes(folder + "/SOFTWARE.DBT", software.memo());
    if (!withAddition)
        return folder;

    // File entries are stored padded to the field's width; the importer reads
    // their parts at fixed places even where the folder is blank.
    const std::string spectrum = padded("C:\\GAMES\\SPECTRUM", 36);
    // Always 13 characters for an ID of up to 11. With the letter, the ten-character key and the
    // 36-character folder, a full entry takes 1 + 10 + 36 + 13 = 60 of the field's 80.
    const auto volume = [](const std::string& id) { return "(" + padded(id, 11) + ")"; };
    // The first letter tells the kind of entry. V, J and P are followed by a four-character code
    // and its name, as in P, ULTM, "Ultimate Play The Game"; the others by a TRAKA key and a
    // place. JETPAC 01 occurs twice with different folders, so the order of these entries matters
    // to a reader that keeps just one.
    const std::vector<std::string> entries = {
        "VARCDArcade",
        "JENGLEnglish",
        "PULTMUltimate Play The Game",
        "TJETPAC  01" + spectrum + volume("TAPE 1"),
        "SATICATAC02" + spectrum + volume("DISK 2"),
        "MMICRO   04" + spectrum + volume("CARTRIDGE1"),
        "OFULLPATH05" + padded("C:\\GAMES\\SPECTRUM\\JETPAC.TAP", 36) + volume("CD 1"),
        "TSHORT   03" + std::string(35, ' '), // a number, no folder
        "TJETPAC  01" + padded("C:\\GAMES\\EMPTY", 36) + volume("OTHER"),
    };
    DbaseWriter addition(0x03, 0x00, {{"REDPODAT", 'C', 80}});
    for (const std::string& entry : entries)
        addition.addRecord({DbaseWriter::text(entry, 80)});
    writeBytes(folder + "/Addition.dbf", addition.table());
    return folder;
}
