/*
 * Holds a file as typed blocks, each a text record of NUL-joined fields beside optional data
 * bytes. AddBlock fills the format of the block's type, splits the text into title and details and
 * joins the fields into the record; the type, group and length accessors parse that record anew at
 * every call. BlockValues goes the other way, matching the stored description against the same
 * format through ParseFormatted, so a change in blockFormat affects both directions. CopyBlockData
 * works apart from the list, on plain bytes.
 */
#include "spectrum/spectrumfile.h"

#include "engine/crc32.h"
#include "engine/velmora.h"

#include <algorithm>
#include <charconv>

namespace {

// The same NUL parts a format's title from its details and the fields of a record. AddBlock turns
// control characters in arguments into "?", so no argument can bring in this or the value
// separator below.
constexpr char kSeparator = '\0';
constexpr char kValueSeparator = '\1';

using namespace std::string_view_literals;

// The argument's own type decides how it is written, not the letter after "%". A missing argument
// leaves nothing and a surplus one is ignored. Inserted text is not scanned again, so a "%s"
// inside a file name stays as it is.
std::string formatDescription(std::string_view format,
                              const std::vector<BlockArgument>& arguments) {
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() &&
            (format[i + 1] == 's' || format[i + 1] == 'd')) {
            if (next < arguments.size()) {
                const BlockArgument& argument = arguments[next++];
                if (const auto* text = std::get_if<std::string>(&argument))
                    result += *text;
                else
                    result += std::to_string(std::get<std::int64_t>(argument));
            }
            ++i;
            continue;
        }
        result.push_back(format[i]);
    }
    return result;
}

// A placeholder token runs on over these characters, so the literal text after one in a format
// must not start with any of them.
bool isPlaceholderChar(char c) {
    return c == '.' || (c >= '0' && c <= '9') || c == 'd' || c == 's' || c == 'x';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void skipBlanks(std::string_view& text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
}

} // namespace

// The sv suffix keeps the length across the embedded NUL; as a plain C string each format would
// end at its title. An octal digit directly after \0 would be read as part of that escape.
std::string_view blockFormat(int type) {
    switch (type) {
    case kBlockPictureData:
        return "  Picture data\0\"%s\";  Type:%s"sv;
    case kBlockImageFormat:
        return "IMAGE FORMAT\0X-Pixels:%d;  Y-Pixels:%d"sv;
    case kBlockColourCharMap:
        return "  Color char map\0ID:\"%s\";  X-Chars:%d;  Y-Chars:%d"sv;
    case kBlockTransparentCharMap:
        return "  Transparent char map\0ID:\"%s\";  X-Chars:%d;  Y-Chars:%d"sv;
    // Tape headers: the name, then their length and what they load where.
    case 1:
        return "Program: \"%s\"\0%s"sv;
    case 2:
        return "Number array: \"%s\"\0%s"sv;
    case 3:
        return "Character array: \"%s\"\0%s"sv;
    case 4:
        return "Bytes: \"%s\"\0%s"sv;
    // Snapshots, disks and screen files.
    case 260:
        return "Snapshot\0%s"sv;
    case 261:
        return "  Memory bank %d\0%s"sv;
    case 264:
        return "Disk catalogue\0%s"sv;
    case 265:
        return "  %s\0%s"sv;
    case 270:
        return "Screen\0%s"sv;
    default:
        // The other tape blocks (TZX block IDs, and 0x100 to 0x102 for the pulses
        // and data of CSW and PZX tapes): their title and details as the tape
        // reader words them.
        if ((type >= 0x10 && type <= 0x5a) || (type >= 0x100 && type <= 0x102))
            return "%s\0%s"sv;
        return {};
    }
}

bool ParseFormatted(std::string_view format, std::string_view text, std::string& values) {
    // Tokens: "%" and its run of placeholder characters, or the literal text up to the next "%".
    std::vector<std::string_view> tokens;
    for (std::size_t i = 0; i < format.size();) {
        std::size_t end = i + 1;
        if (format[i] == '%') {
            while (end < format.size() && isPlaceholderChar(format[end]))
                ++end;
        } else {
            end = std::min(format.find('%', i), format.size());
        }
        tokens.push_back(format.substr(i, end - i));
        i = end;
    }
    std::vector<std::string> found;
    std::size_t used = 0;
    bool failed = false;
    while (!text.empty() && used < tokens.size() && !failed) {
        const std::string_view token = tokens[used];
        if (token.front() != '%') {
            if (text.substr(0, token.size()) != token) {
                failed = true;
                break;
            }
            text.remove_prefix(token.size());
        } else if (token.back() == 'd' && token.size() > 1) {
            skipBlanks(text);
            std::size_t n = 0;
            while (n < text.size() && (text[n] == '-' || (text[n] >= '0' && text[n] <= '9')))
                ++n;
            // Up to 10 characters count, a minus included, and they are kept as text: a number of
            // 11 digits fails.
            if (n < 1 || n > 10) {
                failed = true;
                break;
            }
            found.emplace_back(text.substr(0, n));
            text.remove_prefix(n);
        } else if (token.back() == 'x' && token.size() > 1) {
            skipBlanks(text);
            std::size_t n = 0;
            while (n < text.size() && isHexDigit(text[n]))
                ++n;
            if (n < 1 || n > 4) {
                failed = true;
                break;
            }
            found.push_back(upperCaseAscii(text.substr(0, n)));
            text.remove_prefix(n);
        } else if (token.back() == 's' && token.size() > 1) {
            const std::string_view following =
                used + 1 < tokens.size() && tokens[used + 1].front() != '%' ? tokens[used + 1]
                                                                            : std::string_view();
            // The value ends at the last occurrence of the literal that follows, so it may contain
            // that literal itself: a picture name with a quote and ";  Type:" inside survives
            // whole. LastPos counts from 1, hence the -1 below, and the literal stays in text for
            // the next token.
            if (!following.empty()) {
                const int position = LastPos(following, text);
                if (position == 0) {
                    failed = true;
                    break;
                }
                found.emplace_back(text.substr(0, std::size_t(position - 1)));
                text.remove_prefix(std::size_t(position - 1));
            } else {
                found.emplace_back(text);
                text = {};
            }
        } else {
            failed = true;
            break;
        }
        ++used;
    }
    // Values read before a mismatch are handed out too, so only the return value tells success.
    // Text that ends early leaves tokens unused and gives false.
    values = JoinStringsChar(found, kValueSeparator);
    return !failed && used == tokens.size();
}

int TSpectrumFile::AddBlock(int type, const std::vector<BlockArgument>& arguments, bool sameGroup,
                            std::optional<BlockBytes> data, std::int64_t length,
                            std::int64_t extra) {
    std::vector<BlockArgument> cleaned = arguments;
    for (BlockArgument& argument : cleaned) {
        if (auto* text = std::get_if<std::string>(&argument)) {
            // The cast matters where char is signed: without it bytes from 0x80 up, as in UTF-8
            // names, would be negative and turn into "?".
            for (char& c : *text) {
                if (static_cast<unsigned char>(c) < 32 && c != '\r')
                    c = '?';
            }
        }
    }
    // The whole list is searched, as the highest group need not be in the last block. On an empty
    // list a block gets group 1, or 0 with sameGroup.
    int highest = 0;
    for (int i = 0; i < BlockCount(); ++i)
        highest = std::max(highest, BlockGroup(i));
    const int group = sameGroup ? highest : highest + 1;

    const std::string description = formatDescription(blockFormat(type), cleaned);
    const std::size_t nul = description.find(kSeparator);
    const std::string title = description.substr(0, nul);
    const std::string details =
        nul == std::string::npos ? std::string() : description.substr(nul + 1);

    // Without data or a positive length the field stays empty. The smaller of length and data size
    // bounds the bytes read.
    std::string crc;
    if (data && length > 0)
        crc = crc32Hex(
            Crc32(data->data(), std::min<std::int64_t>(length, std::int64_t(data->size()))));
    // The accessors fetch by position, counted from 1: type 1, group 2, title 3, details 4, length
    // 5. Moving one of these breaks them.
    const StringList fields = {std::to_string(type),
                               std::to_string(group),
                               title,
                               details,
                               length >= 0 ? std::to_string(length) : std::string(),
                               {},
                               {},
                               {},
                               crc,
                               extra >= 0 ? std::to_string(extra) : std::string()};
    m_blocks.push_back({JoinStringsChar(fields, kSeparator), std::move(data)});
    if (OnModified)
        OnModified();
    return group;
}

// Later blocks move down by one and keep their group numbers. A list kept by block index, as
// blockScreens is, has to drop the same entry.
void TSpectrumFile::deleteBlock(int index) {
    if (!valid(index))
        return;
    m_blocks.erase(m_blocks.begin() + index);
    if (OnModified)
        OnModified();
}

// The reference points into the list and may not outlast the next change to it; outside the list
// it is a shared empty string.
const std::string& TSpectrumFile::blockRecord(int index) const {
    static const std::string empty;
    return valid(index) ? m_blocks[std::size_t(index)].Record : empty;
}

int TSpectrumFile::BlockType(int index) const {
    return valid(index) ? StrToIntDefTrim(GetField(blockRecord(index), 1, kSeparator), 0) : 0;
}

int TSpectrumFile::BlockGroup(int index) const {
    return valid(index) ? StrToIntDefTrim(GetField(blockRecord(index), 2, kSeparator), -1) : -1;
}

std::int64_t TSpectrumFile::BlockLength(int index) const {
    if (!valid(index))
        return 0;
    // An empty field, from a length of -1, fails to parse and gives 0, so no length and length 0
    // look alike to the caller.
    const std::string field = GetField(blockRecord(index), 5, kSeparator);
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), length);
    return error == std::errc() && end == field.data() + field.size() ? length : 0;
}

// Points into the block itself, so adding or deleting blocks can invalidate it.
const BlockBytes* TSpectrumFile::BlockData(int index) const {
    if (!valid(index) || !m_blocks[std::size_t(index)].Data)
        return nullptr;
    return &*m_blocks[std::size_t(index)].Data;
}

bool TSpectrumFile::BlockValues(int index, std::string& values) const {
    values.clear();
    if (!valid(index))
        return false;
    const std::string& record = blockRecord(index);
    std::string description = GetField(record, 3, kSeparator);
    const std::string details = GetField(record, 4, kSeparator);
    if (!details.empty()) {
        description.push_back(kSeparator);
        description += details;
    }
    std::string parsed;
    const int type = BlockType(index);
    const bool ok = ParseFormatted(blockFormat(type), description, parsed);
    values = std::to_string(type);
    // The empty format has no placeholders and gives the type alone. Memory bank 5 with the
    // details "Shown screen" gives 261, 5 and "Shown screen", joined with character 1.
    if (blockFormat(type).find('%') != std::string_view::npos) {
        values.push_back(kValueSeparator);
        values += parsed;
    }
    return ok;
}

void CopyBlockData(const std::uint8_t* data, std::int64_t length, std::int64_t offset,
                   std::string& stream, std::int64_t paddedSize) {
    stream.clear();
    if (data == nullptr)
        return;
    length = std::max<std::int64_t>(length, 0);
    if (offset > 0) {
        const std::int64_t skip = std::min(offset, length);
        data += skip;
        length -= skip;
    } else if (offset < 0) {
        stream.append(std::size_t(-offset), '\0');
    }
    std::int64_t toWrite = length;
    std::int64_t padding = 0;
    // The size counts zeros already written: length 10, offset -2 and size 8 give 2 zeros and 6
    // bytes. With offset 4 instead, 6 bytes remain and 2 zeros follow them.
    if (paddedSize != -1) {
        const std::int64_t current = std::int64_t(stream.size());
        if (paddedSize < toWrite + current)
            toWrite = std::max<std::int64_t>(paddedSize - current, 0);
        else
            padding = paddedSize - toWrite - current;
    }
    stream.append(reinterpret_cast<const char*>(data), std::size_t(toWrite));
    stream.append(std::size_t(padding), '\0');
}
