// The set of marked keys: open addressing with linear probing over byte ranges
// of the marks list, so that marking 100,000 records allocates one array.

#include "engine/databasegrid.h"

#include <algorithm>
#include <bit>
#include <cstring>

std::uint32_t MarkSet::hashOf(std::string_view key) {
    // FNV-1a over the bytes, then mixed so that the low bits spread.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

std::uint64_t MarkSet::tailOf(std::string_view key) {
    // The length and the last eight bytes (numbers and names differ there most):
    // printing the few marked lines of a large table asks about every line.
    std::uint64_t tail = 0;
    const std::size_t size = key.size();
    if (size >= 8) {
        std::memcpy(&tail, key.data() + size - 8, 8);
    } else if constexpr (std::endian::native == std::endian::little) {
        if (size > 0)
            std::memcpy(&tail, key.data(), size);
    } else {
        for (std::size_t i = 0; i < size; ++i)
            tail |= std::uint64_t(static_cast<unsigned char>(key[i])) << (8 * i);
    }
    return tail;
}

void TDatabaseGrid::addMarkedRecords(std::vector<char>& shown) const {
    const int records = std::min(RecordCount(), static_cast<int>(shown.size()));
    if (m_markedIds.empty() || m_keyCol < 0)
        return;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kBars = kOnes * '|';
    for (int i = 0; i < records; ++i) {
        if (shown[static_cast<std::size_t>(i)] != 0)
            continue;
        const std::string_view key = m_cells.get(m_keyCol, i);
        const std::uint64_t tail = MarkSet::tailOf(key);
        // Only keys the filter lets through, and keys that hold "|", need the
        // whole question. A short key is all in its tail, where a "|" shows as
        // a zero byte once the bars are taken out (bytes past the key are zero
        // in the tail, and stay other than zero).
        bool ask = m_markSet.mayContain(MarkSet::filterBit(tail, key.size()));
        if (!ask) {
            const std::uint64_t bars = tail ^ kBars;
            ask = key.size() > 8 ? std::memchr(key.data(), '|', key.size()) != nullptr
                                 : ((bars - kOnes) & ~bars & (kOnes << 7)) != 0;
        }
        if (ask && IsMarked(i + 1))
            shown[static_cast<std::size_t>(i)] = 1;
    }
}

void MarkSet::clear() {
    m_slots.clear();
    m_count = 0;
    m_filter.clear();
}

void MarkSet::reserve(std::size_t count) {
    std::size_t size = 16;
    while (size / 4 * 3 < count)
        size *= 2;
    if (size <= m_slots.size())
        return;
    std::vector<Slot> old(size);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.length == kFree)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].length != kFree)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void MarkSet::grow() {
    reserve(std::max(m_count + 1, m_slots.size()));
}

bool MarkSet::contains(std::string_view list, std::string_view key) const {
    if (m_count == 0)
        return false;
    if (!mayContain(filterBit(tailOf(key), key.size())))
        return false;
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.length == kFree)
            return false;
        if (slot.hash == hash && slot.length == key.size() &&
            std::memcmp(list.data() + slot.offset, key.data(), key.size()) == 0)
            return true;
    }
}

bool MarkSet::insert(std::string_view list, std::size_t offset, std::size_t length) {
    if (contains(list, list.substr(offset, length)))
        return false;
    insertNew(list, offset, length);
    return true;
}

void MarkSet::insertNew(std::string_view list, std::size_t offset, std::size_t length) {
    if (m_slots.empty() || m_count + 1 > m_slots.size() / 4 * 3)
        grow();
    const std::uint32_t hash = hashOf(list.substr(offset, length));
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].length != kFree)
        i = (i + 1) & mask;
    m_slots[i] = Slot{offset, static_cast<std::uint32_t>(length), hash};
    ++m_count;
    if (m_filter.empty())
        m_filter.assign(kFilterWords, 0);
    const std::uint32_t bit = filterBit(tailOf(list.substr(offset, length)), length);
    m_filter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}
