// shelvio-cli blocks: the blocks of a tape, snapshot, disk or screen file, as
// the "File contents" tool window lists them.

#include "cli/commands.h"
#include "engine/utf8text.h"
#include "engine/velmora.h"
#include "spectrum/spectrumcontents.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {
namespace {

std::string jsonText(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : toUtf8(bytes)) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char kHex[] = "0123456789abcdef";
            text += "\\u00";
            text += kHex[(c >> 4) & 0xF];
            text += kHex[c & 0xF];
        } else {
            text += c;
        }
    }
    return text + '"';
}

// The tape block ID as tzxlist gives it: a header is a standard-speed block.
int tapeBlockId(int type) {
    // Relies on the header constants being consecutive; a type outside that range is already its
    // own ID.
    return type >= kBlockProgramHeader && type <= kBlockBytesHeader ? 0x10 : type;
}

// Pads to two digits: 16 gives 0x10 and 5 gives 0x05. The JSON form prints the same ID in decimal.
std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

} // namespace

int blocksCommand(CommandLine& line) {
    const std::vector<std::string> files = line.operands();
    if (files.size() != 1)
        return usageError("blocks needs one file");
    const std::string member = line.value(kMemberOption);
    const std::string shown = member.empty() ? files[0] : files[0] + "|" + member;
    Result<SpectrumContents> read = readSpectrumFile(files[0], member);
    // A failed read ends here with nothing printed. A problem found in contents that could still
    // be read is reported after the listing instead.
    if (!read)
        return fileError(shown, read.errorString());
    const SpectrumContents& contents = *read;
    const TSpectrumFile& blocks = *contents.blocks;
    const bool tape = contents.kind == ContentsKind::Tape;

    std::string out;
    if (line.isSet(kJsonOption)) {
        out = "{\n    \"blocks\": [\n";
        for (int i = 0; i < blocks.BlockCount(); ++i) {
            // A record is one string of fields separated by NUL bytes; field 3 serves as the
            // title, 4 as the details and 9 as the CRC.
            const std::string& record = blocks.blockRecord(i);
            const int type = blocks.BlockType(i);
            // The comma goes before each block but the first, so the last one has none after it,
            // as JSON requires.
            out += i > 0 ? ",\n" : "";
            out += "        {\n";
            out += "            \"crc32\": " + jsonText(GetField(record, 9, '\0')) + ",\n";
            out += "            \"details\": " + jsonText(GetField(record, 4, '\0')) + ",\n";
            out += "            \"group\": " + std::to_string(blocks.BlockGroup(i)) + ",\n";
            // Only tape blocks have an ID, so the key is absent for other kinds.
            if (tape)
                out += "            \"id\": " + std::to_string(tapeBlockId(type)) + ",\n";
            out += "            \"length\": " + std::to_string(blocks.BlockLength(i)) + ",\n";
            out += std::string("            \"screen\": ") +
                   (contents.blockScreens[std::size_t(i)] ? "true" : "false") + ",\n";
            out +=
                "            \"title\": " + jsonText(trimBlanks(GetField(record, 3, '\0'))) + ",\n";
            out += "            \"type\": " + std::to_string(type) + "\n        }";
        }
        out += blocks.BlockCount() > 0 ? "\n" : "";
        out += "    ],\n";
        out += "    \"format\": " + jsonText(contents.format) + ",\n";
        out += "    \"kind\": " + jsonText(contents.kindName()) + ",\n";
        out += "    \"machine\": " + jsonText(contents.machine) + ",\n";
        out += "    \"problem\": " + jsonText(contents.problem) + ",\n";
        out += "    \"screenBlock\": " + std::to_string(contents.screenBlock) + "\n}\n";
    } else {
        out = toUtf8(shown) + ": " + contents.format + " " + contents.kindName() + ", " +
              std::to_string(blocks.BlockCount()) +
              (blocks.BlockCount() == 1 ? " block" : " blocks");
        // A negative number means no screen block; block 0 is a valid one. The JSON form prints
        // the number as it is.
        if (contents.screenBlock >= 0)
            out += ", screen in block " + std::to_string(contents.screenBlock);
        if (!contents.machine.empty())
            out += ", machine " + contents.machine;
        out += "\n";
        for (int i = 0; i < blocks.BlockCount(); ++i) {
            const std::string& record = blocks.blockRecord(i);
            const std::string details = GetField(record, 4, '\0');
            const std::string crc = GetField(record, 9, '\0');
            out += std::to_string(i) + "\t";
            out += tape ? hex(tapeBlockId(blocks.BlockType(i))) + "\t" : std::string();
            out += toUtf8(GetField(record, 3, '\0'));
            out += details.empty() ? "" : " (" + toUtf8(details) + ")";
            // Field 5 only decides whether a length is shown; the number itself comes from
            // BlockLength.
            if (!GetField(record, 5, '\0').empty())
                out += "\t" + std::to_string(blocks.BlockLength(i)) + " bytes";
            out += crc.empty() ? "" : "\tCRC " + crc;
            out += "\n";
        }
    }
    // The blocks are written before the problem is reported, so a damaged file still gives its
    // readable part on standard output, together with a failing status.
    writeOut(out);
    if (!contents.problem.empty())
        return fileError(shown, contents.problem);
    return kOk;
}

} // namespace cli
