/*
 * Reads a SevenUp file into blocks: the header is checked field by field before any block is
 * added, then each frame's maps are read in file order. The maps carry no lengths of their own;
 * their sizes follow from the picture size in the header.
 */
#include "spectrum/sevformat.h"

#include "spectrum/spectrumfile.h"

namespace {

constexpr int kHeaderSize = 14;

int word(const QByteArray& bytes, int offset) {
    // The unsigned casts stop bytes from 128 up from being sign-extended; the bytes 2C 01 give
    // 300.
    return int(static_cast<unsigned char>(bytes[offset])) |
           (int(static_cast<unsigned char>(bytes[offset + 1])) << 8);
}

bool readExactly(QIODevice& stream, qint64 count, BlockBytes& data) {
    // Tested before resizing, so a short file costs no allocation. A sequential device may not
    // have all its bytes ready yet, so there the read itself decides.
    if (stream.bytesAvailable() < count && !stream.isSequential())
        return false;
    data.resize(std::size_t(count));
    return stream.read(reinterpret_cast<char*>(data.data()), count) == count;
}

} // namespace

int ReadSevenUpFile(TSpectrumFile& list, QIODevice& stream) {
    if (stream.bytesAvailable() < kHeaderSize)
        return kSevenUpShort;
    const QByteArray header = stream.read(kHeaderSize);
    if (header.size() != kHeaderSize)
        return kSevenUpShort;
    // The explicit length 4 keeps the zero byte in the comparison.
    if (header.left(4) != QByteArray("Sev\0", 4))
        return kSevenUpIdentifier;
    const int major = static_cast<unsigned char>(header[4]);
    const int minor = static_cast<unsigned char>(header[5]);
    const int mapKinds = word(header, 6);
    const int lastFrame = word(header, 8);
    const int width = word(header, 10);
    const int height = word(header, 12);
    const bool sizeOk = width >= 1 && width <= 256 && height >= 1 && height <= 192;
    const bool early = major == 0 && minor == 0;
    if (!early && !(major == 0 && (minor == 6 || minor == 8)))
        return kSevenUpVersion;
    // lastFrame is the frame count less one, so the limit allows 32 frames; the early form must
    // have one map kind and one frame.
    if (early ? !(mapKinds == 1 && lastFrame == 0 && sizeOk)
              : !((mapKinds == 1 || mapKinds == 2) && lastFrame < 32 && sizeOk))
        return kSevenUpHeader;

    // Rounds up to whole character cells: a width of 8 gives 1 column, 9 gives 2 and 256 gives 32.
    const int columns = (width - 1) / 8 + 1;
    const int rows = (height - 1) / 8 + 1;
    list.AddBlock(kBlockImageFormat, {std::int64_t(width), std::int64_t(height)}, false,
                  std::nullopt, -1);
    for (int frame = 1; frame <= lastFrame + 1; ++frame) {
        const std::vector<BlockArgument> arguments = {std::to_string(frame), std::int64_t(columns),
                                                      std::int64_t(rows)};
        BlockBytes colours;
        if (!readExactly(stream, qint64(columns) * rows * 9, colours))
            return kSevenUpShort;
        if (early)
            break; // the early form's map is not shown
        // The length is taken before the call, because the order in which arguments are evaluated
        // is unspecified and the move may empty the vector first.
        const auto colourLength = std::int64_t(colours.size());
        list.AddBlock(kBlockColourCharMap, arguments, false, std::move(colours), colourLength);
        if (mapKinds == 2) {
            BlockBytes mask;
            if (!readExactly(stream, qint64(columns) * rows * 8, mask))
                return kSevenUpShort;
            const auto maskLength = std::int64_t(mask.size());
            list.AddBlock(kBlockTransparentCharMap, arguments, false, std::move(mask), maskLength);
        }
    }
    return kSevenUpOk;
}
