#pragma once
// Marking lines with the mouse and the keyboard, as a table of the main window
// does it: Ctrl toggles single lines, Shift marks a range from the mark anchor,
// a plain click or cursor move unmarks everything. The window forwards its
// mouse and key events here; the marks themselves live in the table.

class TDatabaseGrid;

enum class MarkKey { Shift, Control, Up, Down, PageUp, PageDown, Home, End, Other };

class LineMarking final {
public:
    // The anchor row of range marking; -1 when none.
    int anchor() const { return m_anchor; }

    // A press of the left button on row (a record 1..RecordCount, else any
    // other number) with the modifiers held.
    void mousePress(TDatabaseGrid& table, int row, bool shift, bool control);
    // The release of that button: a plain click unmarks every line.
    void mouseRelease(TDatabaseGrid& table);

    // A key pressed in the table (its editor closed). Shift or Ctrl set the
    // anchor to the current row. Returns whether the line keys (Enter, F3 to
    // F5) may run their actions: only with neither Shift nor Ctrl held.
    bool KeyDown(const TDatabaseGrid& table, MarkKey key, bool shift, bool control);
    // A key released after the table moved its current row. Returns true when
    // the action chosen for "moving cursor" should run.
    bool keyUp(TDatabaseGrid& table, MarkKey key, bool shift, bool control);
    // The table lost the keyboard, so the release of a held Shift or Ctrl will
    // not come (a capital letter typed into a cell's editor, Ctrl+F): the
    // anchor goes, and the next Shift or Ctrl sets it afresh.
    void keyboardLeft() { m_anchor = -1; }

private:
    int m_anchor = -1;
    bool m_pendingPlainClick = false;
};
