// makedemo: writes the demo collection into a folder: a few small Spectrum
// games made here (tapes with a BASIC loader, a loading screen and a program
// that prints the game's title; a 48K snapshot; one tape inside a zip and one
// inside a 7z), two inlay pictures, an extra screen, an info text, and the
// catalogue demo.ldb whose lines point at them.
//
//   makedemo FOLDER

#include "engine/crc32.h"
#include "spectrumfiles.h"

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One archive entry held in memory: name is its path inside the archive, with forward slashes for
// folders, and bytes is its whole content.
struct Member {
    std::string name;
    ByteVector bytes;
};

// Writes members into a new zip or 7z with libarchive.
bool writeArchive(const std::string& path, bool sevenZip, const std::vector<Member>& members,
                  std::string& error) {
    // The writer is released at the single exit below, so failures are carried in ok rather than
    // returned early.
    archive* writer = archive_write_new();
    const int format =
        sevenZip ? archive_write_set_format_7zip(writer) : archive_write_set_format_zip(writer);
    // The file is opened only if the format was accepted, since && stops at the first failure.
    bool ok =
        format == ARCHIVE_OK && archive_write_open_filename(writer, path.c_str()) == ARCHIVE_OK;
    // A failed member ends the loop on the next pass, after its own entry has been freed. With no
    // members the loop does nothing and an archive without entries is closed.
    for (const Member& member : members) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        // The size has to be set before the header is written, and it must equal the number of
        // bytes handed over afterwards.
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_mtime(entry, 1767225600,
                                0); // 2026-01-01, so that rebuilds give the same bytes
        // A warning from the header call counts as failure too, because anything but ARCHIVE_OK is
        // refused. The data call returns the number of bytes taken, so a short write also clears
        // ok.
        ok = archive_write_header(writer, entry) == ARCHIVE_OK &&
             archive_write_data(writer, member.bytes.data(), member.bytes.size()) ==
                 static_cast<la_ssize_t>(member.bytes.size());
        archive_entry_free(entry);
    }
    // Closing writes the archive's closing directory, so an archive is complete only once this has
    // succeeded, even if every member went in.
    if (archive_write_close(writer) != ARCHIVE_OK)
        ok = false;
    if (!ok) {
        // The text belongs to the writer and may be null, so it is copied into error before the
        // writer is freed.
        const char* reason = archive_error_string(writer);
        error = path + ": " + (reason ? reason : "cannot be written");
    }
    archive_write_free(writer);
    return ok;
}

// Chooses the image format and where it goes. Tap, Tzx and Z80 become files of their own; the last
// two are collected in memory and packed after the loop over the games.
enum class Kind { Tap, Tzx, Z80, ZipTap, SevenZipTzx };

// One line of the demo catalogue. The title also serves as the base of the file names, so it must
// be valid in a file name and not repeat. The three flags say which extra files are written for
// the game.
struct DemoGame {
    const char* title;
    const char* publisher;
    const char* type;
    const char* year;
    Kind kind;
    bool inlay;
    bool screen;
    bool info;
};

// The position in this list decides a game's row, ID and hue: Cave Warden, third, gets 3 for all
// of them. Inserting a game in the middle therefore changes these for all the later ones.
const DemoGame kGames[] = {
    {"Star Courier", "Shelvio Demo", "Arcade", "2026", Kind::Tap, true, true, true},
    {"Moon Harvest", "Shelvio Demo", "Strategy", "2026", Kind::Tzx, true, false, false},
    {"Cave Warden", "Shelvio Demo", "Maze", "2026", Kind::Z80, false, true, false},
    {"Pixel Rally", "Shelvio Demo", "Racing", "2026", Kind::ZipTap, false, false, false},
    {"Orbit Run", "Shelvio Demo", "Shoot-em-up", "2026", Kind::SevenZipTzx, false, false, false},
    {"Brick Bounce", "Shelvio Demo", "Puzzle", "2026", Kind::Tap, false, false, false},
};

// Used both for the file on disk and for the "Archive" cell, so that the two cannot drift apart.
const char* const kZipName = "Demo Tapes.zip";
const char* const kSevenZipName = "Demo Tapes.7z";

int fail(const std::string& error) {
    std::fprintf(stderr, "makedemo: %s\n", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedemo FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code code;
    // Made absolute because the paths stored in the catalogue are built from it, and so do not
    // depend on the working directory. They do stop matching if the folder is moved afterwards.
    const fs::path root = fs::absolute(argv[1], code);
    const fs::path games = root / "games";
    const fs::path tapes = games / "Tapes", snapshots = games / "Snapshots",
                   archives = games / "Archives", extras = games / "Extras";
    // Missing parents, including the root, are created as well, and folders that already exist are
    // no error, so the program can be run again on the same folder.
    for (const fs::path& folder : {tapes, snapshots, archives, extras}) {
        fs::create_directories(folder, code);
        if (code)
            return fail(folder.string() + ": " + code.message());
    }

    Catalogue catalogue;
    catalogue.NewDatabase();
    TDatabaseGrid& table = catalogue.DetectionTable();
    TDatabaseGrid& directories = catalogue.DirectoriesTable();
    // Must come before the rows are filled: the set helper below silently skips columns the table
    // lacks, and the info paths would be lost.
    if (table.ColumnIndex("Extra info") < 0)
        table.AddColumn("Extra info", "File");
    const int gameCount = static_cast<int>(std::size(kGames));
    table.setRecordCount(gameCount);

    // The order fixes the folder IDs: tapes 1, snapshots 2, archives 3. The switch below uses
    // these numbers directly, so both must change together. Extras needs no ID, as its files are
    // stored with full paths.
    const std::vector<fs::path> folders = {tapes, snapshots, archives};
    directories.setRecordCount(static_cast<int>(folders.size()));
    // Grid rows count from 1 and the vector from 0, hence row - 1 below.
    for (int row = 1; row <= static_cast<int>(folders.size()); ++row) {
        directories.setCell(directories.ColumnIndex("ID"), row, std::to_string(row));
        directories.setCell(directories.ColumnIndex("Directory"), row,
                            folders[row - 1].string() + "/");
    }

    std::string error;
    std::vector<Member> zipMembers, sevenZipMembers;
    // A DAT file of the demo's own games, in the clrmamepro form of the World
    // of Spectrum set, for trying "Identify with DAT files ...".
    std::string dat = "clrmamepro (\n\tname \"Shelvio demo\"\n)\n";
    for (int row = 1; row <= gameCount; ++row) {
        const DemoGame& game = kGames[row - 1];
        const std::string title = game.title;
        const int hue = row;
        const std::vector<ByteVector> blocks = gameTapeBlocks(title, hue);
        const std::string description = title + " - a Shelvio demo tape";
        std::string fileName, archiveCell;
        int folder = 1;
        switch (game.kind) {
        case Kind::Tap:
            fileName = title + ".tap";
            if (!writeFileBytes((tapes / fileName).string(), tapImage(blocks), error))
                return fail(error);
            break;
        case Kind::Tzx:
            fileName = title + ".tzx";
            if (!writeFileBytes((tapes / fileName).string(), tzxImage(blocks, description), error))
                return fail(error);
            break;
        case Kind::Z80:
            folder = 2;
            fileName = title + ".z80";
            if (!writeFileBytes((snapshots / fileName).string(), z80Snapshot(title, hue), error))
                return fail(error);
            break;
        case Kind::ZipTap:
            folder = 3;
            fileName = title + ".tap";
            // The cell joins the archive name and the inner folder with a backslash, giving "Demo
            // Tapes.zip\tapes", while the member itself is named "tapes/Pixel Rally.tap". The 7z
            // member lies at the top level, so its cell is the archive name alone.
            archiveCell = std::string(kZipName) + "\\tapes";
            zipMembers.push_back({"tapes/" + fileName, tapImage(blocks)});
            break;
        case Kind::SevenZipTzx:
            folder = 3;
            fileName = title + ".tzx";
            archiveCell = kSevenZipName;
            sevenZipMembers.push_back({fileName, tzxImage(blocks, description)});
            break;
        }

        {
            // The DAT entry describes the game image itself, not the archive around it. The image
            // is built a second time here, so size and CRC fit the stored file only as long as the
            // builders return the same bytes for the same arguments.
            ByteVector bytes;
            switch (game.kind) {
            case Kind::Tap:
            case Kind::ZipTap:
                bytes = tapImage(blocks);
                break;
            case Kind::Tzx:
            case Kind::SevenZipTzx:
                bytes = tzxImage(blocks, description);
                break;
            case Kind::Z80:
                bytes = z80Snapshot(title, hue);
                break;
            }
            dat += "\ngame (\n\tname \"" + title + " (" + game.publisher + ")\"\n\tyear \"" +
                   game.year + "\"\n\trom ( name \"" + fileName + "\" size " +
                   std::to_string(bytes.size()) + " crc " +
                   crc32Hex(Crc32(bytes.data(), static_cast<std::int64_t>(bytes.size()))) +
                   " )\n)\n";
        }

        // These stay empty when the game lacks the extra, which leaves the matching cells empty.
        std::string inlay, screen, info;
        if (game.inlay) {
            inlay = (extras / (title + ".bmp")).string();
            if (!writeFileBytes(inlay, inlayBitmap(320, 200, hue), error))
                return fail(error);
        }
        if (game.screen) {
            screen = (extras / (title + ".scr")).string();
            if (!writeFileBytes(screen, loadingScreen(hue), error))
                return fail(error);
        }
        if (game.info) {
            info = (extras / (title + ".txt")).string();
            const std::string text =
                title + "\n\nA tiny game made for the Shelvio demo. Its tape holds a BASIC "
                        "loader, a loading screen and a short machine-code program that "
                        "prints the title with the ROM's characters.\n\nDouble click the "
                        "line to run it in the emulator.\n";
            if (!writeFileBytes(info, ByteVector(text.begin(), text.end()), error))
                return fail(error);
        }

        const auto set = [&](const char* column, const std::string& value) {
            const int col = table.ColumnIndex(column);
            if (col >= 0)
                table.setCell(col, row, value);
        };
        set("ID", std::to_string(row));
        set("Directory", std::to_string(folder));
        set("File name", fileName);
        set("Archive", archiveCell);
        set("Game name", title);
        set("Publisher", game.publisher);
        set("Game type", game.type);
        set("Year", game.year);
        set("Loader", "Standard");
        set("Model", "48K");
        set("Language", "English");
        set("Inlay card", inlay);
        set("Extra screen", screen);
        set("Extra info", info);
    }
    // Packed only now, when the loop has gathered all members. If the zip fails, the 7z is not
    // attempted.
    if (!writeArchive((archives / kZipName).string(), false, zipMembers, error) ||
        !writeArchive((archives / kSevenZipName).string(), true, sevenZipMembers, error))
        return fail(error);

    if (!writeFileBytes((root / "demo.dat").string(), ByteVector(dat.begin(), dat.end()), error))
        return fail(error);

    table.setHasChanged(true);
    directories.setHasChanged(true);
    const std::string catalogueFile = (root / "demo.ldb").string();
    // A missing old file is not an error here, and the result is not checked. Since this comes
    // after all the other files, an earlier failure leaves a previous demo.ldb in place.
    fs::remove(catalogueFile, code);
    if (!saveDatabaseFile(catalogueFile, catalogue, error))
        return fail(error);
    return 0;
}
