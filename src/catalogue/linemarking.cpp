/*
 * Turns mouse and key events into marks on the table passed in. Two fields carry state between
 * events: m_anchor, set by a pressed Shift or Ctrl and cleared on release, and
 * m_pendingPlainClick, which puts off a plain click's unmarking until the button is released.
 */
#include "catalogue/linemarking.h"

#include "catalogue/lineoperations.h"
#include "engine/databasegrid.h"

namespace {

bool isRecord(const TDatabaseGrid& table, int row) {
    return row >= 1 && row <= table.RecordCount();
}

} // namespace

void LineMarking::mousePress(TDatabaseGrid& table, int row, bool shift, bool control) {
    if (control) {
        if (isRecord(table, row)) {
            if (table.IsMarked(row))
                table.UnmarkRecord(row);
            else
                table.MarkRecord(row);
        }
        // Marks the anchor after the toggle, so a Ctrl click on the anchor row itself leaves it
        // marked.
        if (isRecord(table, m_anchor))
            table.MarkRecord(m_anchor);
    } else if (shift) {
        if (isRecord(table, row) && m_anchor != -1)
            MarkRange(table, m_anchor, row);
    } else {
        m_pendingPlainClick = true;
    }
}

void LineMarking::mouseRelease(TDatabaseGrid& table) {
    if (!m_pendingPlainClick)
        return;
    m_pendingPlainClick = false;
    SetAllMarks(table, false);
}

bool LineMarking::KeyDown(const TDatabaseGrid& table, MarkKey key, bool shift, bool control) {
    // An anchor already set stays, so a repeating key press does not move the start of the range.
    if ((key == MarkKey::Shift || key == MarkKey::Control) && m_anchor == -1)
        m_anchor = table.Row();
    return !shift && !control && key != MarkKey::Shift && key != MarkKey::Control;
}

bool LineMarking::keyUp(TDatabaseGrid& table, MarkKey key, bool shift, bool control) {
    const int from = m_anchor == -1 ? 1 : m_anchor;
    switch (key) {
    case MarkKey::Shift:
    case MarkKey::Control:
        m_anchor = -1;
        return false;
    case MarkKey::Up:
    case MarkKey::Down:
    case MarkKey::PageUp:
    case MarkKey::PageDown:
        if (shift) {
            MarkRange(table, from, table.Row());
            return false;
        }
        SetAllMarks(table, false);
        return !control;
    case MarkKey::Home:
    case MarkKey::End:
        if (shift) {
            MarkRange(table, from, table.Row());
            return false;
        }
        if (control) {
            SetAllMarks(table, false);
            return false;
        }
        return true;
    case MarkKey::Other:
        break;
    }
    return false;
}
