/*
 * Turns the DOS paths of a catalogue into local paths through a table of drive letters and a base
 * folder, and works out that table from the directories the catalogue names. Letters are put in
 * upper case on the way into the table and on each lookup, and setting an empty folder removes the
 * entry, so an empty result of folder() stands for an unmapped letter. guess() builds a map by
 * testing directories on disk against a remembered map, and toLocal() then reads the letters and
 * the base folder. load() and save() carry only the letters; the base folder has to be set again
 * by the caller.
 */
#include "importers/drivemap.h"

#include "engine/asciitext.h"
#include "engine/paths.h"
#include "engine/saferegistry.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

// Spelled out: another file's constants may not be set up yet when this one is.
const std::string DriveMapKey = "Software\\Quendra\\Shelvio\\Settings\\DriveMap";

namespace {

bool isDriveLetter(char c) {
    return isAsciiLetter(c);
}

// The DOS path's part after its drive ("C:\GAMES\" gives "GAMES"), with "/"
// between the names and none at either end.
std::string dosRelativePart(std::string_view dosPath) {
    if (dosDriveLetter(dosPath) != 0)
        dosPath.remove_prefix(2);
    std::string out;
    for (char c : dosPath)
        out += c == '\\' ? '/' : c;
    std::size_t begin = 0;
    while (begin < out.size() && out[begin] == '/')
        ++begin;
    std::size_t end = out.size();
    while (end > begin && out[end - 1] == '/')
        --end;
    return out.substr(begin, end - begin);
}

std::string joinFolder(const std::string& folder, const std::string& rest) {
    if (rest.empty())
        return folder;
    // The root already ends in "/": without this case "/" and "GAMES" would join to "//GAMES".
    if (folder.empty() || folder.back() == '/')
        return folder + rest;
    return folder + "/" + rest;
}

// The folder's ancestors, the folder itself first, the root last.
std::vector<std::string> ancestorFolders(std::string folder) {
    // "/home/u/sgd" gives "/home/u/sgd", "/home/u", "/home" and "/". A relative "a/b" gives "a/b"
    // and "a", and ends there because no slash is left.
    std::vector<std::string> out;
    folder = std::string(folderWithoutSlash(folder));
    while (!folder.empty()) {
        out.push_back(folder);
        if (folder == "/")
            break;
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            break;
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
    return out;
}

// How many of the relative directories exist under folder (names resolved
// without regard to letter case).
int directoriesUnder(const std::string& folder, const std::vector<std::string>& relatives) {
    // An empty relative, from a bare "C:\", joins to the folder itself and so counts as soon as
    // that folder is found.
    int found = 0;
    for (const std::string& relative : relatives)
        if (!LongDirectoryName(joinFolder(folder, relative)).empty())
            ++found;
    return found;
}

} // namespace

char dosDriveLetter(std::string_view dosPath) {
    // What follows the colon is not looked at, so "C:GAMES" has a drive letter as well.
    if (dosPath.size() >= 2 && dosPath[1] == ':' && isDriveLetter(dosPath[0]))
        return upCaseChar(dosPath[0]);
    return 0;
}

void DriveMap::set(char letter, const std::string& folder) {
    if (!isDriveLetter(letter))
        return;
    if (folder.empty()) {
        remove(letter);
        return;
    }
    m_folders[upCaseChar(letter)] = std::string(folderWithoutSlash(folder));
}

void DriveMap::remove(char letter) {
    m_folders.erase(upCaseChar(letter));
}

std::string DriveMap::folder(char letter) const {
    const auto it = m_folders.find(upCaseChar(letter));
    return it == m_folders.end() ? std::string() : it->second;
}

void DriveMap::setBaseFolder(const std::string& folder) {
    m_base = std::string(folderWithoutSlash(folder));
}

bool isUncPath(std::string_view dosPath) {
    // The third character must be there and differ from "\": "\\" alone and "\\\GAMES" are not
    // network paths.
    return dosPath.size() > 2 && dosPath[0] == '\\' && dosPath[1] == '\\' && dosPath[2] != '\\';
}

std::string DriveMap::toLocal(std::string_view dosPath) const {
    // A network path lies on no drive: it is not put onto C:.
    if (isUncPath(dosPath))
        return std::string(dosPath);
    const char letter = dosDriveLetter(dosPath);
    // One "\" anywhere is enough to make a path a DOS path: "/GAMES\JETPAC" is not returned as a
    // local path below but is taken as rooted on drive C.
    const bool dos = letter != 0 || dosPath.find('\\') != std::string_view::npos;
    if (!dos && !dosPath.empty() && dosPath.front() == '/')
        return std::string(folderWithoutSlash(std::string(dosPath)));
    const std::string rest = dosRelativePart(dosPath);
    if (letter != 0) {
        const std::string mapped = folder(letter);
        if (mapped.empty())
            return std::string(folderWithoutSlash(std::string(1, letter) + ":/" + rest));
        return joinFolder(mapped, rest);
    }
    const bool rooted = !dosPath.empty() && (dosPath.front() == '\\' || dosPath.front() == '/');
    if (rooted) {
        const std::string mapped = folder('C');
        if (mapped.empty())
            return std::string(folderWithoutSlash("C:/" + rest));
        return joinFolder(mapped, rest);
    }
    if (m_base.empty())
        return rest;
    return joinFolder(m_base, rest);
}

bool DriveMap::setFromText(std::string_view text) {
    // At least one character must follow the "=": "C=" is refused and does not unmap C.
    if (text.size() < 3 || !isDriveLetter(text[0]) || text[1] != '=')
        return false;
    std::string folder(text.substr(2));
    if (folder.empty())
        return false;
    set(text[0], folder);
    return true;
}

void DriveMap::load(TSafeRegistry& registry) {
    // Cleared before the key is opened, so a missing key leaves no letters from before.
    m_folders.clear();
    if (!registry.openKeyReadOnly(DriveMapKey))
        return;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::optional<std::string> folder = registry.readString(std::string(1, letter));
        if (folder && !folder->empty())
            set(letter, *folder);
    }
    registry.closeKey();
}

bool DriveMap::save(TSafeRegistry& registry) const {
    if (!registry.openKey(DriveMapKey, true))
        return false;
    // Below, each registry call stands before "&& ok", so after one failure the remaining letters
    // are still written or deleted.
    bool ok = true;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name(1, letter);
        const std::string mapped = folder(letter);
        if (!mapped.empty())
            ok = registry.writeString(name, mapped) && ok;
        else if (registry.valueExists(name))
            ok = registry.deleteValue(name) && ok;
    }
    registry.closeKey();
    return ok;
}

void DriveMap::load() {
    TSafeRegistry registry;
    load(registry);
}

bool DriveMap::save() const {
    TSafeRegistry registry;
    return save(registry);
}

DriveMap DriveMap::guess(const std::string& sourceFolder,
                         const std::vector<std::string>& dosDirectories,
                         const DriveMap& remembered) {
    DriveMap map;
    std::error_code error;
    std::string absolute = fs::absolute(fs::path(sourceFolder), error).lexically_normal().string();
    if (error || sourceFolder.empty())
        absolute = sourceFolder;
    map.setBaseFolder(absolute);
    // The directories each letter names, relative to its root; rooted paths
    // without a letter count for drive C.
    std::map<char, std::vector<std::string>> named;
    for (const std::string& directory : dosDirectories) {
        char letter = dosDriveLetter(directory);
        if (letter == 0 && !directory.empty() && directory.front() == '\\')
            letter = 'C';
        if (letter == 0)
            continue;
        const std::string relative = dosRelativePart(directory);
        std::vector<std::string>& list = named[letter];
        // Names that differ only in letter case are kept once: "C:\GAMES" and "c:\games\" must not
        // count twice when the folders are compared.
        bool known = false;
        for (const std::string& r : list)
            known = known || sameTextAscii(r, relative);
        if (!known)
            list.push_back(relative);
    }
    // Letters remembered but not named stay as they were.
    for (const auto& [letter, folder] : remembered.entries())
        if (named.count(letter) == 0)
            map.set(letter, folder);
    const std::vector<std::string> ancestors = ancestorFolders(
        LongDirectoryName(sourceFolder).empty() ? sourceFolder : LongDirectoryName(sourceFolder));
    for (const auto& [letter, relatives] : named) {
        const std::string rememberedFolder = remembered.folder(letter);
        // One directory found is enough for the remembered folder to win, even if an ancestor
        // holds more of them.
        if (!rememberedFolder.empty() && directoriesUnder(rememberedFolder, relatives) > 0) {
            map.set(letter, rememberedFolder);
            continue;
        }
        std::string best;
        int bestCount = 0;
        for (const std::string& ancestor : ancestors) {
            const int count = directoriesUnder(ancestor, relatives);
            // Only a higher count replaces the best, so the nearest ancestor wins a tie, and one
            // with no hit is never taken. For "/mnt/c/GAMES/SGD" with "C:\GAMES" and
            // "C:\GAMES\SGD", the counts are normally 0, 0 and then 2 at "/mnt/c", which becomes
            // C.
            if (count > bestCount) {
                best = ancestor;
                bestCount = count;
            }
        }
        if (!best.empty())
            map.set(letter, best);
        else if (!rememberedFolder.empty())
            map.set(letter, rememberedFolder);
    }
    return map;
}
