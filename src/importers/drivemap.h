#pragma once
// DOS drive letters of foreign catalogues mapped to folders. S.G.D., SpecBase
// and Warajevo name their games by DOS paths ("C:\GAMES\SPECTRUM"); here each
// drive letter stands for a folder (the folder the DOS drive's files were
// copied to). The map is guessed from the folder the catalogue lies in, can be
// changed by the user and is remembered in the settings.

#include <map>
#include <string>
#include <string_view>
#include <vector>

class TSafeRegistry;

// The settings key the map is kept under: one value per mapped letter ("C").
extern const std::string DriveMapKey; // "Software\Quendra\Shelvio\Settings\DriveMap"

class DriveMap final {
public:
    // Letters are compared in upper case; folders are kept without a trailing "/".
    void set(char letter, const std::string& folder);
    void remove(char letter);
    void clear() { m_folders.clear(); }
    // The folder of a letter; empty when it is not mapped.
    std::string folder(char letter) const;
    bool isMapped(char letter) const { return !folder(letter).empty(); }
    // Mapped letters (upper case) with their folders, in letter order.
    const std::map<char, std::string>& entries() const { return m_folders; }
    bool operator==(const DriveMap& other) const { return m_folders == other.m_folders; }

    // The folder relative DOS paths are taken from (the catalogue's folder).
    void setBaseFolder(const std::string& folder);
    const std::string& baseFolder() const { return m_base; }

    // A path of the catalogue as a path here, without a trailing "/": "\" becomes
    // "/"; "C:\GAMES" becomes the folder of C + "/GAMES"; a path without a drive
    // ("\GAMES") is taken on drive C; a relative path ("GAMES\JETPAC") lies in
    // the base folder. A path with an unmapped letter keeps its letter
    // ("D:/GAMES"), so it names no file here. A path holding no "\" and no drive
    // letter that starts with "/" is a path of this system and stays as it is.
    std::string toLocal(std::string_view dosPath) const;

    // "C=/path" (as shelvio-cli takes it): false when it is not of that form.
    bool setFromText(std::string_view text);

    // The map kept in the settings, and back (unmapped letters are removed).
    void load(TSafeRegistry& registry);
    bool save(TSafeRegistry& registry) const;
    void load();
    bool save() const;

    // The guess for a catalogue in sourceFolder that names the DOS directories
    // given: each letter named stands for the nearest ancestor of sourceFolder
    // (the folder itself first) under which the most of its directories exist,
    // each name resolved without regard to letter case. A letter whose
    // remembered folder holds one of its directories keeps it; a letter for
    // which nothing is found keeps its remembered folder or stays unmapped.
    // The base folder becomes sourceFolder.
    static DriveMap guess(const std::string& sourceFolder,
                          const std::vector<std::string>& dosDirectories,
                          const DriveMap& remembered = DriveMap());

private:
    std::map<char, std::string> m_folders;
    std::string m_base;
};

// The drive letter a DOS path starts with ("C:..." gives 'C'), else 0.
char dosDriveLetter(std::string_view dosPath);
// A network path: "\\SERVER\SHARE...".
bool isUncPath(std::string_view dosPath);
