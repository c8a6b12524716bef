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
constexpr std::size_t kPiecesPerWalk = 4;
constexpr std::size_t kSmallestPiece = std::size_t(256) << 10;
constexpr std::size_t kOverlap = std::size_t(64) << 10;

inline std::size_t cellLength(const unsigned char* p) {
    return 2 + (static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8));
}

// One of the walks. It reads no further than kNoteStep longest cells past its
// stop, which stays inside the bytes.
struct Walk {
    const unsigned char* at = nullptr;
    const unsigned char* stop = nullptr;
    std::unique_ptr<std::uint32_t[]> notes; // where it stood every kNoteStep cells
    std::int64_t noted = 0;
};

// Moves K walks on together, kNoteStep cells a round, until one of them is at
// or past its stop.
template <int K> void walkTogether(const unsigned char* base, Walk* const* walks) {
    const unsigned char* at[K];
    const unsigned char* stop[K];
    std::uint32_t* notes[K];
    std::int64_t first[K];
    for (int k = 0; k < K; ++k) {
        at[k] = walks[k]->at;
        stop[k] = walks[k]->stop;
        // A walk that goes on notes its place again first.
        first[k] = std::max<std::int64_t>(walks[k]->noted - 1, 0);
        notes[k] = walks[k]->notes.get() + first[k];
    }
    std::int64_t round = 0;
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
                __builtin_prefetch(at[k] + 4096);
                at[k] += cellLength(at[k]);
            }
        ++round;
    }
    for (int k = 0; k < K; ++k) {
        walks[k]->at = at[k];
        walks[k]->noted = first[k] + round + 1;
    }
}

// Runs the walks in order, `together` of them at a time, each until it is at
// its stop; the next one starts as soon as one stops.
void walkAll(const unsigned char* base, std::vector<Walk>& walks, int together) {
    std::array<Walk*, kMostWalks> active{};
    std::size_t next = 0;
    int count = 0;
    for (;;) {
        while (count < together && next < walks.size())
            active[static_cast<std::size_t>(count++)] = &walks[next++];
        switch (count) {
        case 0:
            return;
        case 1:
            walkTogether<1>(base, active.data());
            break;
        case 2:
            walkTogether<2>(base, active.data());
            break;
        case 3:
            walkTogether<3>(base, active.data());
            break;
        case 4:
            walkTogether<4>(base, active.data());
            break;
        case 5:
            walkTogether<5>(base, active.data());
            break;
        case 6:
            walkTogether<6>(base, active.data());
            break;
        case 7:
            walkTogether<7>(base, active.data());
            break;
        default:
            walkTogether<8>(base, active.data());
            break;
        }
        int kept = 0;
        for (int k = 0; k < count; ++k)
            if (active[static_cast<std::size_t>(k)]->at < active[static_cast<std::size_t>(k)]->stop)
                active[static_cast<std::size_t>(kept++)] = active[static_cast<std::size_t>(k)];
        count = kept;
    }
}

// A good place for a walk to start at or after from: where eight cells in a row
// are shorter than 256 bytes and not all empty, as cells mostly are and other
// bytes seldom look. (Text has no zero bytes, where short cells' counts have
// them; inside a run of empty cells a walk cannot tell its step, so it starts
// after one.) From itself when no such place comes within 4 KiB or before
// limit; a walk that starts out of step still falls into step, later.
const unsigned char* likelyCell(const unsigned char* from, const unsigned char* limit) {
    limit = std::min(limit, from + 4096);
    for (const unsigned char* p = from; p < limit; ++p) {
        const unsigned char* cell = p;
        bool likely = true;
        bool any = false;
        for (int k = 0; k < kNoteStep && likely; ++k) {
            likely = cell[1] == 0;
            any = any || cell[0] != 0;
            cell += 2 + cell[0];
        }
        if (likely && any)
            return p;
    }
    return from;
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

    // The bytes are cut into pieces, a few per walk, so that walks that finish
    // early take on more; the last kNoteStep longest cells are left to the
    // checked walk. Each piece's walk goes on a little into the next piece,
    // past the place where that one's walk falls into step, so that they meet.
    const int walkCount = std::clamp(walks, 1, kMostWalks);
    const std::size_t reach = kNoteStep * kLongestCell;
    const std::size_t safe = size > reach ? size - reach : 0;
    const std::size_t pieces =
        std::clamp<std::size_t>(safe / kSmallestPiece, safe > 0 ? 1 : 0,
                                static_cast<std::size_t>(walkCount) * kPiecesPerWalk);
    std::vector<Walk> together(pieces);
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::size_t share = safe / pieces;
        const std::size_t from = share * k;
        const std::size_t to =
            k + 1 == pieces ? safe
                            : std::min(safe, share * (k + 1) + std::max(share / 32, kOverlap));
        together[k].at = k == 0 ? bytes : likelyCell(bytes + from, bytes + to);
        together[k].stop = bytes + to;
        // A cell takes two bytes at least.
        together[k].notes.reset(new std::uint32_t[(to - from) / (2 * kNoteStep) + 2]);
    }
    walkAll(bytes, together, walkCount);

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
