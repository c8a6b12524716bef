// Operations on many records at once: deleting in one pass over the table
// instead of one shift of all later records per deleted record, and marking
// with one change of the marks.

#include "engine/databasegrid.h"
#include "engine/velmora.h"

#include <algorithm>

void TDatabaseGrid::deleteRecords(std::vector<int> rows) {
    if (m_readOnly)
        return;
    const int records = RecordCount();
    std::erase_if(rows, [records](int row) { return row < 1 || row > records; });
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    ResetScope reset(*this);
    // The marks of the deleted records go with them.
    if (!m_markedIds.empty() && m_keyCol >= 0) {
        std::unordered_set<std::string> gone;
        for (const int row : rows)
            if (IsMarked(row))
                gone.insert(std::string(cell(m_keyCol, row)));
        if (!gone.empty()) {
            std::string marks;
            for (const std::string& key : splitFields(m_markedIds, '|'))
                if (gone.count(key) == 0) {
                    if (!marks.empty())
                        marks += '|';
                    marks += key;
                }
            storeMarkedIds(std::move(marks), true);
        }
    }

    const bool all = static_cast<int>(rows.size()) == records;
    // The kept records first, in their order, then the deleted ones, which the
    // resize lets go. When every record goes, the first one stays to be cleared.
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(records));
    std::vector<int> dropped;
    std::size_t next = 0;
    for (int index = 0; index < records; ++index) {
        const bool deleted = next < rows.size() && rows[next] == index + 1;
        if (deleted)
            ++next;
        if (deleted && !(all && index == 0))
            dropped.push_back(index);
        else
            order.push_back(index);
    }
    const int kept = static_cast<int>(order.size());
    order.insert(order.end(), dropped.begin(), dropped.end());
    m_cells.permute(order);
    m_cells.resize(m_cells.columnCount(), kept);
    invalidateKeyIndex();
    m_row = std::clamp(m_row, 1, RecordCount());
    if (all) {
        ClearRecord(1);
        applyInitialKey();
    }
    setHasChanged(true);
    if (OnLinesChanged)
        OnLinesChanged(*this);
}

void TDatabaseGrid::setMarkedRows(const std::vector<int>& rows) {
    std::string marks;
    MarkSet markSet;
    if (m_keyCol >= 0) {
        markSet.reserve(rows.size());
        for (const int row : rows) {
            if (row < 1 || row > RecordCount())
                continue;
            const std::string_view key = cell(m_keyCol, row);
            if (key.empty() || markSet.contains(marks, key))
                continue;
            if (!marks.empty())
                marks += '|';
            const std::size_t offset = marks.size();
            marks += key;
            markSet.insertNew(marks, offset, key.size());
        }
    }
    if (marks == m_markedIds)
        return;
    // The set built here is the new mark set; no need to split the list again.
    m_markSet = std::move(markSet);
    storeMarkedIds(std::move(marks), true, false);
}
