// Operations on many records at once: deleting in one pass over the table
// instead of one shift of all later records per deleted record, and marking
// with one change of the marks.

#include "engine/databasegrid.h"
#include "engine/velmora.h"

#include <algorithm>

void TDatabaseGrid::DeleteRecords(std::vector<int> rows) {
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
                gone.insert(Cell(m_keyCol, row));
        if (!gone.empty()) {
            std::string marks;
            for (const std::string& key : SplitFields(m_markedIds, '|'))
                if (gone.count(key) == 0) {
                    if (!marks.empty())
                        marks += '|';
                    marks += key;
                }
            StoreMarkedIds(std::move(marks), true);
        }
    }

    const bool all = static_cast<int>(rows.size()) == records;
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        const bool deleted = next < rows.size() && rows[next] == static_cast<int>(index) + 1;
        if (deleted && !(all && index == 0)) {
            ++next;
            continue;
        }
        if (deleted)
            ++next;
        if (kept != index)
            m_rows[kept] = std::move(m_rows[index]);
        ++kept;
    }
    m_rows.resize(kept);
    InvalidateKeyIndex();
    m_row = std::clamp(m_row, 1, RecordCount());
    if (all) {
        ClearRecord(1);
        ApplyInitialKey();
    }
    SetHasChanged(true);
    if (OnLinesChanged)
        OnLinesChanged(*this);
}

void TDatabaseGrid::SetMarkedRows(const std::vector<int>& rows) {
    std::string marks;
    std::unordered_set<std::string> markSet;
    if (m_keyCol >= 0) {
        markSet.reserve(rows.size());
        for (const int row : rows) {
            if (row < 1 || row > RecordCount())
                continue;
            const std::string& key = Cell(m_keyCol, row);
            if (key.empty() || !markSet.insert(key).second)
                continue;
            if (!marks.empty())
                marks += '|';
            marks += key;
        }
    }
    if (marks == m_markedIds)
        return;
    // The set built here is the new mark set; no need to split the list again.
    m_markSet = std::move(markSet);
    StoreMarkedIds(std::move(marks), true, false);
}
