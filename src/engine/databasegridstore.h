#pragma once
// The cells of a table, kept compactly. A loaded block's cell bytes stay as they
// were in the file (each cell a 16-bit count and its bytes) in one arena, and a
// cell is a 32-bit reference: the offset of its count in the arena, or an index
// into the overflow area where cells written since the last load or compaction
// live. Records are rows of references, kept column by column. Loading makes no
// object per cell; compaction folds the overflow back into a fresh arena.
//
// A column loaded into an empty store starts sparse: its cells lie one after
// another in the arena, so it keeps only the offset of every 16th cell and the
// place of the cell read last. A cell is then at most 15 counted strings on
// from its mark, and the next cell of a run of reads is one on from the last;
// a search or an export that reads a few columns, or few records, never builds
// the other columns' references. A column gets its references when it is
// changed, when records move, or once reads out of order have cost about what
// building them costs.
//
// A cell read is a std::string_view into the arena or the overflow; it stays
// valid until that cell changes, its record or column goes, or the store is
// loaded, compacted or cleared. Other cells' edits leave it alone. A read moves
// a sparse column's cursor and may build its references (and allocate): reads
// are not safe from two threads at once.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FileMapping;
class Stream;

// The bytes of an arena. Large ones are mapped memory that the kernel may back
// with huge pages, so filling a big arena costs few page faults; pages never
// written are never made resident. An arena can also be a part of a mapped
// file, read-only, which it keeps mapped.
class ArenaBytes final {
public:
    ArenaBytes() = default;
    explicit ArenaBytes(std::size_t size);
    ArenaBytes(std::shared_ptr<const FileMapping> file, std::size_t offset);
    ~ArenaBytes();
    ArenaBytes(ArenaBytes&& other) noexcept { swap(other); }
    ArenaBytes& operator=(ArenaBytes&& other) noexcept {
        ArenaBytes(std::move(other)).swap(*this);
        return *this;
    }
    char* get() const { return m_data; }
    void reset() { ArenaBytes().swap(*this); }
    void swap(ArenaBytes& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_mapped, other.m_mapped);
        m_file.swap(other.m_file);
    }

private:
    char* m_data = nullptr;
    std::size_t m_mapped = 0; // 0: allocated with new[] (or part of m_file)
    std::shared_ptr<const FileMapping> m_file;
};

// Memory for the reference columns. Large blocks are mapped and made resident
// in one call: a 100,000-record column would otherwise take a page fault per
// 4 KiB page as its references are first written.
void* allocateColumnBytes(std::size_t bytes);
void freeColumnBytes(void* block, std::size_t bytes) noexcept;

template <class T> struct ColumnAllocator {
    using value_type = T;
    ColumnAllocator() = default;
    template <class U> ColumnAllocator(const ColumnAllocator<U>& /*other*/) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateColumnBytes(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { freeColumnBytes(block, n * sizeof(T)); }
    template <class U> bool operator==(const ColumnAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

class CellStore final {
public:
    CellStore() = default;
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    int records() const { return m_records; }

    // Column col (0-based) of record index (0-based); both must exist.
    std::string_view get(int col, int index) const {
        Column& column = m_columns[static_cast<std::size_t>(col)];
        if (!column.refs.empty()) [[likely]]
            return view(column.refs[static_cast<std::size_t>(index)]);
        if (index != column.cursor + 1)
            return sparseGet(col, index);
        // The next cell of a run of reads: one on from the last.
        const auto* last =
            reinterpret_cast<const unsigned char*>(m_arena.get()) + column.cursorOffset;
        const auto* p = last + 2 + (last[0] | (last[1] << 8));
        column.cursor = index;
        column.cursorOffset =
            static_cast<std::uint32_t>(p - reinterpret_cast<const unsigned char*>(m_arena.get()));
        return {reinterpret_cast<const char*>(p) + 2, static_cast<std::size_t>(p[0] | (p[1] << 8))};
    }
    // Whether column col has no references yet (reads walk its cells).
    bool isSparse(int col) const { return m_columns[static_cast<std::size_t>(col)].refs.empty(); }
    void set(int col, int index, std::string_view value);

    // Resizes; new cells are empty.
    void resize(int columns, int records);
    void insertRecords(int index, int count);
    void eraseRecord(int index);
    void clearRecord(int index);
    void swapRecords(int a, int b);
    void moveRecord(int from, int to);
    // Record i becomes the record that was at order[i].
    void permute(const std::vector<int>& order);
    void insertColumn(int index);
    void eraseColumn(int index);
    void moveColumn(int from, int to);
    void swap(CellStore& other) noexcept;

    // Whether compacting would free or fold anything worth the copy.
    bool needsCompaction() const;
    // Writes every cell into one fresh arena in column order (cells longer than
    // a counted string stay in the overflow).
    void compact();

    // Appends `records` records and reads `records` counted strings per block
    // column from the stream into them: block column k goes to store column
    // target[k], or is skipped when that is -1; store columns no block column
    // goes to stay empty.
    // Into a store without records the loaded columns come sparse. On false
    // (the stream ended or the block is larger than a store holds) the records
    // stay, with the cells read so far, and the stream stands somewhere inside
    // the block. A stream over a mapped file is not copied: the cells stay in
    // the mapping.
    bool loadCells(Stream& stream, int records, const std::vector<int>& target);

    // The first cell (column, record index from 0, in column order) longer than
    // a counted string holds; false when every cell fits.
    bool findOverlong(int& col, int& index) const;

    // Writes the counted string of a cell; false on a short write and for a cell
    // longer than a counted string holds (which is never cut short). Runs of cells that lie one
    // after another in the arena go out in one write.
    bool writeColumn(Stream& stream, int col, const std::function<bool(int)>& keep) const;

private:
    using Ref = std::uint32_t;
    using RefColumn = std::vector<Ref, ColumnAllocator<Ref>>;
    static constexpr Ref kEmpty = 0xFFFFFFFFu;
    static constexpr Ref kOverflow = 0x80000000u;
    static constexpr std::size_t kMaxArena = 0x7FFFFFF0u; // offsets below kOverflow
    static constexpr std::size_t kMaxCounted = 65535;
    static constexpr int kSparseStep = 16;

    struct Column {
        RefColumn refs; // one per record; none while the column is sparse
        // Sparse: the arena offset of every kSparseStep-th cell, and the cell read
        // last with its offset (the first cell before any read).
        std::vector<std::uint32_t> marks;
        int cursor = 0;
        std::uint32_t cursorOffset = 0;
        int jumps = 0; // reads that started again from a mark
    };

    std::string_view view(Ref ref) const {
        if (ref < kOverflow) {
            const auto* p = reinterpret_cast<const unsigned char*>(m_arena.get()) + ref;
            return {reinterpret_cast<const char*>(p) + 2,
                    static_cast<std::size_t>(p[0] | (p[1] << 8))};
        }
        if (ref == kEmpty)
            return {};
        const OverflowCell& cell = m_overflow[ref & ~kOverflow];
        return {cell.data, cell.size};
    }
    // Lets go of what a reference holds (the arena bytes count as dead).
    void release(Ref ref);
    Ref newOverflow(std::string_view value);
    // Takes the bytes of a freshly loaded arena; the records from firstRecord on
    // refer into it, the ones before into the current arena.
    bool mergeArena(ArenaBytes fresh, std::size_t used, int firstRecord);
    std::string_view sparseGet(int col, int index) const;
    // Gives a sparse column its references; the first `valid` cells are the
    // column's run in the arena, the rest are empty.
    void buildReferences(Column& column, int valid) const;
    void buildAllReferences();
    Column emptyColumn() const;
    // The arena bytes of a sparse column's cells.
    std::size_t sparseBytes(const Column& column) const;

    // Reading a sparse column moves its cursor and may build its references,
    // which changes no cell: so they may change under a const read.
    mutable std::vector<Column> m_columns;
    int m_records = 0;
    ArenaBytes m_arena;
    std::size_t m_arenaSize = 0; // bytes in use
    std::size_t m_dead = 0;      // arena bytes no cell refers to
    // A cell of the overflow: its bytes lie in one of the overflow chunks, which
    // never move while the cell lives, so views of other cells survive edits.
    // A cell rewritten with a longer value gets fresh bytes; the old ones, and
    // those of released cells, are given back when the store is compacted.
    struct OverflowCell {
        char* data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };
    // Room for size bytes in the overflow chunks.
    char* overflowBytes(std::size_t size);
    // Writes value into cell, in its own bytes when they are enough.
    void assignOverflow(OverflowCell& cell, std::string_view value);
    std::deque<OverflowCell> m_overflow;
    std::vector<Ref> m_freeOverflow;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_chunkNext = nullptr;
    std::size_t m_chunkLeft = 0;
};
