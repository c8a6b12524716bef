/*
 * Turns the bytes of a tape, snapshot, disk or screen file into a SpectrumContents.
 * readSpectrumContents unpacks first, settles screen files and some disks itself, and lets
 * libspectrum identify the rest. The matching reader's result then goes through a fillFrom
 * function, which appends with addBlock so that one index serves both blocks and blockScreens.
 * Apart from that path, a few functions work on names alone, such as finding a machine id in a
 * file name or model text.
 */
#include "spectrum/spectrumcontents.h"

#include "engine/asciitext.h"
#include "spectrum/diskcatalogue.h"
#include "spectrum/libspectrumcalls.h"
#include "spectrum/snapshotreader.h"
#include "spectrum/unpackedfile.h"

#include <libspectrum.h>

#include <cstring>

namespace {

// Cutting at the last slash first keeps a dot in a folder name out of it: "v1.2/game" gives an
// empty string, not "2/GAME".
std::string extensionOf(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    return dot == std::string_view::npos ? std::string() : upperCaseAscii(base.substr(dot + 1));
}

// The name without a trailing .gz or .bz2.
std::string_view innerName(std::string_view name) {
    // The extra 1 drops the dot: "game.tap.gz" has 11 characters, less 2 and 1 leaves the 8 of
    // "game.tap". The view returned still points into name.
    const std::string extension = extensionOf(name);
    if (extension == "GZ" || extension == "BZ2")
        return name.substr(0, name.size() - extension.size() - 1);
    return name;
}

// Empty data is stored as no data, so BlockData answers null for such a block instead of pointing
// to an empty vector.
std::optional<BlockBytes> bytesOf(const std::vector<std::uint8_t>& data) {
    if (data.empty())
        return std::nullopt;
    return data;
}

// Both lists must grow together, because blockScreens is read by block index; a block without a
// screen still gets an empty entry. Without withLength the length is -1, which AddBlock stores as
// an empty field, while an empty block with it stores 0.
void addBlock(SpectrumContents& contents, int type, std::vector<BlockArgument> arguments,
              bool sameGroup, const std::vector<std::uint8_t>& data, bool withLength,
              std::optional<ScreenBytes> screen = std::nullopt) {
    contents.blocks->AddBlock(type, arguments, sameGroup, bytesOf(data),
                              withLength ? std::int64_t(data.size()) : -1);
    contents.blockScreens.push_back(std::move(screen));
}

// A recognised header takes its type from its kind (1 to 4), whatever ID the tape block has, since
// those formats quote the name. Other blocks keep their ID.
int tapeBlockType(const TapeBlock& block) {
    switch (block.header.kind) {
    case TapeHeaderKind::Program:
        return kBlockProgramHeader;
    case TapeHeaderKind::NumberArray:
        return kBlockNumberArrayHeader;
    case TapeHeaderKind::CharacterArray:
        return kBlockCharacterArrayHeader;
    case TapeHeaderKind::Bytes:
        return kBlockBytesHeader;
    case TapeHeaderKind::None:
        break;
    }
    return block.id;
}

void fillFromTape(SpectrumContents& contents, TapeContents& tape) {
    contents.kind = ContentsKind::Tape;
    contents.format = tape.format;
    contents.problem = tape.problem;
    contents.machine = tape.machine;
    bool afterHeader = false;
    for (std::size_t i = 0; i < tape.blocks.size(); ++i) {
        const TapeBlock& block = tape.blocks[i];
        const int type = tapeBlockType(block);
        const bool isHeader = block.header.kind != TapeHeaderKind::None;
        // A header and the data block after it form one group.
        const bool joins = afterHeader && !isHeader && !block.data.empty();
        std::vector<BlockArgument> arguments;
        if (isHeader)
            arguments = {block.header.name, block.details};
        else
            arguments = {block.title, block.details};
        std::optional<ScreenBytes> screen =
            block.data.empty() ? std::nullopt : screenOfTapeData(block.data);
        if (int(i) == tape.screenBlock)
            screen = tape.screen;
        addBlock(contents, type, std::move(arguments), joins, block.data, !block.data.empty(),
                 screen);
        // A block without data leaves the flag as it is, while a data block uses it up: header,
        // data, data gives groups 1, 1 and 2.
        if (isHeader)
            afterHeader = true;
        else if (!block.data.empty())
            afterHeader = false;
    }
    // One block was added for each tape block, in order, so the reader's index holds here
    // unchanged.
    contents.screenBlock = tape.screenBlock;
    contents.screen = tape.screen;
}

void fillFromSnapshot(SpectrumContents& contents, const SnapshotContents& snapshot) {
    contents.kind = ContentsKind::Snapshot;
    contents.format = snapshot.format;
    contents.machine = snapshot.machine;
    contents.machineName = snapshot.machineName;
    addBlock(contents, kBlockSnapshot,
             {"Format:" + snapshot.format + ";  Machine:" + snapshot.machineName +
              ";  Memory pages:" + std::to_string(snapshot.pages.size())},
             false, {}, false);
    // A 48K machine's banks 5, 2 and 0 are its memory at 0x4000, 0x8000 and 0xC000.
    const bool small = snapshot.pages.size() <= 3;
    for (const SnapshotPage& page : snapshot.pages) {
        std::string details;
        if (small) {
            // Indexed by bank number, so the test against 5 must come before the lookup. An empty
            // entry leaves the details without an address.
            static const char* const addresses[] = {"0xC000", "", "0x8000", "", "", "0x4000"};
            if (page.bank <= 5 && addresses[page.bank][0] != '\0')
                details = std::string("Address:") + addresses[page.bank];
        }
        std::optional<ScreenBytes> screen;
        // Banks 5 and 7 are the two a 128K Spectrum can display. The copy takes the start of the
        // page, which must hold at least a whole ScreenBytes.
        if (page.bank == 5 || page.bank == 7) {
            ScreenBytes bytes;
            std::memcpy(bytes.data(), page.bytes.data(), bytes.size());
            screen = bytes;
        }
        if (page.bank == snapshot.screenBank)
            details += std::string(details.empty() ? "" : ";  ") + "Shown screen";
        addBlock(contents, kBlockMemoryPage, {std::int64_t(page.bank), details}, true, page.bytes,
                 true, screen);
        // The count less one is the block just added. The snapshot's own block sits at 0, so the
        // first page is block 1.
        if (page.bank == snapshot.screenBank)
            contents.screenBlock = contents.blocks->BlockCount() - 1;
    }
    contents.screen = snapshot.screen;
}

void fillFromDisk(SpectrumContents& contents, const DiskCatalogue& disk) {
    contents.kind = ContentsKind::Disk;
    contents.format = disk.format;
    contents.problem = disk.problem;
    std::string details = "Format:" + disk.format + ";  Files:" + std::to_string(disk.files.size());
    if (!disk.label.empty())
        details += ";  Label:" + disk.label;
    // A negative number is left out, but 0 is still shown. The start address of a file below
    // follows the same rule.
    if (disk.freeSectors >= 0)
        details += ";  Free sectors:" + std::to_string(disk.freeSectors);
    addBlock(contents, kBlockDiskCatalogue, {details}, false, {}, false);
    for (std::size_t i = 0; i < disk.files.size(); ++i) {
        const DiskFile& file = disk.files[i];
        std::string fileDetails = "Type:" + file.kind + ";  Length:" + std::to_string(file.length);
        if (file.start >= 0)
            fileDetails += ";  Start:" + std::to_string(file.start);
        std::optional<ScreenBytes> screen;
        if (int(i) == disk.screenFile)
            screen = disk.screen;
        addBlock(contents, kBlockDiskFile, {file.name, fileDetails}, true, file.data, true, screen);
        // screenFile counts files and screenBlock counts blocks, with the catalogue at 0: file 0
        // is block 1.
        if (int(i) == disk.screenFile)
            contents.screenBlock = contents.blocks->BlockCount() - 1;
    }
    contents.screen = disk.screen;
}

struct Machine {
    const char* id;
    const char* name;
};
// Every id that firstMachineIn can return has a row here; a new one without a row would be shown
// to the user as the bare id.
constexpr Machine kMachines[] = {
    {"16", "Spectrum 16K"},
    {"48", "Spectrum 48K"},
    {"48_ntsc", "Spectrum 48K (NTSC)"},
    {"128", "Spectrum 128K"},
    {"128e", "Spectrum 128Ke"},
    {"plus2", "Spectrum +2"},
    {"plus2a", "Spectrum +2A"},
    {"plus3", "Spectrum +3"},
    {"plus3e", "Spectrum +3e"},
    {"2048", "Timex TC2048"},
    {"2068", "Timex TC2068"},
    {"ts2068", "Timex TS2068"},
    {"pentagon", "Pentagon 128K"},
    {"pentagon512", "Pentagon 512K"},
    {"pentagon1024", "Pentagon 1024K"},
    {"scorpion", "Scorpion ZS 256"},
    {"se", "Spectrum SE"},
};

// The machine named first in text (upper case); empty when none is.
std::string firstMachineIn(const std::string& text) {
    struct Word {
        const char* text;
        const char* machine;
    };
    // Longer names first, so "+2A" is not taken for "+2".
    static constexpr Word words[] = {
        {"PENTAGON 1024", "pentagon1024"},
        {"PENTAGON 512", "pentagon512"},
        {"PENTAGON", "pentagon"},
        {"SCORPION", "scorpion"},
        {"+3E", "plus3e"},
        {"+3", "plus3"},
        {"+2A", "plus2a"},
        {"+2B", "plus2a"},
        {"+2", "plus2"},
        {"128KE", "128e"},
        {"128K", "128"},
        {"128", "128"},
        {"48K", "48"},
        {"48", "48"},
        {"16K", "16"},
        {"TC2048", "2048"},
        {"TS2068", "ts2068"},
        {"TC2068", "2068"},
    };
    // The earliest position wins, and the strict comparison below lets the word listed first keep
    // a tie. In "48K/128K" the "128K" is found at 4, then "48K" at 0 replaces it, giving "48"; in
    // "+2A" the later "+2" also sits at 0 and changes nothing.
    std::size_t best = std::string::npos;
    std::string machine;
    for (const Word& word : words) {
        const std::string_view needle = word.text;
        // An occurrence touching a digit is passed over and the search goes on: in "1280 128" the
        // one at 0 fails and the one at 5 counts. Further occurrences of the same word lie later
        // and cannot win, so the loop then ends.
        for (std::size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + 1)) {
            const std::size_t end = at + needle.size();
            // A number stands alone: "128" in "1280" or "2128" is none.
            const bool digitBefore = at > 0 && isAsciiDigit(text[at - 1]);
            const bool digitAfter = end < text.size() && isAsciiDigit(text[end]);
            if (digitBefore || digitAfter)
                continue;
            if (at < best) {
                best = at;
                machine = word.machine;
            }
            break;
        }
    }
    return machine;
}

} // namespace

std::string SpectrumContents::kindName() const {
    switch (kind) {
    case ContentsKind::Tape:
        return "tape";
    case ContentsKind::Snapshot:
        return "snapshot";
    case ContentsKind::Disk:
        return "disk";
    case ContentsKind::Screen:
        return "screen file";
    }
    return {};
}

Result<SpectrumContents> readSpectrumContents(std::string_view name, const std::uint8_t* data,
                                              std::size_t size) {
    Result<std::optional<UnpackedFile>> unpacked = unpackNamedSpectrumFile(name, data, size);
    if (!unpacked)
        return failure(unpacked.errorString());
    // A packed file starts over under its unpacked name, so nested packing is peeled one layer per
    // call. The unpacked bytes live until the inner call returns, and the blocks own their data.
    if (*unpacked)
        return readSpectrumContents((*unpacked)->name, (*unpacked)->data(), (*unpacked)->size());
    SpectrumContents contents;
    const std::string plain = extensionOf(name);
    if (plain == "SCR") {
        if (size != 6912)
            return failure("a screen file holds exactly 6912 bytes, this one " +
                           std::to_string(size));
        ScreenBytes screen;
        std::memcpy(screen.data(), data, screen.size());
        contents.kind = ContentsKind::Screen;
        contents.format = "SCR";
        addBlock(contents, kBlockScreenFile, {"Length:6912"}, false,
                 std::vector<std::uint8_t>(data, data + size), true, screen);
        contents.screenBlock = 0;
        contents.screen = screen;
        return contents;
    }
    const std::string extension = extensionOf(innerName(name));
    // Tested before libspectrum is asked, so that these go straight to the catalogue reader. The
    // signature finds an SCL image under another extension, and the size test keeps memcmp within
    // the data.
    if (extension == "TRD" || extension == "SCL" ||
        (size >= 8 && std::memcmp(data, "SINCLAIR", 8) == 0)) {
        Result<DiskCatalogue> disk = readDiskCatalogue(name, data, size);
        if (!disk)
            return failure(disk.errorString());
        fillFromDisk(contents, *disk);
        return contents;
    }

    libspectrumcalls::ensureReady();
    const std::string fileName(name);
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    // Cleared first so that the report read on failure belongs to this call and not to an earlier
    // one.
    libspectrumcalls::clearReport();
    if (libspectrum_identify_file_with_class(&type, &kind, fileName.c_str(), data, size) !=
        LIBSPECTRUM_ERROR_NONE) {
        const std::string why = libspectrumcalls::report();
        return failure(why.empty() ? std::string("cannot be read") : why);
    }
    switch (kind) {
    case LIBSPECTRUM_CLASS_TAPE: {
        Result<TapeContents> tape = readTape(name, data, size);
        if (!tape)
            return failure(tape.errorString());
        fillFromTape(contents, *tape);
        // The tape brings only an id, so the display name is looked up here; a snapshot brings
        // both.
        if (!contents.machine.empty())
            contents.machineName = machineDisplayName(contents.machine);
        return contents;
    }
    case LIBSPECTRUM_CLASS_SNAPSHOT: {
        Result<SnapshotContents> snapshot = readSnapshot(name, data, size);
        if (!snapshot)
            return failure(snapshot.errorString());
        fillFromSnapshot(contents, *snapshot);
        return contents;
    }
    case LIBSPECTRUM_CLASS_DISK_PLUS3:
    case LIBSPECTRUM_CLASS_DISK_TRDOS: {
        Result<DiskCatalogue> disk = readDiskCatalogue(innerName(name), data, size);
        if (!disk)
            return failure(disk.errorString());
        fillFromDisk(contents, *disk);
        return contents;
    }
    default:
        return failure("holds no tape, snapshot, TR-DOS or +3 disk or screen");
    }
}

bool mayHoldScreen(std::string_view name) {
    static const char* const kinds[] = {"TAP", "TZX", "PZX", "CSW", "BLK", "Z80", "SNA",
                                        "SZX", "SP",  "SNP", "ZXS", "SLT", "TRD", "SCL",
                                        "DSK", "SCR", "LTP", "SPC", "STA"};
    // Strips one packing layer: "game.tzx.gz" passes as TZX, while "game.tap.gz.gz" is left with
    // GZ and fails.
    const std::string extension = extensionOf(innerName(name));
    for (const char* kind : kinds)
        if (extension == kind)
            return true;
    return false;
}

std::string machineOfName(std::string_view name) {
    // Only what stands in brackets counts: "Game (128K).tap", "Game [+3].dsk".
    const std::string text = upperCaseAscii(name);
    for (std::size_t open = text.find_first_of("(["); open != std::string::npos;
         open = text.find_first_of("([", open + 1)) {
        // Either closing bracket ends either opening one, and an unclosed bracket ends the search.
        // Tags are tried in turn: "Game (1984) (128K)" finds nothing in the first and "128" in the
        // second.
        const std::size_t close = text.find_first_of(")]", open + 1);
        if (close == std::string::npos)
            break;
        std::string tag = trimBlanks(text.substr(open + 1, close - open - 1));
        // A bare "(48)" does match a word here, but has neither a letter nor a plus and is dropped
        // below; "(48K)" stays.
        const std::string machine = firstMachineIn(tag);
        // A year or a price in brackets is no machine: "(1984)" holds no "K" or "+".
        if (!machine.empty() &&
            tag.find_first_of("K+ABCDEFGHIJLMNOPQRSTUVWXYZ") != std::string::npos)
            return machine;
    }
    return {};
}

// No brackets and no letter are needed here, so a cell holding just "48" gives "48".
std::string machineOfModel(std::string_view model) {
    return firstMachineIn(upperCaseAscii(model));
}

// An id not in the table, the empty one included, comes back unchanged.
std::string machineDisplayName(std::string_view machine) {
    for (const Machine& known : kMachines)
        if (machine == known.id)
            return known.name;
    return std::string(machine);
}
