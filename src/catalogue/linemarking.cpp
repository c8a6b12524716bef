#include "catalogue/linemarking.h"

#include "catalogue/lineoperations.h"
#include "engine/databasegrid.h"

namespace {

bool IsRecord(const TDatabaseGrid& table, int row) {
    return row >= 1 && row <= table.RecordCount();
}

} // namespace

void TLineMarking::MousePress(TDatabaseGrid& table, int row, bool shift, bool control) {
    if (control) {
        if (IsRecord(table, row)) {
            if (table.IsMarked(row))
                table.UnmarkRecord(row);
            else
                table.MarkRecord(row);
        }
        if (IsRecord(table, m_anchor))
            table.MarkRecord(m_anchor);
    } else if (shift) {
        if (IsRecord(table, row) && m_anchor != -1)
            MarkRange(table, m_anchor, row);
    } else {
        m_pendingPlainClick = true;
    }
}

void TLineMarking::MouseRelease(TDatabaseGrid& table) {
    if (!m_pendingPlainClick)
        return;
    m_pendingPlainClick = false;
    SetAllMarks(table, false);
}

bool TLineMarking::KeyDown(const TDatabaseGrid& table, TMarkKey key, bool shift, bool control) {
    if ((key == TMarkKey::Shift || key == TMarkKey::Control) && m_anchor == -1)
        m_anchor = table.Row();
    return !shift && !control && key != TMarkKey::Shift && key != TMarkKey::Control;
}

bool TLineMarking::KeyUp(TDatabaseGrid& table, TMarkKey key, bool shift, bool control) {
    const int from = m_anchor == -1 ? 1 : m_anchor;
    switch (key) {
    case TMarkKey::Shift:
    case TMarkKey::Control:
        m_anchor = -1;
        return false;
    case TMarkKey::Up:
    case TMarkKey::Down:
    case TMarkKey::PageUp:
    case TMarkKey::PageDown:
        if (shift) {
            MarkRange(table, from, table.Row());
            return false;
        }
        SetAllMarks(table, false);
        return !control;
    case TMarkKey::Home:
    case TMarkKey::End:
        if (shift) {
            MarkRange(table, from, table.Row());
            return false;
        }
        if (control) {
            SetAllMarks(table, false);
            return false;
        }
        return true;
    case TMarkKey::Other:
        break;
    }
    return false;
}
