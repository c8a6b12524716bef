/*
 * Resolves paths whose ASCII letter case may differ from the disk, and shortens, joins and checks
 * paths. LongFileName gives the folder part to LongDirectoryName, which runs walkFolderPaths with
 * resolveComponent choosing one real name per level, then resolves the last name itself.
 * Shortening for display is separate and works on text alone: MinimizeName calls cutFirstDirectory
 * until the text fits. File system errors come back as false or an empty result.
 */
#include "engine/paths.h"

#include "engine/asciitext.h"
#include "engine/textcodec.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ProgramDirectory;

namespace {

// The error_code overload makes a missing or unreachable path read as false instead of throwing.
bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Links are followed, so a dangling link counts as missing. Pipes and devices pass, since anything
// that exists and is no directory does.
bool isNonDirectory(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

// The name of the entry of folder that matches component: the component itself
// when it exists with that spelling, else the first name (in byte order) that
// equals it with ASCII letters folded. Empty when none matches.
std::string resolveComponent(const std::string& folder, const std::string& component,
                             bool wantDirectory) {
    // An empty folder means the current directory. The "." serves the lookup only and never
    // appears in the name returned.
    const fs::path base(folder.empty() ? std::string(".") : folder);
    const auto fits = [wantDirectory](const fs::path& path) {
        return wantDirectory ? isDirectory(path) : isNonDirectory(path);
    };
    if (fits(base / component)) {
        return component;
    }
    std::error_code error;
    fs::directory_iterator entries(base, error);
    if (error) {
        return {};
    }
    std::string best;
    while (entries != fs::directory_iterator()) {
        std::string name = entries->path().filename().string();
        // Entries come in no fixed order, so the smallest name is kept to make the result
        // repeatable: for "readme", "README" beats "ReadMe" because 'E' sorts before 'a'. The file
        // type is checked last, and only for a name that would win.
        if (sameTextAscii(name, component) && (best.empty() || name < best) &&
            fits(entries->path())) {
            best = std::move(name);
        }
        entries.increment(error);
        // A listing that breaks off may have missed a smaller name, so the best so far is dropped.
        if (error) {
            return {};
        }
    }
    return best;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// The first directory of dir (which ends with a separator) turned into "...",
// the way the classic path-minimising routine walks towards the file name.
void cutFirstDirectory(std::string& dir) {
    // A lone separator has no directory left to cut; clearing it lets the caller's loop come to an
    // end.
    if (dir.size() == 1 && isPathSeparator(dir[0])) {
        dir.clear();
        return;
    }
    std::string root;
    if (!dir.empty() && isPathSeparator(dir[0])) {
        root = dir.substr(0, 1);
        dir.erase(0, 1);
    }
    // Dots left by the previous round go first, so that this round removes a real directory:
    // "\...\b\" becomes "\...\", not "\...\b\" again.
    if (dir.size() >= 4 && dir.compare(0, 3, "...") == 0 && isPathSeparator(dir[3])) {
        dir.erase(0, 4);
    }
    const auto separator = std::find_if(dir.begin(), dir.end(), isPathSeparator);
    if (separator != dir.end()) {
        // The separator found is put back after the dots, so a path keeps its own kind of slash.
        const char kept = *separator;
        dir.erase(dir.begin(), separator + 1);
        dir = "..." + std::string(1, kept) + dir;
    } else {
        dir.clear();
    }
    dir = root + dir;
}

bool isPseudoFileSystem(const QByteArray& type) {
    static const std::set<QByteArray> pseudo = {
        "autofs",          "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",         "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",          "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
        "securityfs",      "selinuxfs",   "squashfs", "sysfs",    "tmpfs",   "tracefs",
        "fuse.gvfsd-fuse", "fuse.portal"};
    return pseudo.count(type) != 0;
}

} // namespace

void ClearReadOnly(const std::string& fileName) {
    std::error_code error;
    const fs::file_status status = fs::status(fileName, error);
    if (error || !fs::exists(status)) {
        return;
    }
    // Only the owner's write bit is added and the other bits stay. A failure here is not reported
    // to the caller.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        fs::permissions(fileName, fs::perms::owner_write, fs::perm_options::add, error);
    }
}

bool GetFileSize64(const std::string& fileName, std::int64_t& size, bool clearReadOnly) {
    size = 0;
    if (clearReadOnly) {
        ClearReadOnly(fileName);
    }
    // Non-blocking, so that a named pipe cannot hold the caller up; only regular
    // files have a size worth reporting.
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) {
        return false;
    }
    struct stat info {};
    // Asking the open handle ties the answer to the file that was opened. A directory also opens
    // for reading, so the regular file test is what turns it away.
    const bool known = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    ::close(handle);
    if (!known) {
        return false;
    }
    size = static_cast<std::int64_t>(info.st_size);
    return true;
}

std::string ShortFileName(const std::string& fileName) {
    std::error_code error;
    if (fileName.empty() || !fs::exists(fileName, error)) {
        return {};
    }
    return fileName;
}

std::string ShortDirectoryName(const std::string& directory) {
    std::error_code error;
    if (directory.empty() || !fs::exists(directory, error)) {
        return {};
    }
    return directory;
}

// Goes down one level at a time, keeping every spelling found so far: if names gives "Foo" and
// "foo" for a component, both are followed into the next level. The walk stops early once no
// candidate is left.
std::vector<std::string> walkFolderPaths(std::string_view path, const FolderNameCandidates& names,
                                         std::size_t maxPaths) {
    std::string_view rest(path);
    const bool absolute = !rest.empty() && rest.front() == '/';
    std::vector<std::string> results{absolute ? "/" : ""};
    bool any = absolute;
    while (!rest.empty() && !results.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Doubled and trailing slashes give empty components, which name no level.
        if (component.empty())
            continue;
        any = true;
        std::vector<std::string> next;
        for (const std::string& result : results) {
            // Dots are kept as written and not looked up by name, so the file system resolves
            // them, also behind a link. They add one path per result and cannot make the list
            // grow.
            if (component == "." || component == "..") {
                next.push_back(joinPath(result, component));
                continue;
            }
            for (const std::string& resolved : names(result, component)) {
                // The limit holds for each level, before the final directory check, so fewer than
                // maxPaths folders may come back.
                if (next.size() >= maxPaths)
                    break;
                next.push_back(joinPath(result, resolved));
            }
        }
        results = std::move(next);
    }
    // Only an empty path gets here without a component or a leading slash; "/" alone still yields
    // the root.
    if (!any)
        return {};
    std::vector<std::string> folders;
    for (std::string& result : results)
        if (isDirectory(result))
            folders.push_back(std::move(result));
    return folders;
}

std::string LongDirectoryName(const std::string& directory) {
    const std::vector<std::string> found = walkFolderPaths(
        directory,
        [](const std::string& folder, const std::string& name) {
            std::vector<std::string> resolved;
            if (std::string match = resolveComponent(folder, name, true); !match.empty())
                resolved.push_back(std::move(match));
            return resolved;
        },
        1);
    return found.empty() ? std::string() : found.front();
}

std::string LongFileName(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    std::string folder;
    if (slash != std::string::npos) {
        // The slash stays in the folder part so that "/readme" is looked up in "/" and not in the
        // current directory.
        folder = LongDirectoryName(fileName.substr(0, slash + 1));
        // An empty folder would make resolveComponent search the current directory, so a failed
        // lookup must end here.
        if (folder.empty()) {
            return {};
        }
    }
    const std::string resolved = resolveComponent(folder, name, false);
    if (resolved.empty()) {
        return {};
    }
    return joinPath(folder, resolved);
}

// Removes every trailing separator of both kinds, so "/" becomes empty, unlike in
// folderWithoutSlash.
std::string StripTrailingBackslashes(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && isPathSeparator(path[end - 1])) {
        --end;
    }
    return std::string(path.substr(0, end));
}

std::string TempDirectory() {
    std::string result = pathBytes(QDir::tempPath());
    if (result.empty() || result.back() != '/') {
        result.push_back('/');
    }
    return result;
}

std::vector<std::string> availableDrives() {
    std::vector<std::string> drives;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (!volume.isValid() || !volume.isReady() || isPseudoFileSystem(volume.fileSystemType())) {
            continue;
        }
        std::string root = pathBytes(volume.rootPath());
        // One root can be reported for several mounts; the first keeps its place in the list.
        if (std::find(drives.begin(), drives.end(), root) == drives.end()) {
            drives.push_back(std::move(root));
        }
    }
    return drives;
}

std::string ShortenPathForDisplay(std::string_view path, const TextWidth& textWidth, int width) {
    // Without its last separator the final folder counts as the name, which MinimizeName never
    // cuts.
    if (!path.empty() && isPathSeparator(path.back())) {
        const char kept = path.back();
        return MinimizeName(path.substr(0, path.size() - 1), textWidth, width) + kept;
    }
    return MinimizeName(path, textWidth, width);
}

std::string MinimizeName(std::string_view path, const TextWidth& textWidth, int width) {
    std::string result(path);
    const auto lastSeparator = std::find_if(result.rbegin(), result.rend(), isPathSeparator);
    // Index just past the last separator, or 0 when there is none: 5 for "C:\a\b.txt", giving
    // "C:\a\" and "b.txt".
    const std::size_t nameStart = static_cast<std::size_t>(result.rend() - lastSeparator);
    std::string dir = result.substr(0, nameStart);
    const std::string name = result.substr(nameStart);
    std::string drive;
    if (dir.size() >= 2 && isAsciiLetter(dir[0]) && dir[1] == ':') {
        drive = dir.substr(0, 2);
        dir.erase(0, 2);
    }
    // With too little width, "C:\a\b\c.txt" goes through "C:\...\b\c.txt", "C:\...\c.txt" and
    // "...\c.txt" to "c.txt". The bare name is the end, even when it is still too wide.
    while ((!dir.empty() || !drive.empty()) && textWidth(result) > width) {
        if (dir.size() == 5 && isPathSeparator(dir[0]) && dir.compare(1, 3, "...") == 0 &&
            isPathSeparator(dir[4])) {
            // "\...\" after the drive: the drive goes, the dots stay.
            drive.clear();
            dir = dir.substr(1);
        } else if (dir.empty()) {
            drive.clear();
        } else {
            cutFirstDirectory(dir);
        }
        result = drive + dir + name;
    }
    return result;
}

// The result is a view into the argument and lives no longer than its text. A lone "/" is kept, as
// it is the root.
std::string_view folderWithoutSlash(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    return folder;
}

std::string pathInFolder(std::string_view folder, std::string_view name) {
    std::string path(folderWithoutSlash(folder));
    // An empty folder gives the bare name, and the root gets no second slash: "/" and "a" make
    // "/a".
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}
