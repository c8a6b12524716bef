// The several walks that find a mapped block's cells, over any bytes. The
// input's first bytes give the walks, the columns, the records and the size;
// the rest, read as counted strings, gives the cells, which are laid down in an
// order drawn from the first bytes until they fill over a megabyte (so that
// several walks that start at guessed places run). The records are about as
// many as fit. Every place found must be the one a plain walk finds, and a
// block that does not fit must be refused.
#include "fuzztarget.h"

#include "engine/cellplaces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

SHELVIO_FUZZ_TARGET(fuzzCellPlaces) {
    constexpr std::size_t kHeader = 7;
    constexpr int kMarkStep = 16;
    if (size <= kHeader)
        return 0;
    const int walks = 1 + data[0] % 8;
    const int columns = 1 + data[1] % 32;
    const std::size_t length = (std::size_t(1100) << 10) + (std::size_t(data[6]) << 12);

    // The cells the input holds (a count too large for what is left is cut to
    // it), and the bytes they fill in a drawn order, cut off at the length.
    const auto* pattern = reinterpret_cast<const char*>(data + kHeader);
    const std::size_t patternSize = size - kHeader;
    std::vector<std::string_view> pieces;
    for (std::size_t p = 0; p + 2 <= patternSize;) {
        const std::size_t count = std::min<std::size_t>(std::size_t(data[kHeader + p]) |
                                                            std::size_t(data[kHeader + p + 1]) << 8,
                                                        patternSize - p - 2);
        pieces.emplace_back(pattern + p, 2 + count);
        p += 2 + count;
    }
    if (pieces.empty())
        pieces.emplace_back(pattern, patternSize);
    std::vector<unsigned char> bytes(length);
    std::uint32_t draw = 0x9E3779B9u ^ (data[0] | data[1] << 8 | data[2] << 16 | data[6] << 24);
    for (std::size_t filled = 0; filled < length;) {
        draw ^= draw << 13;
        draw ^= draw >> 17;
        draw ^= draw << 5;
        const std::string_view piece = pieces[draw % pieces.size()];
        const std::size_t n = std::min(piece.size(), length - filled);
        std::memcpy(bytes.data() + filled, piece.data(), n);
        // A piece whose count was cut says so in the bytes laid down.
        if (n >= 2 && pieces.size() > 1) {
            bytes[filled] = static_cast<unsigned char>((piece.size() - 2) & 0xFF);
            bytes[filled + 1] = static_cast<unsigned char>((piece.size() - 2) >> 8);
        }
        filled += n;
    }

    // The plain walk: every cell's place and the end.
    std::vector<std::size_t> all;
    std::size_t place = 0;
    while (length - place >= 2) {
        const std::size_t cell =
            2 + (std::size_t(bytes[place]) | std::size_t(bytes[place + 1]) << 8);
        if (length - place < cell)
            break;
        all.push_back(place);
        place += cell;
    }
    all.push_back(place);
    // About as many records as fit: sometimes one too many.
    const std::size_t fitting = (all.size() - 1) / static_cast<std::size_t>(columns);
    const int records = static_cast<int>((data[3] | data[4] << 8 | data[5] << 16) % (fitting + 2));
    const std::int64_t cells = static_cast<std::int64_t>(columns) * records;
    const bool fits = cells < static_cast<std::int64_t>(all.size());

    const std::size_t markCount = static_cast<std::size_t>((records + kMarkStep - 1) / kMarkStep);
    std::vector<std::vector<std::uint32_t>> places(static_cast<std::size_t>(columns),
                                                   std::vector<std::uint32_t>(markCount));
    std::vector<std::vector<std::uint8_t>> lags(static_cast<std::size_t>(columns),
                                                std::vector<std::uint8_t>(markCount));
    std::vector<CellMarks> marks;
    for (int k = 0; k < columns; ++k)
        marks.push_back(
            {places[static_cast<std::size_t>(k)].data(), lags[static_cast<std::size_t>(k)].data()});
    std::vector<std::size_t> starts;
    const bool found =
        findCellPlaces(bytes.data(), length, columns, records, kMarkStep, marks, starts, walks);
    if (found != fits)
        __builtin_trap();
    if (!found)
        return 0;
    for (int k = 0; k <= columns; ++k)
        if (starts[static_cast<std::size_t>(k)] !=
            all[static_cast<std::size_t>(k) * static_cast<std::size_t>(records)])
            __builtin_trap();
    for (int k = 0; k < columns; ++k)
        for (std::size_t m = 0; m < markCount; ++m) {
            const int lag = lags[static_cast<std::size_t>(k)][m];
            if (lag >= 8 || (m == 0 && lag != 0))
                __builtin_trap();
            const std::size_t cell =
                static_cast<std::size_t>(k) * static_cast<std::size_t>(records) + m * kMarkStep -
                static_cast<std::size_t>(lag);
            if (places[static_cast<std::size_t>(k)][m] != all[cell])
                __builtin_trap();
        }
    return 0;
}
