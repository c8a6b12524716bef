#include "engine/databasegridstore.h"

#include "engine/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace {

// Loading reads the stream in pieces of this size and gives back what it read
// past the block's end.
constexpr std::size_t kLoadChunk = std::size_t(4) << 20;

// The count is stored low byte first: bytes 0x2C 0x01 give 44 + 256 = 300. The unsigned view
// matters, because a plain char of 0x80 or more could turn negative. Both bytes must be readable
// at p.
std::size_t countedLength(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::size_t>(u[0] | (u[1] << 8));
}

// Below this an arena is plain heap memory.
constexpr std::size_t kMappedArena = std::size_t(4) << 20;

} // namespace

namespace {

// Column blocks from this size on are mapped.
constexpr std::size_t kMappedColumn = std::size_t(256) << 10;
constexpr std::size_t kPageSize = 4096;

// Rounds up to whole pages: 300,000 bytes become 74 pages, 303,104 bytes. Mapping and unmapping
// both take their length from here, so the two agree.
std::size_t mappedSize(std::size_t bytes) {
    return (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

} // namespace

// Small blocks come from the heap and large ones from their own mapping, whose pages are filled in
// at once so that writing the column does not fault page by page. Failure is std::bad_alloc either
// way.
void* allocateColumnBytes(std::size_t bytes) {
    if (bytes < kMappedColumn)
        return ::operator new(bytes);
    void* block = ::mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

// The size alone tells how the block was made, so it must be the byte count that was passed to
// allocateColumnBytes. Another count on the far side of kMappedColumn would hand heap memory to
// munmap or a mapping to operator delete.
void freeColumnBytes(void* block, std::size_t bytes) noexcept {
    if (bytes < kMappedColumn)
        ::operator delete(block);
    else
        ::munmap(block, mappedSize(bytes));
}

// Large arenas are mapped in whole 2 MB units, so a request for 5 MB maps 6 MB. If the mapping
// fails, the heap is tried instead, and m_mapped, set only on the mapped path, tells the
// destructor which one to undo.
ArenaBytes::ArenaBytes(std::size_t size) {
    if (size == 0)
        return;
    if (size >= kMappedArena) {
        constexpr std::size_t kHugePage = std::size_t(2) << 20;
        const std::size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p =
            ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(p, mapped, MADV_HUGEPAGE);
#endif
            m_data = static_cast<char*>(p);
            m_mapped = mapped;
            return;
        }
    }
    m_data = new char[size];
}

ArenaBytes::ArenaBytes(std::shared_ptr<const FileMapping> file, std::size_t offset)
    : m_data(const_cast<char*>(file->data()) + offset), m_file(std::move(file)) {}

ArenaBytes::~ArenaBytes() {
    if (m_file)
        return; // the mapping goes with its last owner
    if (m_mapped > 0)
        ::munmap(m_data, m_mapped);
    else
        delete[] m_data;
}

void CellStore::release(Ref ref) {
    if (ref == kEmpty)
        return;
    if (ref < kOverflow) {
        m_dead += 2 + countedLength(m_arena.get() + ref);
        return;
    }
    const Ref index = ref & ~kOverflow;
    // The slot keeps its bytes for the next cell that takes it.
    m_overflow[index].size = 0;
    m_freeOverflow.push_back(index);
}

char* CellStore::overflowBytes(std::size_t size) {
    // Cells come in chunks, not one allocation each; a long cell has its own.
    constexpr std::size_t kChunk = std::size_t(256) << 10;
    if (size > kChunk / 4) {
        m_chunks.emplace_back(new char[size]);
        return m_chunks.back().get();
    }
    if (size > m_chunkLeft) {
        m_chunks.emplace_back(new char[kChunk]);
        m_chunkNext = m_chunks.back().get();
        m_chunkLeft = kChunk;
    }
    char* bytes = m_chunkNext;
    m_chunkNext += size;
    m_chunkLeft -= size;
    return bytes;
}

void CellStore::assignOverflow(OverflowCell& cell, std::string_view value) {
    if (value.size() > UINT32_MAX)
        throw std::length_error("a cell of more than 4 GiB");
    const auto size = static_cast<std::uint32_t>(value.size());
    if (size > cell.capacity) {
        // The value may be a view of the old bytes: they stay until compaction.
        char* bytes = overflowBytes(size);
        std::memcpy(bytes, value.data(), size);
        cell = OverflowCell{bytes, size, size};
        return;
    }
    if (size > 0)
        std::memmove(cell.data, value.data(), size);
    cell.size = size;
}

CellStore::Ref CellStore::newOverflow(std::string_view value) {
    if (!m_freeOverflow.empty()) {
        const Ref index = m_freeOverflow.back();
        m_freeOverflow.pop_back();
        assignOverflow(m_overflow[index], value);
        return kOverflow | index;
    }
    m_overflow.emplace_back();
    assignOverflow(m_overflow.back(), value);
    return kOverflow | static_cast<Ref>(m_overflow.size() - 1);
}

std::string_view CellStore::sparseGet(int col, int index) const {
    Column& column = m_columns[static_cast<std::size_t>(col)];
    const char* base = m_arena.get();
    const auto mark = static_cast<std::size_t>(index / kSparseStep);
    int from = static_cast<int>(mark) * kSparseStep;
    std::size_t position;
    if (column.cursor >= from && column.cursor <= index) {
        // The cell read last is on the way, and no further back than the mark:
        // mostly the one before.
        from = column.cursor;
        position = column.cursorOffset;
    } else {
        // Building the references costs about a quarter of a column's reads
        // from the marks; past that they pay.
        if (++column.jumps > m_records / 4 + kSparseStep) {
            buildReferences(column, m_records);
            return view(column.refs[static_cast<std::size_t>(index)]);
        }
        position = column.marks[mark];
        // The walk from the mark waits on each read: ask for all its lines
        // (up to the next mark) at once.
        const std::size_t until =
            std::min(mark + 1 < column.marks.size() ? column.marks[mark + 1] + std::size_t(64)
                                                    : position + 512,
                     position + 1024);
        for (std::size_t line = position; line < until; line += 64)
            __builtin_prefetch(base + line);
    }
    for (; from < index; ++from)
        position += 2 + countedLength(base + position);
    // A run of reads walks the arena: fetch its next lines early.
    __builtin_prefetch(base + position + 512);
    column.cursor = index;
    column.cursorOffset = static_cast<std::uint32_t>(position);
    return {base + position + 2, countedLength(base + position)};
}

void CellStore::buildReferences(Column& column, int valid) const {
    if (!column.refs.empty() || m_records == 0)
        return;
    RefColumn refs(static_cast<std::size_t>(m_records), kEmpty);
    if (valid > 0) {
        const char* base = m_arena.get();
        std::size_t position = column.marks.front();
        for (int i = 0; i < valid; ++i) {
            refs[static_cast<std::size_t>(i)] = static_cast<Ref>(position);
            position += 2 + countedLength(base + position);
        }
    }
    column.refs.swap(refs);
    std::vector<std::uint32_t>().swap(column.marks);
    column.jumps = 0;
}

CellStore::Column CellStore::emptyColumn() const {
    Column column;
    column.refs.assign(static_cast<std::size_t>(m_records), kEmpty);
    return column;
}

void CellStore::buildAllReferences() {
    for (Column& column : m_columns)
        buildReferences(column, m_records);
}

std::size_t CellStore::sparseBytes(const Column& column) const {
    if (column.marks.empty())
        return 0;
    const char* base = m_arena.get();
    const int last = (m_records - 1) / kSparseStep;
    std::size_t position = column.marks[static_cast<std::size_t>(last)];
    for (int i = last * kSparseStep; i < m_records; ++i)
        position += 2 + countedLength(base + position);
    return position - column.marks.front();
}

void CellStore::set(int col, int index, std::string_view value) {
    Column& column = m_columns[static_cast<std::size_t>(col)];
    buildReferences(column, m_records);
    Ref& ref = column.refs[static_cast<std::size_t>(index)];
    if (value.empty()) {
        release(ref);
        ref = kEmpty;
        return;
    }
    if (ref != kEmpty && ref >= kOverflow) {
        // The cell's own slot; a value that views this slot is copied with care.
        assignOverflow(m_overflow[ref & ~kOverflow], value);
        return;
    }
    const Ref fresh = newOverflow(value);
    release(ref);
    ref = fresh;
}

void CellStore::resize(int columns, int records) {
    columns = std::max(0, columns);
    records = std::max(0, records);
    while (columnCount() > columns)
        eraseColumn(columnCount() - 1);
    if (records == 0) {
        for (Column& column : m_columns)
            column = Column();
    } else if (records != m_records) {
        buildAllReferences();
        for (Column& column : m_columns) {
            for (std::size_t i = static_cast<std::size_t>(records); i < column.refs.size(); ++i)
                release(column.refs[i]);
            column.refs.resize(static_cast<std::size_t>(records), kEmpty);
        }
    }
    m_records = records;
    while (columnCount() < columns)
        m_columns.push_back(emptyColumn());
    if (m_records == 0 || m_columns.empty()) {
        // Nothing refers to the arena or the overflow any more.
        m_arena.reset();
        m_arenaSize = 0;
        m_dead = 0;
        m_overflow.clear();
        m_freeOverflow.clear();
        m_chunks.clear();
        m_chunkNext = nullptr;
        m_chunkLeft = 0;
    }
}

// The new records start as empty cells. References come first because marks assume that cells lie
// in the arena in record order, with no gaps; an inserted record has no bytes there.
void CellStore::insertRecords(int index, int count) {
    buildAllReferences();
    for (Column& column : m_columns)
        column.refs.insert(column.refs.begin() + index, static_cast<std::size_t>(count), kEmpty);
    m_records += count;
}

void CellStore::eraseRecord(int index) {
    buildAllReferences();
    for (Column& column : m_columns) {
        release(column.refs[static_cast<std::size_t>(index)]);
        column.refs.erase(column.refs.begin() + index);
    }
    --m_records;
}

void CellStore::clearRecord(int index) {
    buildAllReferences();
    for (Column& column : m_columns) {
        release(column.refs[static_cast<std::size_t>(index)]);
        column.refs[static_cast<std::size_t>(index)] = kEmpty;
    }
}

void CellStore::swapRecords(int a, int b) {
    buildAllReferences();
    for (Column& column : m_columns)
        std::swap(column.refs[static_cast<std::size_t>(a)],
                  column.refs[static_cast<std::size_t>(b)]);
}

void CellStore::moveRecord(int from, int to) {
    buildAllReferences();
    for (Column& c : m_columns) {
        RefColumn& column = c.refs;
        if (from < to)
            std::rotate(column.begin() + from, column.begin() + from + 1, column.begin() + to + 1);
        else
            std::rotate(column.begin() + to, column.begin() + from, column.begin() + from + 1);
    }
}

// order[i] is the old index of the record that goes to place i, so {2, 0, 1} makes A B C into C A
// B. It must hold each record index once: a repeated one would leave two cells sharing one text,
// and the missing one's text would be lost.
void CellStore::permute(const std::vector<int>& order) {
    buildAllReferences();
    RefColumn moved(static_cast<std::size_t>(m_records));
    for (Column& column : m_columns) {
        for (std::size_t i = 0; i < moved.size(); ++i)
            moved[i] = column.refs[static_cast<std::size_t>(order[i])];
        // After the swap, moved holds this column's old references; the next column overwrites all
        // of them, so one buffer serves every column.
        column.refs.swap(moved);
    }
}

void CellStore::insertColumn(int index) {
    m_columns.insert(m_columns.begin() + index, emptyColumn());
}

void CellStore::eraseColumn(int index) {
    const Column& column = m_columns[static_cast<std::size_t>(index)];
    // A sparse column has no references to release one by one, so its whole run is counted as dead
    // at once. For a column with references the loop below does the counting.
    if (column.refs.empty())
        m_dead += sparseBytes(column);
    for (const Ref ref : column.refs)
        release(ref);
    m_columns.erase(m_columns.begin() + index);
}

void CellStore::moveColumn(int from, int to) {
    Column column = std::move(m_columns[static_cast<std::size_t>(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, std::move(column));
}

void CellStore::swap(CellStore& other) noexcept {
    m_columns.swap(other.m_columns);
    std::swap(m_records, other.m_records);
    m_arena.swap(other.m_arena);
    std::swap(m_arenaSize, other.m_arenaSize);
    std::swap(m_dead, other.m_dead);
    m_overflow.swap(other.m_overflow);
    m_freeOverflow.swap(other.m_freeOverflow);
    m_chunks.swap(other.m_chunks);
    std::swap(m_chunkNext, other.m_chunkNext);
    std::swap(m_chunkLeft, other.m_chunkLeft);
}

bool CellStore::needsCompaction() const {
    if (m_dead > 0 && m_dead >= m_arenaSize / 4)
        return true;
    return std::any_of(m_overflow.begin(), m_overflow.end(), [](const OverflowCell& cell) {
        return cell.size > 0 && cell.size <= kMaxCounted;
    });
}

bool CellStore::findOverlong(int& col, int& index) const {
    // Only cells written since the load can be long: they lie in the overflow.
    if (m_overflow.empty())
        return false;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const RefColumn& refs = m_columns[c].refs;
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (refs[i] != kEmpty && refs[i] >= kOverflow &&
                m_overflow[refs[i] & ~kOverflow].size > kMaxCounted) {
                col = static_cast<int>(c);
                index = static_cast<int>(i);
                return true;
            }
    }
    return false;
}

void CellStore::compact() {
    buildAllReferences();
    std::size_t total = 0;
    for (const Column& column : m_columns)
        for (const Ref ref : column.refs) {
            const std::size_t length = view(ref).size();
            if (length > 0 && length <= kMaxCounted)
                total += 2 + length;
        }
    if (total > kMaxArena)
        return; // cannot be one arena; the cells stay where they are

    ArenaBytes fresh(total);
    // Cells too long for the arena move to overflow bytes of their own.
    std::deque<OverflowCell> kept;
    std::vector<std::unique_ptr<char[]>> keptChunks;
    std::size_t position = 0;
    for (Column& column : m_columns) {
        for (Ref& ref : column.refs) {
            if (ref == kEmpty)
                continue;
            const std::string_view value = view(ref);
            if (value.empty()) {
                ref = kEmpty;
            } else if (value.size() > kMaxCounted) {
                keptChunks.emplace_back(new char[value.size()]);
                std::memcpy(keptChunks.back().get(), value.data(), value.size());
                const auto size = static_cast<std::uint32_t>(value.size());
                kept.push_back(OverflowCell{keptChunks.back().get(), size, size});
                ref = kOverflow | static_cast<Ref>(kept.size() - 1);
            } else {
                char* out = fresh.get() + position;
                out[0] = static_cast<char>(value.size() & 0xFF);
                out[1] = static_cast<char>(value.size() >> 8);
                std::memcpy(out + 2, value.data(), value.size());
                ref = static_cast<Ref>(position);
                position += 2 + value.size();
            }
        }
    }
    m_arena = std::move(fresh);
    m_arenaSize = total;
    m_dead = 0;
    m_overflow.swap(kept);
    m_chunks.swap(keptChunks);
    m_chunkNext = nullptr;
    m_chunkLeft = 0;
    m_freeOverflow.clear();
}

bool CellStore::loadCells(Stream& stream, int records, const std::vector<int>& target) {
    const int firstRecord = m_records;
    // Into an empty store the block's columns come sparse: a mark every
    // kSparseStep cells instead of a reference per cell. Whatever the empty
    // store still holds (the overflow of records erased one by one) goes
    // first; the records are made once the walk is over, so that nothing reads
    // a half-marked column.
    const bool sparse = firstRecord == 0;
    if (sparse)
        resize(columnCount(), 0);
    else
        insertRecords(firstRecord, records);

    // The buffer never outgrows what is left of the stream; pages not read into
    // are never touched.
    const std::size_t capacity =
        static_cast<std::size_t>(std::clamp<std::int64_t>(stream.remaining(), 0, kMaxArena));
    const std::int64_t start = stream.position();
    // A mapped file is the arena itself, all of it there from the start; it is
    // only read, never written (the mapping is read-only).
    const std::shared_ptr<const FileMapping> file = stream.mapping();
    ArenaBytes buffer =
        file ? ArenaBytes(file, static_cast<std::size_t>(start)) : ArenaBytes(capacity);
    const bool canSeek = stream.seek(start);
    std::size_t filled = file ? capacity : 0;
    std::size_t position = 0;
    std::size_t skipped = 0;

    // Makes n bytes from position on available; a stream that cannot give back
    // what was read too far is read exactly.
    auto ensure = [&](std::size_t n) {
        if (filled - position >= n)
            return true;
        const std::size_t missing = n - (filled - position);
        if (capacity - filled < missing)
            return false;
        const std::size_t wanted =
            canSeek ? std::max(missing, std::min(kLoadChunk, capacity - filled)) : missing;
        const std::int64_t got =
            stream.read(buffer.get() + filled, static_cast<std::int64_t>(wanted));
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        return filled - position >= n;
    };

    bool ok = true;
    const int blockColumns = static_cast<int>(target.size());
    const std::size_t markCount =
        static_cast<std::size_t>(records) / kSparseStep + (records % kSparseStep != 0 ? 1 : 0);
    // On a break: the block column being read, and how many of its cells were.
    int brokenColumn = blockColumns;
    int brokenAt = 0;
    for (int k = 0; k < blockColumns && ok; ++k) {
        const int col = target[static_cast<std::size_t>(k)];
        Column* column = col >= 0 ? &m_columns[static_cast<std::size_t>(col)] : nullptr;
        Ref* out = column && !sparse ? column->refs.data() + firstRecord : nullptr;
        std::uint32_t* marks = nullptr;
        if (column && sparse) {
            column->marks.resize(markCount);
            marks = column->marks.data();
        }
        for (int i = 0; i < records; ++i) {
            if (!ensure(2)) {
                ok = false;
            } else {
                const std::size_t length = 2 + countedLength(buffer.get() + position);
                ok = ensure(length);
                if (ok) {
                    // Each cell's place depends on the one before, so the walk
                    // waits on every read: fetch well ahead.
                    __builtin_prefetch(buffer.get() + position + 1024);
                    if (marks) {
                        if (i % kSparseStep == 0)
                            marks[i / kSparseStep] = static_cast<std::uint32_t>(position);
                    } else if (out) {
                        out[i] = static_cast<Ref>(position);
                    } else {
                        skipped += length;
                    }
                    position += length;
                }
            }
            if (!ok) {
                brokenColumn = k;
                brokenAt = i;
                break;
            }
        }
    }
    if (file)
        stream.seek(start + static_cast<std::int64_t>(position));
    else if (ok && filled > position)
        stream.seek(stream.position() - static_cast<std::int64_t>(filled - position));
    if (sparse) {
        m_arena = std::move(buffer);
        m_arenaSize = position;
        m_dead = skipped;
        m_records = records;
        // Columns no block column went to are empty. After a break the cells
        // read so far stay: the columns the walk finished, and the start of the
        // one it broke off in.
        std::vector<int> valid(m_columns.size(), -1);
        for (int k = 0; k <= brokenColumn && k < blockColumns; ++k)
            if (const int col = target[static_cast<std::size_t>(k)]; col >= 0)
                valid[static_cast<std::size_t>(col)] = k < brokenColumn ? records : brokenAt;
        for (std::size_t col = 0; col < m_columns.size(); ++col) {
            Column& column = m_columns[col];
            if (valid[col] < 0)
                column.marks.clear();
            if (valid[col] < records) {
                buildReferences(column, std::max(valid[col], 0));
            } else if (records > 0) {
                column.cursor = 0;
                column.cursorOffset = column.marks.front();
            }
        }
        return ok;
    }
    if (!mergeArena(std::move(buffer), position, firstRecord))
        return false;
    m_dead += skipped;
    return ok;
}

// Joins the arena of a later load with the cells already held. Live old cells are copied first,
// which drops their dead bytes, and the new block follows in one piece. Records from firstRecord
// on refer into fresh, the ones before into the old arena.
bool CellStore::mergeArena(ArenaBytes fresh, std::size_t used, int firstRecord) {
    std::size_t kept = 0;
    bool any = false;
    for (const Column& c : m_columns)
        for (int i = 0; i < firstRecord; ++i) {
            const Ref ref = c.refs[static_cast<std::size_t>(i)];
            if (ref < kOverflow) {
                any = true;
                kept += 2 + countedLength(m_arena.get() + ref);
            }
        }
    // With no old cell in the arena there is nothing to join: the new one is taken over as it is,
    // and the new offsets already fit.
    if (!any) {
        m_arena = std::move(fresh);
        m_arenaSize = used;
        m_dead = 0;
        return true;
    }
    if (kept + used > kMaxArena) {
        // The new cells cannot be reached from one arena: they are dropped.
        for (Column& c : m_columns)
            for (std::size_t i = static_cast<std::size_t>(firstRecord); i < c.refs.size(); ++i)
                if (c.refs[i] < kOverflow)
                    c.refs[i] = kEmpty;
        return false;
    }
    ArenaBytes merged(kept + used);
    std::size_t position = 0;
    for (Column& c : m_columns) {
        for (int i = 0; i < firstRecord; ++i) {
            Ref& ref = c.refs[static_cast<std::size_t>(i)];
            // This one test passes over overflow cells and empty ones alike, so kEmpty must not
            // lie below kOverflow.
            if (ref >= kOverflow)
                continue;
            const std::size_t length = 2 + countedLength(m_arena.get() + ref);
            std::memcpy(merged.get() + position, m_arena.get() + ref, length);
            ref = static_cast<Ref>(position);
            position += length;
        }
    }
    if (used > 0)
        std::memcpy(merged.get() + position, fresh.get(), used);
    // By now position equals kept, the place where the new block starts. With 1,000 bytes kept, a
    // new cell at 40 is found at 1,040.
    for (Column& c : m_columns)
        for (std::size_t i = static_cast<std::size_t>(firstRecord); i < c.refs.size(); ++i)
            if (c.refs[i] < kOverflow)
                c.refs[i] += static_cast<Ref>(position);
    m_arena = std::move(merged);
    m_arenaSize = kept + used;
    m_dead = 0;
    return true;
}

bool CellStore::writeColumn(Stream& stream, int col, const std::function<bool(int)>& keep) const {
    const Column& column = m_columns[static_cast<std::size_t>(col)];
    const char* runStart = nullptr;
    std::size_t runLength = 0;
    auto flush = [&] {
        if (runLength == 0)
            return true;
        const bool written = stream.write(runStart, static_cast<std::int64_t>(runLength)) ==
                             static_cast<std::int64_t>(runLength);
        runLength = 0;
        return written;
    };
    // Adds an arena cell to the run of cells that lie one after another.
    auto add = [&](const char* cell, std::size_t length) {
        if (runLength > 0 && runStart + runLength == cell) {
            runLength += length;
            return true;
        }
        if (!flush())
            return false;
        runStart = cell;
        runLength = length;
        return true;
    };
    if (column.refs.empty()) {
        // A sparse column is one run in the arena: written whole, its end found
        // from its last mark.
        const char* cell = m_records > 0 ? m_arena.get() + column.marks.front() : nullptr;
        if (!keep) {
            runStart = cell;
            runLength = sparseBytes(column);
            return flush();
        }
        for (int i = 0; i < m_records; ++i) {
            const std::size_t length = 2 + countedLength(cell);
            if ((!keep || keep(i)) && !add(cell, length))
                return false;
            cell += length;
        }
        return flush();
    }
    for (int i = 0; i < m_records; ++i) {
        if (keep && !keep(i))
            continue;
        const Ref ref = column.refs[static_cast<std::size_t>(i)];
        if (ref < kOverflow) {
            const char* cell = m_arena.get() + ref;
            if (!add(cell, 2 + countedLength(cell)))
                return false;
            continue;
        }
        if (!flush())
            return false;
        const std::string_view value = view(ref);
        if (value.size() > kMaxCounted)
            return false;
        const std::size_t count = value.size();
        const char header[2] = {static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
        if (stream.write(header, 2) != 2)
            return false;
        if (count > 0 && stream.write(value.data(), static_cast<std::int64_t>(count)) !=
                             static_cast<std::int64_t>(count))
            return false;
    }
    return flush();
}
