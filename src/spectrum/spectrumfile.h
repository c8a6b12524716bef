#pragma once
// A Spectrum-related file held as an ordered list of typed blocks. Each block is
// a text record (ten fields joined with NUL: type, group, description title and
// details, length, three reserved fields, CRC-32, extra number) and the block's
// data, which the list owns.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using BlockBytes = std::vector<std::uint8_t>;
// A description argument: a text for "%s", a number for "%d".
using BlockArgument = std::variant<std::string, std::int64_t>;

enum BlockKind : int {
    kBlockPictureData = 64,
    kBlockImageFormat = 154,
    kBlockColourCharMap = 155,
    kBlockTransparentCharMap = 156,
};
constexpr int kBlockTypeCount = 288;

// The description format of a block type: a title, optionally NUL and details,
// with "%s" and "%d" placeholders; empty for types this program never creates.
std::string_view blockFormat(int type);

// Reads the values out of a text made from format: values joined with
// character 1. False when the text does not match the format.
bool ParseFormatted(std::string_view format, std::string_view text, std::string& values);

class TSpectrumFile final {
public:
    TSpectrumFile() = default;
    TSpectrumFile(const TSpectrumFile&) = delete;
    TSpectrumFile& operator=(const TSpectrumFile&) = delete;

    // Appends a block and returns its group: one above the highest group so far,
    // or the highest group itself with sameGroup. Control characters other than
    // CR in text arguments become "?". length -1 and extra -1 mean none.
    int AddBlock(int type, const std::vector<BlockArgument>& arguments, bool sameGroup,
                 std::optional<BlockBytes> data, std::int64_t length, std::int64_t extra = -1);
    void clear() { m_blocks.clear(); }
    void deleteBlock(int index);

    int BlockCount() const { return int(m_blocks.size()); }
    const std::string& blockRecord(int index) const;
    int BlockType(int index) const;               // 0 outside the list
    int BlockGroup(int index) const;              // -1 outside the list
    std::int64_t BlockLength(int index) const;    // 0 when empty or outside the list
    const BlockBytes* BlockData(int index) const; // null when absent or outside the list
    // The type and the description values, joined with character 1; false outside
    // the list or when the description does not match its type's format.
    bool BlockValues(int index, std::string& values) const;

    std::function<void()> OnModified;

private:
    struct Block {
        std::string Record;
        std::optional<BlockBytes> Data;
    };
    bool valid(int index) const { return index >= 0 && index < int(m_blocks.size()); }

    std::vector<Block> m_blocks;
};

// Writes length bytes of data into stream (cleared first): a positive offset
// skips bytes, a negative one writes that many zero bytes first; a padded size
// (not -1) cuts or pads with zero bytes to that size. Nothing without data.
void CopyBlockData(const std::uint8_t* data, std::int64_t length, std::int64_t offset,
                   std::string& stream, std::int64_t paddedSize = -1);
