#include "catalogue/mainsettings.h"

#include "engine/saferegistry.h"
#include "engine/velmora.h"

#include <algorithm>

// Each key is built from the one above it. Objects in one source file are initialised in the order
// they are defined, so this order must stay. Static objects in other source files cannot count on
// these strings being constructed yet.
const std::string ProgramKey = "Software\\Quendra\\Shelvio";
const std::string SettingsKey = ProgramKey + "\\Settings";
const std::string BarsKey = SettingsKey + "\\Bars";

void RecentFileList::add(const std::string& file) {
    // Linux paths are case-sensitive: only the same path is a duplicate.
    std::erase(m_items, file);
    // With the old entry erased first, adding C to A, B, C gives C, A, B rather than a second C.
    m_items.insert(m_items.begin(), file);
    // An eleventh entry pushes out the last one, which is the least recently used.
    if (m_items.size() > static_cast<std::size_t>(MaxCount))
        m_items.resize(MaxCount);
}

// Replaces the list instead of merging into it, so a missing count leaves it empty.
void RecentFileList::load(TSafeRegistry& registry) {
    m_items.clear();
    const int count = ReadIntegerDefault(registry, "LastUsedFiles", 0);
    // Value names count from 1. A stored count above MaxCount stops at 10, and a negative one
    // reads nothing.
    for (int k = 1; k <= count && k <= MaxCount; ++k) {
        const std::string file =
            ReadStringDefault(registry, "LastUsedFile" + std::to_string(k), "");
        // A gap or a repeat is passed over without ending the loop: a count of 3 with "a", "" and
        // "a" gives the single entry "a".
        if (!file.empty() && std::find(m_items.begin(), m_items.end(), file) == m_items.end())
            m_items.push_back(file);
    }
}

void RecentFileList::save(TSafeRegistry& registry) const {
    registry.writeInteger("LastUsedFiles", static_cast<int>(m_items.size()));
    for (std::size_t k = 0; k < m_items.size(); ++k)
        registry.writeString("LastUsedFile" + std::to_string(k + 1), m_items[k]);
}

int LoadWindowPosition(TSafeRegistry& registry, const std::string& prefix,
                       WindowPosition& position) {
    int* fields[] = {&position.State, &position.Left, &position.Top, &position.Width,
                     &position.Height};
    const char* names[] = {"State", "LeftPos", "TopPos", "Width", "Height"};
    for (int i = 0; i < 5; ++i) {
        const auto value = registry.readInteger(prefix + names[i]);
        if (!value)
            return i;
        if (i > 0 || (*value >= 0 && *value <= 2))
            *fields[i] = *value;
    }
    return 5;
}

void SaveWindowPosition(TSafeRegistry& registry, const std::string& prefix,
                        const WindowPosition& position) {
    const int values[] = {position.State, position.Left, position.Top, position.Width,
                          position.Height};
    const char* names[] = {"State", "LeftPos", "TopPos", "Width", "Height"};
    for (int i = 0; i < 5; ++i)
        if (!registry.writeInteger(prefix + names[i], values[i]))
            return;
}

bool MainSettings::load() {
    TSafeRegistry registry;
    if (!registry.openKeyReadOnly(SettingsKey))
        return false;
    for (auto [name, value] : {std::pair{"MovingCursor", &MovingCursor},
                               {"PressingENTER", &PressingENTER},
                               {"MouseClick", &MouseClick},
                               {"MouseDoubleClick", &MouseDoubleClick},
                               {"PressingF3", &PressingF3},
                               {"PressingF4", &PressingF4},
                               {"PressingF5", &PressingF5},
                               {"ScreensZoom", &ScreensZoom}})
        *value = ReadIntegerDefault(registry, name, *value);
    for (auto [name, value] : {std::pair{"ScreensStretch", &ScreensStretch},
                               {"ScreensGrid", &ScreensGrid},
                               {"ScreensColours", &ScreensColours},
                               {"ScreensBlinking", &ScreensBlinking}})
        *value = ReadBoolDefault(registry, name, *value);
    TextInfoFontName = ReadStringDefault(registry, "TextInfoFontName", TextInfoFontName);
    TextInfoFontSize = ReadIntegerDefault(registry, "TextInfoFontSize", TextInfoFontSize);
    PicViewStretch = ReadBoolDefault(registry, "PicViewStretch", PicViewStretch);
    PicViewProportional = ReadBoolDefault(registry, "PicViewProportional", PicViewProportional);
    DatabaseFontName = ReadStringDefault(registry, "DatabaseFontName", DatabaseFontName);
    DatabaseFontSize = ReadIntegerDefault(registry, "DatabaseFontSize", DatabaseFontSize);
    MarkedLineColor = ReadIntegerDefault(registry, "MarkedLineColor", MarkedLineColor);
    MainWindowValuesRead = LoadWindowPosition(registry, "MainWindow", MainWindow);
    MainWindowPositionRead = MainWindowValuesRead > 0;
    RecentFiles.load(registry);
    registry.closeKey();

    TSafeRegistry bars;
    if (bars.openKeyReadOnly(BarsKey))
        BarsState = ReadStringDefault(bars, "State", BarsState);
    return true;
}

void MainSettings::save(const std::string& programPath) const {
    {
        TSafeRegistry registry;
        if (registry.openKey(ProgramKey, true))
            registry.writeString("Path", programPath);
    }
    {
        TSafeRegistry registry;
        if (registry.openKey(SettingsKey, true)) {
            for (auto [name, value] : {std::pair{"MovingCursor", MovingCursor},
                                       {"PressingENTER", PressingENTER},
                                       {"MouseClick", MouseClick},
                                       {"MouseDoubleClick", MouseDoubleClick},
                                       {"PressingF3", PressingF3},
                                       {"PressingF4", PressingF4},
                                       {"PressingF5", PressingF5},
                                       {"ScreensZoom", ScreensZoom}})
                registry.writeInteger(name, value);
            for (auto [name, value] : {std::pair{"ScreensStretch", ScreensStretch},
                                       {"ScreensGrid", ScreensGrid},
                                       {"ScreensColours", ScreensColours},
                                       {"ScreensBlinking", ScreensBlinking}})
                registry.writeBool(name, value);
            registry.writeString("TextInfoFontName", TextInfoFontName);
            registry.writeInteger("TextInfoFontSize", TextInfoFontSize);
            registry.writeBool("PicViewStretch", PicViewStretch);
            registry.writeBool("PicViewProportional", PicViewProportional);
            registry.writeString("DatabaseFontName", DatabaseFontName);
            registry.writeInteger("DatabaseFontSize", DatabaseFontSize);
            registry.writeInteger("MarkedLineColor", MarkedLineColor);
            SaveWindowPosition(registry, "MainWindow", MainWindow);
            RecentFiles.save(registry);
        }
    }
    TSafeRegistry bars;
    if (bars.openKey(BarsKey, true))
        bars.writeString("State", BarsState);
}
