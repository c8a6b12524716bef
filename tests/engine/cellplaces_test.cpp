// Finding the cells of a block with several walks at once, against one plain
// walk through the same bytes.

#include "engine/cellplaces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMarkStep = 16;

struct Block {
    std::string bytes; // the cells, then whatever follows the block
    int columns = 0;
    int records = 0;
};

// columns x records cells of length(random) bytes filled by fill(random),
// followed by `after` bytes of the same kind of filling.
Block makeBlock(int columns, int records, unsigned seed,
                const std::function<std::size_t(std::mt19937&)>& length,
                const std::function<char(std::mt19937&)>& fill, std::size_t after) {
    std::mt19937 random(seed);
    Block block{{}, columns, records};
    for (int k = 0; k < columns * records; ++k) {
        const std::size_t n = length(random);
        block.bytes += static_cast<char>(n & 0xFF);
        block.bytes += static_cast<char>(n >> 8);
        for (std::size_t i = 0; i < n; ++i)
            block.bytes += fill(random);
    }
    for (std::size_t i = 0; i < after; ++i)
        block.bytes += fill(random);
    return block;
}

// The offset of every cell and of the end, walked one cell at a time; empty
// when the block does not fit in size bytes.
std::vector<std::size_t> walkOneByOne(const std::string& bytes, std::size_t size,
                                      std::int64_t cells) {
    std::vector<std::size_t> places;
    std::size_t place = 0;
    for (std::int64_t k = 0; k < cells; ++k) {
        if (size - place < 2)
            return {};
        const std::size_t length = 2 + (static_cast<unsigned char>(bytes[place]) |
                                        static_cast<unsigned char>(bytes[place + 1]) << 8);
        if (size - place < length)
            return {};
        places.push_back(place);
        place += length;
    }
    places.push_back(place);
    return places;
}

// Runs findCellPlaces on the first size bytes and checks every place it gives
// against the plain walk; marks are asked for every other column.
void expectPlaces(const Block& block, std::size_t size, int walks, const std::string& what) {
    const std::int64_t cells = static_cast<std::int64_t>(block.columns) * block.records;
    const std::vector<std::size_t> truth = walkOneByOne(block.bytes, size, cells);
    const int markCount = (block.records + kMarkStep - 1) / kMarkStep;
    std::vector<std::vector<std::uint32_t>> places(static_cast<std::size_t>(block.columns));
    std::vector<std::vector<std::uint8_t>> lags(static_cast<std::size_t>(block.columns));
    std::vector<CellMarks> marks(static_cast<std::size_t>(block.columns));
    for (std::size_t k = 0; k < marks.size(); k += 2) {
        places[k].assign(static_cast<std::size_t>(markCount), 0xDEADBEEF);
        lags[k].assign(static_cast<std::size_t>(markCount), 0xEE);
        marks[k] = {places[k].data(), lags[k].data()};
    }
    std::vector<std::size_t> starts;
    const bool found =
        findCellPlaces(reinterpret_cast<const unsigned char*>(block.bytes.data()), size,
                       block.columns, block.records, kMarkStep, marks, starts, walks);
    ASSERT_EQ(found, !truth.empty()) << what;
    if (!found)
        return;
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(block.columns) + 1) << what;
    for (int k = 0; k <= block.columns; ++k)
        ASSERT_EQ(starts[static_cast<std::size_t>(k)],
                  truth[static_cast<std::size_t>(k) * static_cast<std::size_t>(block.records)])
            << what << ": start of column " << k;
    for (std::size_t k = 0; k < marks.size(); k += 2)
        for (int m = 0; m < markCount; ++m) {
            const int lag = lags[k][static_cast<std::size_t>(m)];
            ASSERT_LT(lag, 8) << what << ": column " << k << ", mark " << m;
            ASSERT_TRUE(m > 0 || lag == 0) << what << ": column " << k;
            const std::size_t cell = k * static_cast<std::size_t>(block.records) +
                                     static_cast<std::size_t>(m * kMarkStep - lag);
            ASSERT_EQ(places[k][static_cast<std::size_t>(m)], truth[cell])
                << what << ": column " << k << ", mark " << m << ", lag " << lag;
        }
}

char letter(std::mt19937& random) {
    return static_cast<char>('a' + random() % 26);
}
char anyByte(std::mt19937& random) {
    return static_cast<char>(random() & 0xFF);
}

} // namespace

TEST(FindCellPlaces, GivesThePlacesOneWalkFinds) {
    // Blocks of a few megabytes, so that the walks that start at guessed places
    // have room, each followed by bytes that are no cells.
    struct Case {
        const char* what;
        Block block;
    };
    const std::vector<Case> cases = {
        {"names and numbers",
         makeBlock(
             19, 20000, 1, [](std::mt19937& r) { return std::size_t(r() % 24); }, letter, 300000)},
        {"mostly empty cells",
         makeBlock(
             6, 100003, 2, [](std::mt19937& r) { return r() % 10 == 0 ? 5 + r() % 9 : 0; }, letter,
             70000)},
        {"every cell empty",
         makeBlock(
             3, 400000, 3, [](std::mt19937& /*r*/) { return std::size_t(0); }, letter, 10)},
        {"long cells of any bytes",
         makeBlock(
             2, 101, 4, [](std::mt19937& r) { return std::size_t(r() % 65536); }, anyByte, 65536)},
        {"short cells of any bytes",
         makeBlock(
             5, 77777, 5, [](std::mt19937& r) { return std::size_t(r() % 8); }, anyByte, 1000000)},
        {"one column",
         makeBlock(
             1, 250001, 6, [](std::mt19937& r) { return std::size_t(r() % 16); }, letter, 0)},
    };
    for (const Case& c : cases)
        for (const int walks : {1, 2, 6, 8})
            expectPlaces(c.block, c.block.bytes.size(), walks,
                         std::string(c.what) + ", " + std::to_string(walks) + " walks");
}

TEST(FindCellPlaces, RefusesABlockThatDoesNotFit) {
    // Cut anywhere, from the first cells to the last, the block does not fit;
    // cut right after its last cell, it does.
    const Block block = makeBlock(
        4, 60000, 7, [](std::mt19937& r) { return std::size_t(r() % 20); }, letter, 0);
    const std::size_t size = block.bytes.size();
    for (const std::size_t cut : {std::size_t(1), std::size_t(1000), size / 3, size / 2,
                                  size - 600000, size - 1000, size - 1})
        expectPlaces(block, cut, 6, "cut at " + std::to_string(cut));
    expectPlaces(block, size, 6, "whole");
}

TEST(FindCellPlaces, AnEmptyBlockHasItsStartsAtZero) {
    const std::string bytes = "not a cell";
    std::vector<std::size_t> starts;
    for (const auto& [columns, records] : {std::pair{0, 5}, std::pair{3, 0}}) {
        ASSERT_TRUE(findCellPlaces(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), columns, records, kMarkStep, {}, starts));
        EXPECT_EQ(starts, std::vector<std::size_t>(static_cast<std::size_t>(columns) + 1, 0));
    }
}
