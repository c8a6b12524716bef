#pragma once
// Where the cells of a loaded block lie. A block is column after column of
// counted strings (a 16-bit little-endian count, then that many bytes), so each
// cell's place depends on the cell before it, and one walk through the block
// waits on every read. Several walks at once keep the processor busy: all but
// the first start at guessed places, fall into step with the true cells within
// a few cells (a walk that once stands on a cell's count goes on through the
// true cells), and are checked by the walk before them arriving exactly where
// they stood. A guess that never falls into step only costs its walk; the cells
// are then walked one by one.

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a column's every markStep-th cell lies: places[m] is the offset of cell
// m * markStep - lags[m], a lag below 8 (and 0 for the first cell).
struct CellMarks {
    std::uint32_t* places = nullptr;
    std::uint8_t* lags = nullptr;
};

// The block at bytes holds `columns` columns of `records` counted strings. On
// true, starts (columns + 1 entries) holds the offset of each column's first
// cell and then of the block's end, and each column k whose marks[k].places is
// set gets its marks (markStep a multiple of 8). False when the block does not
// fit in size bytes (below 4 GiB); starts and marks are then left in no
// particular state. walks is how many walks run at once.
bool findCellPlaces(const unsigned char* bytes, std::size_t size, int columns, int records,
                    int markStep, const std::vector<CellMarks>& marks,
                    std::vector<std::size_t>& starts, int walks = 6);
