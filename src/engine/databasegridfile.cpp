// The table block: the file image of one table. Numbers are little-endian; a
// counted string is a 16-bit byte count followed by the bytes. The block is a
// 128-byte signature area, the counted strings version, name, description,
// record count, columns, column types, primary key and lookup columns, then the
// cells column by column.

#include "engine/databasegrid.h"
#include "engine/stream.h"
#include "engine/velmora.h"

#include <array>
#include <cstring>
#include <unordered_set>

namespace {

constexpr std::string_view kSignature = "Database file (C) 2003 by Quillmatic";
constexpr std::size_t kSignatureArea = 128;
constexpr std::size_t kMaxCounted = 65535;

bool writeCounted(Stream& stream, std::string_view text) {
    const std::size_t count = std::min(text.size(), kMaxCounted);
    const unsigned char header[2] = {static_cast<unsigned char>(count & 0xFF),
                                     static_cast<unsigned char>(count >> 8)};
    if (stream.write(header, 2) != 2)
        return false;
    return count == 0 || stream.write(text.data(), static_cast<std::int64_t>(count)) ==
                             static_cast<std::int64_t>(count);
}

// Reads one counted string; false when the count or its bytes are not all there.
// (Only the header strings: cells are read by the cell store in one pass.)
bool readCounted(Stream& stream, std::string& text) {
    unsigned char header[2];
    if (stream.remaining() < 2 || stream.read(header, 2) != 2)
        return false;
    const std::int64_t count = header[0] | (header[1] << 8);
    if (stream.remaining() < count)
        return false;
    text.resize(static_cast<std::size_t>(count));
    return count == 0 || stream.read(text.data(), count) == count;
}

} // namespace

bool TDatabaseGrid::SaveToStream(Stream& stream, bool force) {
    if (m_readOnly && !force)
        return true;

    std::array<char, kSignatureArea> area{};
    std::memcpy(area.data(), kSignature.data(), kSignature.size());

    const int records = RecordCount();
    int kept = records;
    if (OnSaveRecord) {
        kept = 0;
        for (int row = 1; row <= records; ++row) {
            bool canSave = true;
            OnSaveRecord(*this, row, canSave);
            kept += canSave ? 1 : 0;
        }
    }

    const std::string countText = std::to_string(kept);
    if (stream.write(area.data(), kSignatureArea) != static_cast<std::int64_t>(kSignatureArea))
        return false;
    for (const std::string_view text :
         {std::string_view("v1.00"), std::string_view(m_databaseName),
          std::string_view(m_databaseDescription), std::string_view(countText),
          std::string_view(m_databaseColumns), std::string_view(m_columnTypes),
          std::string_view(m_primaryKeyColumn), std::string_view(m_lookupColumns)}) {
        if (!writeCounted(stream, text))
            return false;
    }

    std::function<bool(int)> keep;
    if (OnSaveRecord) {
        keep = [this](int index) {
            bool canSave = true;
            OnSaveRecord(*this, index + 1, canSave);
            return canSave;
        };
    }
    // Compacted first, the cells of each column lie one after another as the
    // file holds them and go out in one write; the saved table keeps that arena.
    // With records left out the table is compacted after the save instead.
    if (!keep)
        compactCells();
    bool ok = true;
    for (int col = 0; col < m_colCount && ok; ++col) {
        ok = m_cells.writeColumn(stream, col, keep);
    }
    if (ok) {
        setHasChanged(false);
        setModified(false);
        // The saved table starts again from one compact arena.
        if (keep)
            compactCells();
    }
    return ok;
}

bool TDatabaseGrid::LoadFromStream(Stream& stream, bool adoptStructure, bool replaceRecords) {
    if (stream.remaining() < static_cast<std::int64_t>(kSignatureArea))
        return false;
    std::array<char, kSignatureArea> area{};
    if (stream.read(area.data(), kSignatureArea) != static_cast<std::int64_t>(kSignatureArea))
        return false;
    const std::size_t textLength = strnlen(area.data(), kSignatureArea);
    if (!sameTextAscii(std::string_view(area.data(), textLength), kSignature))
        return false;

    std::string version, name, description, countText, columns, types, key, lookups;
    for (std::string* text :
         {&version, &name, &description, &countText, &columns, &types, &key, &lookups}) {
        if (!readCounted(stream, *text))
            return false;
    }

    m_loadError.clear();
    const std::vector<std::string> blockNames = splitFields(columns, '|');
    const int blockColumns = static_cast<int>(blockNames.size());
    // Two columns whose names differ only in case would be merged, and an empty
    // name cannot be addressed: either loses cells at the next save.
    {
        std::unordered_set<std::string> seen;
        for (const std::string& blockName : blockNames) {
            if (blockName.empty()) {
                m_loadError = "the column list \"" + columns + "\" has an empty column name";
                return false;
            }
            if (!seen.insert(upperCaseAscii(blockName)).second) {
                m_loadError = "the column name \"" + blockName +
                              "\" appears twice (letter case is not told apart)";
                return false;
            }
        }
    }
    const int records = StrToIntDefTrim(countText, 0);
    if (records >= 1 && blockColumns == 0) {
        m_loadError = "the block holds " + std::to_string(records) + " records but no columns";
        return false;
    }

    ResetScope reset(*this);
    if (adoptStructure) {
        m_databaseName = name;
        m_databaseDescription = description;
        setDatabaseColumns(columns);
        setColumnTypes(types);
        setPrimaryKeyColumn(key);
        setLookupColumns(lookups);
    }

    if (records < 1)
        return false;
    // Every cell takes at least its two count bytes, and a record at least one
    // cell: a count the rest of the stream cannot hold is a damaged or hostile
    // block, refused before any record is made. So nothing allocated here
    // outgrows the file.
    if (static_cast<std::int64_t>(records) * std::max(blockColumns, 1) * 2 > stream.remaining()) {
        m_loadError = "the record count " + std::to_string(records) + " is more than the " +
                      std::to_string(stream.remaining()) + " bytes left can hold";
        return false;
    }
    std::vector<int> target(static_cast<std::size_t>(blockColumns));
    for (int k = 0; k < blockColumns; ++k)
        target[static_cast<std::size_t>(k)] = ColumnIndex(blockNames[static_cast<std::size_t>(k)]);

    if (replaceRecords || IsTableEmpty())
        m_cells.resize(m_colCount, 0);
    invalidateKeyIndex();

    const bool ok = m_cells.loadCells(stream, records, target);
    m_row = std::clamp(m_row, 1, RecordCount());
    return ok;
}
