#include "engine/cellplaces.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

namespace {

constexpr std::size_t kLongestCell = 2 + 65535;
// A walk notes where every kNoteStep-th cell it passes lies; any cell is then
// at most kNoteStep - 1 cells on from a note.
constexpr int kNoteStep = 8;
constexpr int kMostWalks = 8;

inline std::size_t cellLength(const unsigned char* p) {
    return 2 + (static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8));
}

// One of the walks that run together. It reads no further than kNoteStep
// longest cells past its stop, which stays inside the bytes.
struct Walk {
    const unsigned char* at = nullptr;
    const unsigned char* stop = nullptr;
    std::unique_ptr<std::uint32_t[]> notes; // where it stood every kNoteStep cells
    std::int64_t noted = 0;
};

// Moves K walks on together, kNoteStep cells a round, until one of them is at
// or past its stop. round counts the rounds all of them have made.
template <int K>
void walkTogether(const unsigned char* base, Walk* const* walks, std::int64_t& round) {
    const unsigned char* at[K];
    const unsigned char* stop[K];
    std::uint32_t* notes[K];
    for (int k = 0; k < K; ++k) {
        at[k] = walks[k]->at;
        stop[k] = walks[k]->stop;
        notes[k] = walks[k]->notes.get();
    }
    for (;;) {
        bool stopped = false;
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            notes[k][round] = static_cast<std::uint32_t>(at[k] - base);
            stopped |= at[k] >= stop[k];
        }
        if (stopped)
            break;
        // The walks do not wait on each other's reads.
        for (int step = 0; step < kNoteStep; ++step)
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k) {
                __builtin_prefetch(at[k] + 1024);
                at[k] += cellLength(at[k]);
            }
        ++round;
    }
    for (int k = 0; k < K; ++k) {
        walks[k]->at = at[k];
        walks[k]->noted = round + 1;
    }
}

// Runs the walks together until each is at its stop; the ones still short of
// theirs go on together as the others stop.
void walkAll(const unsigned char* base, std::vector<Walk>& walks) {
    std::array<Walk*, kMostWalks> active{};
    int count = 0;
    for (Walk& walk : walks)
        active[static_cast<std::size_t>(count++)] = &walk;
    std::int64_t round = 0;
    while (count > 0) {
        switch (count) {
        case 1:
            walkTogether<1>(base, active.data(), round);
            break;
        case 2:
            walkTogether<2>(base, active.data(), round);
            break;
        case 3:
            walkTogether<3>(base, active.data(), round);
            break;
        case 4:
            walkTogether<4>(base, active.data(), round);
            break;
        case 5:
            walkTogether<5>(base, active.data(), round);
            break;
        case 6:
            walkTogether<6>(base, active.data(), round);
            break;
        case 7:
            walkTogether<7>(base, active.data(), round);
            break;
        default:
            walkTogether<8>(base, active.data(), round);
            break;
        }
        int kept = 0;
        for (int k = 0; k < count; ++k)
            if (active[static_cast<std::size_t>(k)]->at < active[static_cast<std::size_t>(k)]->stop)
                active[static_cast<std::size_t>(kept++)] = active[static_cast<std::size_t>(k)];
        count = kept;
    }
}

// Cells first to last, whose places are known: cell first + i * kNoteStep lies
// at notes[i] and cell last at lastPlace. Every cell before last fits in the
// bytes.
struct Run {
    std::int64_t first;
    std::int64_t last;
    const std::uint32_t* notes;
    std::size_t lastPlace;
};

// The block's true cells, walked one by one from the first, noting every
// kNoteStep-th place.
class CheckedWalk {
public:
    CheckedWalk(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {
        begin();
    }
    std::int64_t cell() const { return m_cell; }
    std::size_t place() const { return m_place; }

    // Steps over one cell; false when it does not fit in the bytes.
    bool step() {
        if (m_size - m_place < 2)
            return false;
        const std::size_t length = cellLength(m_bytes + m_place);
        if (m_size - m_place < length)
            return false;
        m_place += length;
        ++m_cell;
        if (++m_sinceNote == kNoteStep) {
            m_notes.back().push_back(static_cast<std::uint32_t>(m_place));
            m_sinceNote = 0;
        }
        return true;
    }
    // Ends the stretch walked since the last jump (if any cell was walked).
    void end(std::vector<Run>& runs) const {
        if (m_cell > m_first)
            runs.push_back({m_first, m_cell, m_notes.back().data(), m_place});
    }
    // Goes on from another walk's place, which it has checked.
    void jump(std::int64_t cell, std::size_t place) {
        m_cell = cell;
        m_place = place;
        begin();
    }

private:
    void begin() {
        m_first = m_cell;
        m_sinceNote = 0;
        m_notes.emplace_back(1, static_cast<std::uint32_t>(m_place));
    }

    const unsigned char* m_bytes;
    std::size_t m_size;
    std::int64_t m_cell = 0;
    std::size_t m_place = 0;
    std::int64_t m_first = 0;
    int m_sinceNote = 0;
    std::deque<std::vector<std::uint32_t>> m_notes; // one per stretch; they never move
};

std::size_t placeIn(const unsigned char* bytes, const Run& run, std::int64_t cell) {
    if (cell == run.last)
        return run.lastPlace;
    const std::int64_t from = cell - run.first;
    std::size_t place = run.notes[from / kNoteStep];
    for (std::int64_t c = from % kNoteStep; c > 0; --c)
        place += cellLength(bytes + place);
    return place;
}

} // namespace

bool findCellPlaces(const unsigned char* bytes, std::size_t size, int columns, int records,
                    int markStep, const std::vector<CellMarks>& marks,
                    std::vector<std::size_t>& starts, int walks) {
    starts.assign(static_cast<std::size_t>(columns) + 1, 0);
    const std::int64_t total = static_cast<std::int64_t>(columns) * records;
    if (total <= 0)
        return true;

    // The walks split the bytes evenly; the last kNoteStep longest cells are
    // left to the checked walk.
    std::vector<Walk> together(static_cast<std::size_t>(std::clamp(walks, 1, kMostWalks)));
    const std::size_t reach = kNoteStep * kLongestCell;
    const std::size_t safe = size > reach ? size - reach : 0;
    if (safe == 0)
        together.clear();
    for (std::size_t k = 0; k < together.size(); ++k) {
        // Each walk goes on a little into the next one's bytes, past the cells
        // where that one falls into step, so that they meet within a few cells.
        const std::size_t share = safe / together.size();
        const std::size_t from = share * k;
        const std::size_t to = std::min(safe, share * (k + 1) + share / 8);
        together[k].at = bytes + from;
        together[k].stop = bytes + to;
        // A cell takes two bytes at least.
        together[k].notes.reset(new std::uint32_t[(to - from) / (2 * kNoteStep) + 2]);
    }
    walkAll(bytes, together);

    // The checked walk goes from the first cell to wherever a walk stood, takes
    // over that walk's places and goes on from its end.
    std::vector<Run> runs;
    CheckedWalk walk(bytes, size);
    for (const Walk& other : together) {
        const std::uint32_t* notes = other.notes.get();
        std::int64_t m = 0;
        while (walk.cell() < total) {
            while (m < other.noted && notes[m] < walk.place())
                ++m;
            if (m == other.noted)
                break; // it never fell into step with the true cells
            if (notes[m] == walk.place()) {
                walk.end(runs);
                const std::int64_t last = walk.cell() + (other.noted - 1 - m) * kNoteStep;
                const std::size_t lastPlace = notes[other.noted - 1];
                if (last > walk.cell())
                    runs.push_back({walk.cell(), last, notes + m, lastPlace});
                walk.jump(last, lastPlace);
                break;
            }
            if (!walk.step())
                return false;
        }
    }
    while (walk.cell() < total)
        if (!walk.step())
            return false;
    walk.end(runs);

    // Every place asked for, in order, from the note before it.
    std::size_t r = 0;
    auto runOf = [&](std::int64_t cell) -> const Run& {
        while (r + 1 < runs.size() && runs[r + 1].first <= cell)
            ++r;
        return runs[r];
    };
    const std::int64_t markCount = (records + markStep - 1) / markStep;
    for (int k = 0; k < columns; ++k) {
        const std::int64_t first = static_cast<std::int64_t>(k) * records;
        const std::size_t start = placeIn(bytes, runOf(first), first);
        starts[static_cast<std::size_t>(k)] = start;
        const CellMarks out = static_cast<std::size_t>(k) < marks.size()
                                  ? marks[static_cast<std::size_t>(k)]
                                  : CellMarks();
        if (!out.places)
            continue;
        // A mark is the note at or before its cell, so no cell is walked again;
        // within a run every mark has the same lag.
        for (std::int64_t m = 0; m < markCount;) {
            const std::int64_t cell = first + m * markStep;
            const Run& run = runOf(cell);
            const std::int64_t end =
                &run == &runs.back()
                    ? markCount
                    : std::min(markCount, (run.last - first + markStep - 1) / markStep);
            const std::uint32_t* notes = run.notes + (cell - run.first) / kNoteStep;
            const auto lag = static_cast<std::uint8_t>((cell - run.first) % kNoteStep);
            const std::int64_t stride = markStep / kNoteStep;
            for (std::int64_t j = m; j < end; ++j, notes += stride) {
                out.places[j] = *notes;
                out.lags[j] = lag;
            }
            m = end;
        }
        out.places[0] = static_cast<std::uint32_t>(start);
        out.lags[0] = 0;
    }
    starts[static_cast<std::size_t>(columns)] = placeIn(bytes, runOf(total), total);
    return true;
}
