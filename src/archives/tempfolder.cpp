/*
 * Keeps a private folder for temporary data, with a sub-folder "unzip" inside it. Nothing is made
 * on disk until Create() or unzipDirectory() is called; the fixed name is tried first and a random
 * one when that fails, and m_directory, empty until then, records the choice. emptyFolder() clears
 * what was put there, and m_fallback tells it whether the whole folder has to go.
 */
#include "archives/tempfolder.h"

#include "engine/velmora.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kUnzip[] = "unzip";
// Folders nested deeper than this are left alone (each level holds a descriptor).
constexpr int kMaxDepth = 64;

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

int openFolderNoFollow(int at, const char* name) {
    return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the entries of the open folder at fd; never follows a link: every entry
// is looked at with lstat semantics and sub-folders are opened with O_NOFOLLOW.
bool removeContents(int fd, int depth) {
    // closedir() also closes the descriptor behind the listing, so it gets a duplicate and fd
    // stays usable for the removals. The names are collected first so that deleting does not
    // disturb a running readdir().
    const int listing = dup(fd);
    if (listing < 0) {
        return false;
    }
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);

    bool ok = true;
    for (const std::string& name : names) {
        struct stat info {};
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished in the meantime is as good as removed; other errors are
            // remembered while the loop goes on with the rest.
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int sub = depth < kMaxDepth ? openFolderNoFollow(fd, name.c_str()) : -1;
            if (sub < 0) {
                ok = false;
                continue;
            }
            // A folder without write permission cannot lose its entries; it is ours.
            if ((info.st_mode & S_IRWXU) != S_IRWXU) {
                fchmod(sub, S_IRWXU);
            }
            // The call stands before ok so that an earlier failure cannot short-circuit it away.
            // The folder has to be empty before AT_REMOVEDIR works.
            ok = removeContents(sub, depth + 1) && ok;
            close(sub);
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
                ok = false;
            }
        } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    return ok;
}

} // namespace

TempFolder::TempFolder()
    : m_base(TempDirectory() + "shelvio-" + std::to_string(static_cast<unsigned long>(geteuid()))) {
}

TempFolder::TempFolder(std::string base) : m_base(std::move(base)) {
    // A trailing slash would put the name built by makeFallbackFolder() inside the base instead of
    // beside it: "/tmp/a/" would give "/tmp/a/-XXXXXX". A lone "/" is kept.
    while (m_base.size() > 1 && m_base.back() == '/') {
        m_base.pop_back();
    }
}

TempFolder::~TempFolder() = default;

TempFolder& TempFolder::program() {
    static TempFolder folder;
    return folder;
}

bool TempFolder::usePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        m_error = path + ": " + std::strerror(errno);
        return false;
    }
    const int fd = openFolderNoFollow(AT_FDCWD, path.c_str());
    if (fd < 0) {
        m_error = path + ": not a folder of this user";
        return false;
    }
    struct stat info {};
    // mkdir() may have met an existing folder, so the owner is checked, and on the descriptor, so
    // that the answer belongs to the folder actually opened.
    const bool ours = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    if (ours && (info.st_mode & 07777) != S_IRWXU) {
        fchmod(fd, S_IRWXU);
    }
    close(fd);
    if (!ours) {
        m_error = path + ": not a folder of this user";
        return false;
    }
    m_directory = withSlash(path);
    return true;
}

bool TempFolder::makeFallbackFolder() {
    std::string pattern = m_base + "-XXXXXX";
    // mkdtemp() replaces the six X in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        m_error = pattern + ": " + std::strerror(errno);
        return false;
    }
    m_directory = withSlash(pattern);
    m_fallback = true;
    return true;
}

bool TempFolder::Create() {
    m_error.clear();
    if (m_directory.empty() && !usePrivateFolder(m_base) && !makeFallbackFolder()) {
        return false;
    }
    const int fd = openFolderNoFollow(AT_FDCWD, m_directory.c_str());
    if (fd < 0) {
        m_error = m_directory + ": " + std::strerror(errno);
        return false;
    }
    bool ok = mkdirat(fd, kUnzip, S_IRWXU) == 0 || errno == EEXIST;
    if (ok) {
        // EEXIST may also mean a file or a link named "unzip"; opening it as a folder tells them
        // apart.
        const int unzip = openFolderNoFollow(fd, kUnzip);
        ok = unzip >= 0;
        if (ok) {
            close(unzip);
        }
    }
    if (!ok) {
        m_error = m_directory + kUnzip + ": " + std::strerror(errno);
    }
    close(fd);
    return ok;
}

std::string TempFolder::unzipDirectory() {
    if (!m_directory.empty()) {
        const std::string unzip = m_directory + kUnzip;
        const int fd = openFolderNoFollow(AT_FDCWD, unzip.c_str());
        if (fd >= 0) {
            close(fd);
            return unzip + '/';
        }
    }
    if (Create()) {
        return m_directory + kUnzip + '/';
    }
    m_error = kTempFolderMissing;
    return {};
}

bool TempFolder::emptyFolder() {
    if (m_directory.empty()) {
        return true;
    }
    const int fd = openFolderNoFollow(AT_FDCWD, m_directory.c_str());
    if (fd < 0) {
        return errno == ENOENT;
    }
    bool ok = true;
    // A fallback folder has a random name that a later run would not find again, so all of it
    // goes, and m_directory is cleared to let the next Create() choose anew. Otherwise the folder
    // and its "unzip" stay and only the contents go.
    if (m_fallback) {
        ok = removeContents(fd, 0);
        close(fd);
        ok = rmdir(m_directory.c_str()) == 0 && ok;
        m_directory.clear();
        m_fallback = false;
        return ok;
    }
    const int unzip = openFolderNoFollow(fd, kUnzip);
    if (unzip >= 0) {
        ok = removeContents(unzip, 0);
        close(unzip);
    } else if (errno != ENOENT) {
        // "unzip" replaced by a file or a link: removed, never followed.
        ok = unlinkat(fd, kUnzip, 0) == 0;
    }
    close(fd);
    return ok;
}
