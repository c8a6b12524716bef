/*
 * Turns the bytes of a tape file into a list of described blocks, a likely loading screen and the
 * name of a machine to run it on. A file packed with gzip or bzip2 is unpacked first and then goes
 * through the same path. libspectrum identifies the format and parses the bytes, and one pass over
 * its blocks copies out what the result needs, so nothing in the result points into libspectrum's
 * tape. When parsing the whole file fails, the block ends computed from the file's own length
 * fields give shorter prefixes to try, and the longest one found to read is listed together with
 * the reason for the stop.
 */
#include "spectrum/tapereader.h"

#include "spectrum/libspectrumcalls.h"
#include "spectrum/unpackedfile.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Frees a tape that a handle still owns. After a failed read readWhole empties the handle first,
// so this does not run on such a tape.
struct TapeDeleter {
    void operator()(libspectrum_tape* tape) const { libspectrum_tape_free(tape); }
};
using TapeHandle = std::unique_ptr<libspectrum_tape, TapeDeleter>;

// The result is shown as the format of the tape; a tape kind without a case here still gets the
// plain word "tape".
std::string formatName(libspectrum_id_t type) {
    switch (type) {
    case LIBSPECTRUM_ID_TAPE_TAP:
        return "TAP";
    case LIBSPECTRUM_ID_TAPE_WARAJEVO:
        return "Warajevo TAP";
    case LIBSPECTRUM_ID_TAPE_TZX:
        return "TZX";
    case LIBSPECTRUM_ID_TAPE_PZX:
        return "PZX";
    case LIBSPECTRUM_ID_TAPE_CSW:
        return "CSW";
    case LIBSPECTRUM_ID_TAPE_Z80EM:
        return "Z80Em";
    case LIBSPECTRUM_ID_TAPE_WAV:
        return "WAV";
    case LIBSPECTRUM_ID_TAPE_SPC:
        return "SPC";
    case LIBSPECTRUM_ID_TAPE_STA:
        return "STA";
    case LIBSPECTRUM_ID_TAPE_LTP:
        return "LTP";
    default:
        return "tape";
    }
}

// Reads an unsigned little-endian number by starting at the last byte and shifting: the bytes 00
// 1b give 0x1b, then 0x1b00, which is 6912. At most four bytes fit the result, and the caller must
// have checked that they exist.
std::uint32_t little(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// Where each block of a TAP, TZX or PZX file ends, as far as the file's own
// length fields tell; a reader that fails on the whole file is tried on the
// longest of these prefixes it can read.
std::vector<std::size_t> blockEnds(libspectrum_id_t type, const std::uint8_t* data,
                                   std::size_t size) {
    // Each entry is the offset just past one block, so the entries rise strictly and entry n-1 is
    // the size of a prefix holding n blocks. Kinds other than TAP, PZX and TZX leave the list
    // empty.
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    // Captures the position by reference, so each call tests against where the walk stands now.
    auto need = [&](std::size_t bytes) { return at + bytes <= size; };
    switch (type) {
    case LIBSPECTRUM_ID_TAPE_TAP:
        while (need(2)) {
            // A TAP block is a two-byte length and that many bytes. A header block at offset 0
            // starts 13 00, so it ends at 0 + 2 + 19 = 21.
            const std::size_t next = at + 2 + little(data + at, 2);
            if (next > size)
                break;
            // Moves the walk on and records the end in one step; a block that runs past the file
            // has already left the loop and is not recorded.
            ends.push_back(at = next);
        }
        break;
    case LIBSPECTRUM_ID_TAPE_PZX:
        while (need(8)) {
            // A PZX block has a four-byte tag, a four-byte length and then its body. The sum is
            // made in 64 bits because a length near 4 GiB would wrap a 32-bit size and pass the
            // test below.
            const std::uint64_t next = std::uint64_t(at) + 8 + little(data + at + 4, 4);
            if (next > size)
                break;
            ends.push_back(at = std::size_t(next));
        }
        break;
    case LIBSPECTRUM_ID_TAPE_TZX: {
        // The first block comes after the ten-byte TZX file header, so a shorter file has no block
        // ends.
        if (size < 10)
            break;
        at = 10;
        while (need(1)) {
            const std::uint8_t id = data[at];
            // Offsets given to field count from the byte after the block ID, and so does the
            // length chosen below.
            const std::size_t body = at + 1;
            // Reads a length field only if it lies wholly inside the file. Otherwise it gives size
            // + 1, which stays too large after the additions and multiplications below, so the end
            // test stops the walk without a separate error path.
            auto field = [&](std::size_t offset, int bytes) -> std::uint64_t {
                return body + offset + std::size_t(bytes) <= size
                           ? little(data + body + offset, bytes)
                           : std::uint64_t(size) + 1; // too short: no end here
            };
            std::uint64_t length = 0;
            // Each length is the fixed part of the block plus whatever its own count or length
            // field adds. Too small or too large a value here would put every later block end in
            // the wrong place.
            switch (id) {
            case 0x10:
                // For example, a standard block at offset 10 with 19 data bytes has its body at 11
                // and a length of 4 + 19 = 23, so it ends at 34.
                length = 4 + field(2, 2);
                break;
            case 0x11:
                length = 0x12 + field(0x0f, 3);
                break;
            case 0x12:
                length = 4;
                break;
            case 0x13:
                // One count byte, then two bytes for each pulse: a count of 3 makes 7 bytes.
                length = 1 + 2 * field(0, 1);
                break;
            case 0x14:
                length = 0x0a + field(7, 3);
                break;
            case 0x15:
                length = 8 + field(5, 3);
                break;
            case 0x20:
            case 0x23:
            case 0x24:
                length = 2;
                break;
            case 0x21:
            case 0x30:
                length = 1 + field(0, 1);
                break;
            case 0x22:
            case 0x25:
            case 0x27:
                length = 0;
                break;
            case 0x26:
                length = 2 + 2 * field(0, 2);
                break;
            case 0x28:
            case 0x32:
                length = 2 + field(0, 2);
                break;
            case 0x31:
                length = 2 + field(1, 1);
                break;
            case 0x33:
                // One count byte, then three bytes for each hardware entry: type, ID and use.
                length = 1 + 3 * field(0, 1);
                break;
            case 0x35:
                length = 0x14 + field(0x10, 4);
                break;
            case 0x5a:
                length = 9;
                break;
            default:
                // Kinds without a case above are taken to start with a four-byte length, which
                // lets the walk step over blocks it knows nothing about.
                length = 4 + field(0, 4);
                break; // 0x18, 0x19, 0x2a, 0x2b and later kinds
            }
            const std::uint64_t next = body + length;
            // This break leaves the while loop, since the inner switch has already ended. A
            // truncated block, or one whose length field is cut off, ends the list here.
            if (next > size)
                break;
            ends.push_back(at = std::size_t(next));
        }
        break;
    }
    default:
        break;
    }
    return ends;
}

// Reads exactly ten bytes, so the caller must have checked the block's size. Only spaces at the
// end go; a name of ten spaces becomes empty, and other characters stay as they are.
std::string trimmedName(const std::uint8_t* bytes) {
    std::string name(reinterpret_cast<const char*>(bytes), 10);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Gives a header of kind None for a block that does not have the exact shape of one, and the
// callers use that kind as the test for "not a header".
TapeHeader headerOf(const std::vector<std::uint8_t>& data) {
    TapeHeader header;
    // A header: flag 0, type 0 to 3, name, three words and the checksum.
    if (data.size() != 19 || data[0] != 0x00 || data[1] > 3)
        return header;
    // Indexed by the type byte, so the order must follow the types 0 to 3; the check above keeps
    // the index in range.
    static constexpr TapeHeaderKind kinds[] = {TapeHeaderKind::Program, TapeHeaderKind::NumberArray,
                                               TapeHeaderKind::CharacterArray,
                                               TapeHeaderKind::Bytes};
    header.kind = kinds[data[1]];
    header.name = trimmedName(data.data() + 2);
    // The three words follow the ten name characters, at offsets 12, 14 and 16, which leaves
    // offset 18 for the checksum. The checksum is not compared here.
    header.length = int(little(data.data() + 12, 2));
    header.parameter1 = int(little(data.data() + 14, 2));
    header.parameter2 = int(little(data.data() + 16, 2));
    // The array's letter: bits 0-4 of the name byte, as "a" to "z".
    header.variable = char('a' - 1 + (data[15] & 0x1f));
    return header;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// The text starts with its own separator so that it can be added to other details. A negative
// pause means the block has none and adds nothing, while a pause of 0 is still shown.
std::string pauseText(int pause) {
    return pause < 0 ? std::string() : ";  Pause:" + number(pause) + " ms";
}

// The machine a TZX hardware type 0 (computers) ID stands for, as Fuse names it.
std::string machineOfComputer(int id) {
    // An empty result means there is no machine name for this ID, and collect then passes over the
    // entry. IDs 9 to 13 are among these, although computerName has a name for them.
    switch (id) {
    case 0:
        return "16";
    case 1:
    case 2:
        return "48";
    case 3:
        return "128";
    case 4:
        return "plus2";
    case 5:
        return "plus2a";
    case 6:
        return "2048";
    case 7:
        return "ts2068";
    case 8:
        return "pentagon";
    case 14:
        return "2068";
    case 15:
        return "pentagon512";
    case 16:
        return "pentagon1024";
    case 17:
        return "48_ntsc";
    default:
        return {};
    }
}

std::string computerName(int id) {
    // The position in the table is the hardware ID, so a new name can only go at the end. The
    // table covers 0 to 18; an ID of 19 becomes "computer 19".
    static const char* const names[] = {"ZX Spectrum 16k",
                                        "ZX Spectrum 48k",
                                        "ZX Spectrum 48k issue 1",
                                        "ZX Spectrum 128k",
                                        "ZX Spectrum +2",
                                        "ZX Spectrum +2A/+3",
                                        "Timex TC2048",
                                        "Timex TS2068",
                                        "Pentagon 128",
                                        "Sam Coupe",
                                        "Didaktik M",
                                        "Didaktik Gama",
                                        "ZX80",
                                        "ZX81",
                                        "Timex TC2068",
                                        "Pentagon 512",
                                        "Pentagon 1024",
                                        "ZX Spectrum 48k NTSC",
                                        "ZX Spectrum 128Ke"};
    return id >= 0 && id < int(std::size(names)) ? names[id] : "computer " + number(id);
}

std::string archiveField(int id) {
    switch (id) {
    case 0x00:
        return "Title";
    case 0x01:
        return "Publisher";
    case 0x02:
        return "Author";
    case 0x03:
        return "Year";
    case 0x04:
        return "Language";
    case 0x05:
        return "Type";
    case 0x06:
        return "Price";
    case 0x07:
        return "Loader";
    case 0x08:
        return "Origin";
    case 0xff:
        return "Comment";
    default:
        // An ID without a case keeps its number, so 9 is shown as "Info 9".
        return "Info " + number(id);
    }
}

// Writes the title and details of one block. It reads the ID, data, pause and header from the
// TapeBlock, so collect must fill those first; values particular to one kind come straight from
// libspectrum. afterHeader is true for a data block that belongs to a preceding header, and its
// title then starts with two spaces to set it under that header.
void describe(libspectrum_tape_block* raw, TapeBlock& block, bool afterHeader) {
    const int id = block.id;
    const std::int64_t length = std::int64_t(block.data.size());
    switch (id) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
        switch (block.header.kind) {
        case TapeHeaderKind::Program:
            block.title = "Program: \"" + block.header.name + "\"";
            block.details =
                "Length:" + number(block.header.length) + ";  Autostart:" +
                (block.header.parameter1 < 32768 ? "line " + number(block.header.parameter1)
                                                 : std::string("none"));
            break;
        case TapeHeaderKind::NumberArray:
        case TapeHeaderKind::CharacterArray:
            block.title = std::string(block.header.kind == TapeHeaderKind::NumberArray
                                          ? "Number array: \""
                                          : "Character array: \"") +
                          block.header.name + "\"";
            // A character array is shown with the "$" that BASIC puts after such a variable, as in
            // "a$".
            block.details = "Length:" + number(block.header.length) +
                            ";  Variable:" + std::string(1, block.header.variable) +
                            (block.header.kind == TapeHeaderKind::CharacterArray ? "$" : "");
            break;
        case TapeHeaderKind::Bytes:
            block.title = "Bytes: \"" + block.header.name + "\"";
            // The same length and address test is made in collect to recognise an announced
            // screen, so the two should change together.
            block.details =
                "Length:" + number(block.header.length) +
                ";  Start:" + number(block.header.parameter1) +
                (block.header.length == 6912 && block.header.parameter1 == 16384 ? " (SCREEN$)"
                                                                                 : "");
            break;
        case TapeHeaderKind::None:
            block.title = afterHeader ? "  Data" : "Headerless data";
            // The length counts the flag and checksum bytes too, so it is two more than the length
            // its header gives. An empty block has no first byte to show as the flag.
            block.details = "Length:" + number(length) +
                            (length > 0 ? ";  Flag:" + number(block.data[0]) : std::string());
            break;
        }
        // Common to all the header kinds and to plain data, which is why the cases above leave the
        // pause out.
        block.details += pauseText(block.pause);
        break;
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
        block.title = afterHeader ? "  Turbo data" : "Turbo data";
        block.details = "Length:" + number(length) +
                        ";  Pilot:" + number(libspectrum_tape_block_pilot_pulses(raw)) +
                        " pulses;  Zero bit:" + number(libspectrum_tape_block_bit0_length(raw)) +
                        ";  One bit:" + number(libspectrum_tape_block_bit1_length(raw)) +
                        " T-states" + pauseText(block.pause);
        break;
    case LIBSPECTRUM_TAPE_BLOCK_PURE_TONE:
        block.title = "Pure tone";
        block.details = number(libspectrum_tape_block_count(raw)) + " pulses of " +
                        number(libspectrum_tape_block_pulse_length(raw)) + " T-states";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_PULSES:
        block.title = "Pulses";
        block.details = number(libspectrum_tape_block_count(raw)) + " pulses";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
        block.title = afterHeader ? "  Pure data" : "Pure data";
        block.details = "Length:" + number(length) +
                        ";  Zero bit:" + number(libspectrum_tape_block_bit0_length(raw)) +
                        ";  One bit:" + number(libspectrum_tape_block_bit1_length(raw)) +
                        " T-states" + pauseText(block.pause);
        break;
    case LIBSPECTRUM_TAPE_BLOCK_RAW_DATA:
        block.title = "Direct recording";
        block.details = "Length:" + number(length) +
                        ";  Sample:" + number(libspectrum_tape_block_bit_length(raw)) +
                        " T-states" + pauseText(block.pause);
        break;
    case LIBSPECTRUM_TAPE_BLOCK_GENERALISED_DATA:
        block.title = "Generalised data";
        // The pause is the only detail here, so the three characters of its leading separator are
        // cut off. This needs a pause that is not negative, because substr(3) throws on an empty
        // string; hasPause must go on listing this kind.
        block.details = pauseText(block.pause).substr(3);
        break;
    case LIBSPECTRUM_TAPE_BLOCK_PAUSE:
        // A pause block of length 0 is the tape format's way of telling the player to stop, not a
        // pause of no time.
        block.title = block.pause == 0 ? "Stop the tape" : "Pause";
        block.details = block.pause == 0 ? std::string() : number(block.pause) + " ms";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_GROUP_START:
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one; the other texts below get the same treatment.
        block.title =
            "Group: " +
            std::string(libspectrum_tape_block_text(raw) ? libspectrum_tape_block_text(raw) : "");
        break;
    case LIBSPECTRUM_TAPE_BLOCK_GROUP_END:
        block.title = "Group end";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_JUMP: {
        const int offset = libspectrum_tape_block_offset(raw);
        block.title = "Jump";
        // The sign becomes a word and the distance is shown without it: -1 gives "Back 1 block"
        // and 3 gives "Forward 3 blocks".
        block.details = (offset >= 0 ? "Forward " : "Back ") + number(std::abs(offset)) +
                        (std::abs(offset) == 1 ? " block" : " blocks");
        break;
    }
    case LIBSPECTRUM_TAPE_BLOCK_LOOP_START:
        block.title = "Loop start";
        block.details = number(libspectrum_tape_block_count(raw)) + " times";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_LOOP_END:
        block.title = "Loop end";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_SELECT: {
        block.title = "Select";
        const std::size_t count = libspectrum_tape_block_count(raw);
        for (std::size_t i = 0; i < count; ++i) {
            const char* text = libspectrum_tape_block_texts(raw, i);
            // The separator goes before every choice but the first, so the list has none at its
            // ends.
            block.details += (i ? ";  " : "") + std::string(text ? text : "");
        }
        break;
    }
    case LIBSPECTRUM_TAPE_BLOCK_STOP48:
        block.title = "Stop the tape in 48K mode";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_SET_SIGNAL_LEVEL:
        block.title = "Signal level";
        block.details = libspectrum_tape_block_level(raw) ? "high" : "low";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_COMMENT:
    case LIBSPECTRUM_TAPE_BLOCK_MESSAGE: {
        const char* text = libspectrum_tape_block_text(raw);
        block.title = std::string(id == LIBSPECTRUM_TAPE_BLOCK_COMMENT ? "Text: " : "Message: ") +
                      (text ? text : "");
        // A message's value is a display time in seconds, which the pause field carried this far.
        // It is put back to -1 below because TapeBlock's pause is milliseconds after the block.
        if (id == LIBSPECTRUM_TAPE_BLOCK_MESSAGE)
            block.details = "Shown for " + number(block.pause) + " s";
        block.pause = -1;
        break;
    }
    case LIBSPECTRUM_TAPE_BLOCK_ARCHIVE_INFO: {
        block.title = "Archive info";
        const std::size_t count = libspectrum_tape_block_count(raw);
        for (std::size_t i = 0; i < count; ++i) {
            const char* text = libspectrum_tape_block_texts(raw, i);
            block.details += (i ? ";  " : "") + archiveField(libspectrum_tape_block_ids(raw, i)) +
                             ": " + (text ? text : "");
        }
        break;
    }
    case LIBSPECTRUM_TAPE_BLOCK_HARDWARE: {
        block.title = "Hardware info";
        const std::size_t count = libspectrum_tape_block_count(raw);
        // Indexed by the use value 0 to 3 of a hardware entry; another value is shown as "?".
        static const char* const uses[] = {"runs on", "uses the hardware of", "runs on, not using",
                                           "does not run on"};
        for (std::size_t i = 0; i < count; ++i) {
            const int type = libspectrum_tape_block_types(raw, i);
            const int hardware = libspectrum_tape_block_ids(raw, i);
            const int value = libspectrum_tape_block_values(raw, i);
            // Only type 0 entries are computers with names. Type 0, ID 3 and use 1 read "uses the
            // hardware of ZX Spectrum 128k", while type 3 with ID 1 is shown as "hardware 3/1".
            const std::string what = type == 0
                                         ? computerName(hardware)
                                         : "hardware " + number(type) + "/" + number(hardware);
            block.details += (i ? ";  " : "") +
                             std::string(value >= 0 && value <= 3 ? uses[value] : "?") + " " + what;
        }
        break;
    }
    case LIBSPECTRUM_TAPE_BLOCK_CUSTOM: {
        const char* text = libspectrum_tape_block_text(raw);
        block.title = "Custom info: " + std::string(text ? text : "");
        block.details = "Length:" + number(length);
        break;
    }
    case LIBSPECTRUM_TAPE_BLOCK_CONCAT:
        block.title = "Tapes joined";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_RLE_PULSE:
        block.title = "Pulse recording";
        block.details = "Sample:" + number(libspectrum_tape_block_scale(raw)) + " T-states";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_PULSE_SEQUENCE:
        block.title = "Pulse sequence";
        block.details = number(libspectrum_tape_block_count(raw)) + " pulse lengths";
        break;
    case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK:
        block.title = afterHeader ? "  Data" : "Data";
        block.details = "Length:" + number(length) +
                        ";  Tail:" + number(libspectrum_tape_block_tail_length(raw)) + " T-states";
        break;
    default:
        block.title = "Block " + number(id);
        break;
    }
}

// Decides for which kinds collect asks libspectrum for data bytes; the other kinds keep an empty
// data vector.
bool holdsData(int id) {
    switch (id) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_RAW_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_CUSTOM:
    case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK:
        return true;
    default:
        return false;
    }
}

// Decides for which kinds collect asks for a pause; the others keep -1. A message is listed
// because its display time is read through the same call.
bool hasPause(int id) {
    switch (id) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_RAW_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_GENERALISED_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_PAUSE:
    case LIBSPECTRUM_TAPE_BLOCK_MESSAGE:
        return true;
    default:
        return false;
    }
}

// Walks the tape once, in order, and appends one TapeBlock per libspectrum block. What the last
// header announced is carried from block to block, which is how a data block is matched to its
// header.
void collect(libspectrum_tape* tape, TapeContents& contents) {
    libspectrum_tape_iterator iterator = nullptr;
    // Stays true from a header until the next data block, so pauses and texts between the two do
    // not part them.
    bool afterHeader = false;
    bool screenAnnounced = false;
    // True for a Bytes header of 6912 bytes at whatever address, so it also holds for an announced
    // screen; the test order below tells the two apart.
    bool sizedBytes6912 = false;
    // The first data block announced as a screen, the first headerless
    // 6912-byte one, and the first 6912 bytes of code loaded elsewhere (a
    // screen that the loader copies into place).
    int announced = -1, headerless = -1, sized = -1, unused = -1;
    // Kept for the whole tape, so that a later hardware block can still name a computer whose
    // hardware the tape uses and take precedence.
    std::string firstRunning;
    for (libspectrum_tape_block* raw = libspectrum_tape_iterator_init(&iterator, tape);
         raw != nullptr; raw = libspectrum_tape_iterator_next(&iterator)) {
        TapeBlock block;
        block.id = int(libspectrum_tape_block_type(raw));
        if (holdsData(block.id)) {
            const libspectrum_byte* bytes = libspectrum_tape_block_data(raw);
            const std::size_t length = libspectrum_tape_block_data_length(raw);
            // A null pointer or a zero length leaves the vector empty, which the code after this
            // takes as a block without bytes.
            if (bytes != nullptr && length > 0)
                block.data.assign(bytes, bytes + length);
        }
        if (hasPause(block.id))
            block.pause = int(libspectrum_tape_block_pause(raw));
        // Only standard-speed blocks are tried as headers; 19 bytes in a turbo block stay plain
        // data.
        if (block.id == LIBSPECTRUM_TAPE_BLOCK_ROM)
            block.header = headerOf(block.data);
        // Custom info and direct recordings hold bytes but are not what a header announces, so
        // they neither use up a pending header nor count as a screen.
        const bool isData = holdsData(block.id) && block.id != LIBSPECTRUM_TAPE_BLOCK_CUSTOM &&
                            block.id != LIBSPECTRUM_TAPE_BLOCK_RAW_DATA;
        describe(raw, block, afterHeader && isData && block.header.kind == TapeHeaderKind::None);

        if (block.id == LIBSPECTRUM_TAPE_BLOCK_HARDWARE && contents.machine.empty()) {
            // The first computer whose hardware the tape uses, else the first it runs on.
            const std::size_t count = libspectrum_tape_block_count(raw);
            for (std::size_t i = 0; i < count; ++i) {
                // IDs are numbered separately for each hardware type, so only type 0 may be looked
                // up as a computer.
                if (libspectrum_tape_block_types(raw, i) != 0)
                    continue;
                const std::string machine = machineOfComputer(libspectrum_tape_block_ids(raw, i));
                const int value = libspectrum_tape_block_values(raw, i);
                if (machine.empty())
                    continue;
                // Use 1 settles the machine at once. With a 48K entry of use 0 followed by a 128K
                // entry of use 1 the result is "128"; without the second entry it would be "48".
                // Use 3, which says the tape does not run there, is passed over.
                if (value == 1) {
                    contents.machine = machine;
                    break;
                }
                if ((value == 0 || value == 2) && firstRunning.empty())
                    firstRunning = machine;
            }
        }

        // The block is appended at the end of this pass, so the present size is the index it will
        // have.
        const int index = int(contents.blocks.size());
        if (isData && block.header.kind == TapeHeaderKind::None && screenOfTapeData(block.data)) {
            block.announcedScreen = afterHeader && screenAnnounced;
            // Refers to the slot that suits this block: no header before it, a header for 6912
            // bytes at 16384, or one for 6912 bytes elsewhere. A block whose header says something
            // else goes to unused, which is never read.
            int& candidate = !afterHeader      ? headerless
                             : screenAnnounced ? announced
                             : sizedBytes6912  ? sized
                                               : unused;
            // The first block of each sort keeps its slot.
            if (candidate < 0)
                candidate = index;
        }
        // These flags change only after the block has been judged, since they must describe the
        // header before it. A second header replaces the first, and a data block clears all three.
        if (block.header.kind != TapeHeaderKind::None) {
            afterHeader = true;
            screenAnnounced = block.header.kind == TapeHeaderKind::Bytes &&
                              block.header.length == 6912 && block.header.parameter1 == 16384;
            sizedBytes6912 =
                block.header.kind == TapeHeaderKind::Bytes && block.header.length == 6912;
        } else if (isData) {
            afterHeader = false;
            screenAnnounced = false;
            sizedBytes6912 = false;
        }
        contents.blocks.push_back(std::move(block));
    }
    if (contents.machine.empty())
        contents.machine = firstRunning;
    // An announced screen wins even if a headerless one comes earlier on the tape; if all three
    // slots are still -1, so is the result.
    contents.screenBlock = announced >= 0 ? announced : headerless >= 0 ? headerless : sized;
    if (contents.screenBlock >= 0)
        contents.screen = screenOfTapeData(contents.blocks[std::size_t(contents.screenBlock)].data);
}

// Parses the first size bytes as a tape of the given type. Taking the size as an argument lets
// readTape try shorter prefixes of the same data.
Result<TapeHandle> readWhole(const std::uint8_t* data, std::size_t size, libspectrum_id_t type,
                             const std::string& name) {
    TapeHandle tape(libspectrum_tape_alloc());
    // Cleared just before the read, so that the report fetched after a failure belongs to this
    // read and not to an earlier one.
    libspectrumcalls::clearReport();
    if (libspectrum_tape_read(tape.get(), data, size, type, name.c_str()) !=
        LIBSPECTRUM_ERROR_NONE) {
        // After a failed read libspectrum may leave blocks it already freed in
        // the tape, and freeing the tape again crashes: it is left alone.
        (void)tape.release();
        const std::string why = libspectrumcalls::report();
        return failure(why.empty() ? std::string("not a tape this program can read") : why);
    }
    return tape;
}

} // namespace

std::optional<ScreenBytes> screenOfTapeData(const std::vector<std::uint8_t>& data) {
    // Only the length is tested; the values of the flag and checksum bytes play no part.
    if (data.size() != 6914)
        return std::nullopt;
    ScreenBytes screen;
    // Starts one byte in, past the flag, and copies 6912 bytes, which leaves out the final
    // checksum.
    std::memcpy(screen.data(), data.data() + 1, screen.size());
    return screen;
}

Result<TapeContents> readTape(std::string_view name, const std::uint8_t* data, std::size_t size) {
    // Packed files are unpacked here, never by libspectrum.
    Result<std::optional<UnpackedFile>> unpacked = unpackNamedSpectrumFile(name, data, size);
    if (!unpacked)
        return failure(unpacked.errorString());
    // Goes at most one level deep, because unpackNamedSpectrumFile refuses contents that are
    // packed again. The unpacked bytes live in this call until the inner one returns.
    if (*unpacked)
        return readTape((*unpacked)->name, (*unpacked)->data(), (*unpacked)->size());
    libspectrumcalls::ensureReady();
    // The view need not end in a null character, and libspectrum takes the name as a C string.
    const std::string fileName(name);
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    libspectrumcalls::clearReport();
    // A file that libspectrum recognises as something other than a tape, such as a snapshot, is
    // refused as well.
    if (libspectrum_identify_file_with_class(&type, &kind, fileName.c_str(), data, size) !=
            LIBSPECTRUM_ERROR_NONE ||
        kind != LIBSPECTRUM_CLASS_TAPE)
        return failure("not a tape this program can read");

    TapeContents contents;
    contents.format = formatName(type);
    Result<TapeHandle> tape = readWhole(data, size, type, fileName);
    if (!tape) {
        // Damaged or cut short: the longest run of whole blocks that still reads.
        const std::string why = tape.errorString();
        const std::vector<std::size_t> ends = blockEnds(type, data, size);
        // Binary search over the number of whole blocks, on the footing that if a prefix reads,
        // the shorter ones do too. At the start of each round low blocks are known to read, and
        // more than high are ruled out.
        std::size_t low = 0, high = ends.size();
        std::optional<TapeHandle> best;
        while (low < high) {
            // Rounds up so that each round narrows the range; with low 3 and high 4, rounding down
            // would try 3 for ever. With five ends and damage in the fourth block it tries 3,
            // which reads, then 4, which fails, and stops at 3.
            const std::size_t middle = (low + high + 1) / 2;
            Result<TapeHandle> part = readWhole(data, ends[middle - 1], type, fileName);
            if (part) {
                // Each success has more blocks than the one before, so the last one kept is the
                // longest; the assignment frees the shorter tape.
                best = std::move(*part);
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        if (best)
            collect(best->get(), contents);
        // Covers both a tape with no readable prefix and a format for which blockEnds gives no
        // ends.
        if (contents.blocks.empty())
            return failure("the tape is damaged: " + why);
        // Gives the reason from the read of the whole file, not from the prefixes tried after it.
        contents.problem = "the tape is damaged after block " +
                           std::to_string(contents.blocks.size()) + ": " + why;
        return contents;
    }
    collect(tape->get(), contents);
    return contents;
}
