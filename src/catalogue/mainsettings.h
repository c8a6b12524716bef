#pragma once
// The main window's settings, stored under "Software\Quendra\Shelvio": each
// value declared once with its name and default. They are read once at the
// first activation (the current values serving as defaults) and written once
// when the main window goes.

#include <string>
#include <vector>

class TSafeRegistry;

extern const std::string ProgramKey;  // "Software\Quendra\Shelvio"
extern const std::string SettingsKey; // ProgramKey + "\Settings"
extern const std::string BarsKey;     // SettingsKey + "\Bars"

// The last-used files: most recent first, at most 10, no duplicates.
class RecentFileList final {
public:
    static constexpr int MaxCount = 10;

    const std::vector<std::string>& items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }
    // Puts the file at the top; an entry for the same file moves there.
    void add(const std::string& file);
    void clear() { m_items.clear(); }

    void load(TSafeRegistry& registry);
    void save(TSafeRegistry& registry) const;

private:
    std::vector<std::string> m_items;
};

// Window state (0 normal, 1 minimised, 2 maximised) and bounds in pixels.
struct WindowPosition {
    int State = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Reads prefix + "State", "LeftPos", "TopPos", "Width", "Height" in this order
// into position; the first missing or unreadable value ends the reading, so the
// values before it are taken and the rest keep theirs. A State other than
// 0, 1 or 2 is ignored. Returns how many values were read.
int LoadWindowPosition(TSafeRegistry& registry, const std::string& prefix,
                       WindowPosition& position);
// Writes the five values; stops silently at the first failed write.
void SaveWindowPosition(TSafeRegistry& registry, const std::string& prefix,
                        const WindowPosition& position);

struct MainSettings {
    // What a cursor move, Enter, a click, a double click, F3, F4 and F5 do.
    int MovingCursor = 0;
    int PressingENTER = 1;
    int MouseClick = 0;
    int MouseDoubleClick = 1;
    int PressingF3 = 0;
    int PressingF4 = 0;
    int PressingF5 = 0;
    // The extra screen view.
    int ScreensZoom = 100;
    bool ScreensStretch = true;
    bool ScreensGrid = false;
    bool ScreensColours = true;
    bool ScreensBlinking = false;
    // The extra info text and the inlay card picture.
    std::string TextInfoFontName = "Arial";
    int TextInfoFontSize = 10;
    bool PicViewStretch = true;
    bool PicViewProportional = true;
    // Both tables.
    std::string DatabaseFontName = "Arial";
    int DatabaseFontSize = 9;
    int MarkedLineColor = 65535;

    WindowPosition MainWindow;
    bool MainWindowPositionRead = false; // at least one position value was read
    // How many of State, LeftPos, TopPos, Width, Height were read, in this
    // order: reading stops at the first missing one, and only those before it apply.
    int MainWindowValuesRead = 0;
    RecentFileList RecentFiles;
    std::string BarsState; // toolbar and tool window layout, as the window saved it

    // Reads every value that exists; missing or unreadable ones keep their value.
    // False when the settings key does not exist (nothing is read).
    bool load();
    // Writes "Path" and every value; a key that cannot be opened is skipped.
    void save(const std::string& programPath) const;
};
