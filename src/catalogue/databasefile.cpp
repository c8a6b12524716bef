/*
 * Loads and saves a catalogue as one file; reading and writing must keep the same order of blocks
 * and width strings. Loading fills two scratch grids and hands them over to the caller's tables at
 * the end. Saving prepares a temporary file in the catalogue's own folder, turns the present file
 * into the backup, then renames the temporary file into place. The links, renames, deletions and
 * backup copy of a save go through a SaveFileSystem, whose failures are explained by errno, so
 * errno has to be read before another call overwrites it.
 */
#include "catalogue/databasefile.h"

#include "catalogue/catalogcolumns.h"
#include "catalogue/catalogue.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// False means that there are no usable widths, which includes a stored count of zero.
bool readWidths(Stream& stream, std::string& widths) {
    unsigned char count[4];
    if (stream.remaining() < 4 || stream.read(count, 4) != 4)
        return false;
    // Built byte by byte, so the result does not depend on the machine's byte order: 2C 01 00 00
    // gives 0x2C + (1 << 8) = 300.
    const std::int32_t n = static_cast<std::int32_t>(static_cast<std::uint32_t>(count[0]) |
                                                     (static_cast<std::uint32_t>(count[1]) << 8) |
                                                     (static_cast<std::uint32_t>(count[2]) << 16) |
                                                     (static_cast<std::uint32_t>(count[3]) << 24));
    // Checked against the bytes left before the resize, so a damaged count cannot ask for a huge
    // allocation.
    if (n <= 0 || stream.remaining() < n)
        return false;
    widths.resize(static_cast<std::size_t>(n));
    return stream.read(widths.data(), n) == n;
}

bool writeWidths(Stream& stream, const std::string& widths) {
    const auto n = static_cast<std::uint32_t>(widths.size());
    const unsigned char count[4] = {
        static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (stream.write(count, 4) != 4)
        return false;
    // An empty string is stored as its zero count alone.
    return n == 0 || stream.write(widths.data(), n) == static_cast<std::int64_t>(n);
}

// Call it right after the failing call, before anything else can set errno.
std::string errnoText() {
    return std::strerror(errno);
}

// The folder part of a path, "." when it has none.
std::string directoryOf(const std::string& path) {
    // "/a/games.ldb" gives "/a", "/games.ldb" gives "/" and "games.ldb" gives ".".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushing a folder makes a rename inside it last through a power cut. A failure is not reported,
// because the new file already has its name by then.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Result<void> readDatabase(Stream& stream, TDatabaseGrid& games, TDatabaseGrid& directories) {
    TDatabaseGrid newGames;
    TDatabaseGrid newDirectories;
    // Why a table's block could not be read.
    auto damaged = [](const char* table, const TDatabaseGrid& read) {
        std::string error = std::string("the ") + table + " table is damaged or incomplete";
        if (!read.loadError().empty())
            error += ": " + read.loadError();
        return failure(std::move(error));
    };
    // The stream only moves forward, so the games block has to be read in full before the
    // directories block.
    if (!newGames.LoadFromStream(stream, true, true))
        return damaged("games", newGames);
    if (!newDirectories.LoadFromStream(stream, true, true))
        return damaged("directories", newDirectories);
    std::string gamesWidths;
    std::string directoriesWidths;
    // A file that ends after the two tables still loads: missing widths are no error, and the
    // table concerned is then given none.
    if (readWidths(stream, gamesWidths))
        readWidths(stream, directoriesWidths);

    games.takeContents(newGames);
    directories.takeContents(newDirectories);
    if (!gamesWidths.empty())
        games.setcolumnwidths(gamesWidths);
    if (!directoriesWidths.empty())
        directories.setcolumnwidths(directoriesWidths);
    return {};
}

// Stops at the first part that fails, so a false result can leave part of the data in the stream.
bool WriteDatabase(Stream& stream, TDatabaseGrid& games, TDatabaseGrid& directories) {
    return games.SaveToStream(stream, true) && directories.SaveToStream(stream, true) &&
           writeWidths(stream, games.getcolumnwidths()) &&
           writeWidths(stream, directories.getcolumnwidths());
}

Result<void> loadDatabaseFile(const std::string& path, Catalogue& catalogue,
                              CatalogueAccess access) {
    FileStream stream(path, access == CatalogueAccess::Mapped ? FileStream::Mode::MapRead
                                                              : FileStream::Mode::Read);
    if (!stream.isOpen())
        return failure(stream.errorString());
    if (Result<void> read =
            readDatabase(stream, catalogue.DetectionTable(), catalogue.DirectoriesTable());
        !read)
        return read;
    ApplyColumnRoles(catalogue.DetectionTable());
    // Comes last, so that a change mark set while reading or applying the roles does not count as
    // an edit.
    catalogue.clearChanged();
    return {};
}

namespace {

// The longest file name the Linux file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = NAME_MAX;

// The first count bytes of text, shortened further so that no UTF-8 character is cut.
std::string cutAtCharacter(const std::string& text, std::size_t count) {
    // text[count] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
    // lies inside a character and moves back. For the bytes 61 C3 A9 and count 2, A9 moves it to
    // 1, where C3 starts a character, so "a" remains.
    if (text.size() <= count)
        return text;
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    return text.substr(0, count);
}

// The temporary names of a save: the new catalogue and the backup being made.
// The longest process number Linux hands out has 7 digits (4194304).
constexpr std::size_t kMaxPidDigits = 7;
std::string savingName(const std::string& prefix, long pid, bool backup) {
    return prefix + std::to_string(pid) + (backup ? "b" : "");
}

// Removes the temporary files of saves whose process has ended (killed during a
// save): names "PREFIX" + digits, optionally followed by "b".
void removeStaleSavingFiles(const std::string& prefix, SaveFileSystem& fileSystem) {
    const std::string directory = directoryOf(prefix);
    // Without a slash, npos + 1 wraps to 0 and the whole prefix is the name.
    const std::string namePrefix = prefix.substr(prefix.find_last_of('/') + 1);
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr)
        return;
    const long ownPid = ::getpid();
    std::vector<std::pair<std::string, long>> stale;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // Requires at least one character after the prefix, so rest.back() below has something to
        // read.
        if (name.size() <= namePrefix.size() || name.substr(0, namePrefix.size()) != namePrefix)
            continue;
        std::string_view rest = name.substr(namePrefix.size());
        if (rest.back() == 'b')
            rest.remove_suffix(1);
        // Accepts just what savingName can write: no leading zero and at most 7 digits, which also
        // keeps std::stol in range. After "games.ldb.saving-", "123b" gives 123, while "b", "0123"
        // and "12x" are skipped.
        if (rest.empty() || rest.size() > kMaxPidDigits || rest.front() == '0' ||
            rest.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        // The name is copied because the next readdir may overwrite the entry. Deleting waits
        // until the folder is closed, so the listing does not change while it is read.
        stale.emplace_back(std::string(name), std::stol(std::string(rest)));
    }
    ::closedir(folder);
    for (const auto& [name, pid] : stale) {
        // A file with this process's own number is a leftover of an earlier save here or of an
        // ended process that had the same number.
        if (pid == ownPid || !fileSystem.isProcessRunning(pid))
            fileSystem.unlink(directory + "/" + name);
    }
}

} // namespace

int SaveFileSystem::link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str());
}

int SaveFileSystem::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int SaveFileSystem::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int SaveFileSystem::copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        // close() may change errno, so the reason of the failure is kept across it.
        const int saved = errno;
        ::close(in);
        errno = saved;
        return -1;
    }
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return -1;
    }
    std::vector<char> buffer(1 << 16);
    int failure = 0; // the errno of the first failing call
    while (failure == 0) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        // A signal interrupted the call before it moved any data, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failure = errno;
        if (got <= 0)
            break;
        // write() may take less than it was given. If 4096 of 65536 bytes go out, the next round
        // starts at byte 4096 with the other 61440.
        for (ssize_t done = 0; failure == 0 && done < got;) {
            const ssize_t put =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno; treating it as EIO keeps the loop from spinning
            // forever.
            if (put <= 0)
                failure = put < 0 ? errno : EIO;
            else
                done += put;
        }
    }
    // The mode given to open() was reduced by the umask, so the permission bits are set again. The
    // flush comes before success is reported, because the caller then replaces the old backup with
    // this copy.
    if (failure == 0 && (::fchmod(out, info.st_mode & 07777) != 0 || ::fsync(out) != 0))
        failure = errno;
    // Some file systems report a failed write only at close, so its result counts, but it does not
    // hide an earlier error.
    if (::close(out) != 0 && failure == 0)
        failure = errno;
    ::close(in);
    if (failure != 0) {
        ::unlink(to.c_str());
        errno = failure;
        return -1;
    }
    return 0;
}

bool SaveFileSystem::isProcessRunning(long pid) {
    // For kill(), zero and negative numbers mean process groups, not one process.
    if (pid <= 0)
        return false;
    // EPERM: the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

SaveFileSystem& SaveFileSystem::system() {
    static SaveFileSystem real;
    return real;
}

std::string backupFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // After a slash, a dot counts only from the second character of the name on: "/d/.ldb" becomes
    // "/d/.ldb.bak", and the dot in "/a.b/games" belongs to the folder.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = stem.substr(nameStart);
    // The cut leaves 251 bytes for the name, so that with ".bak" it is at most 255.
    return stem.substr(0, nameStart) + cutAtCharacter(name, kMaxNameBytes - 4) + ".bak";
}

std::string savingFilePrefix(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string suffix = ".saving-";
    // Room for the name: 255 - 8 for the suffix - 7 for the digits - 1 for the "b" of the backup =
    // 239 bytes.
    const std::size_t room = kMaxNameBytes - suffix.size() - kMaxPidDigits - 1;
    return path.substr(0, nameStart) + cutAtCharacter(path.substr(nameStart), room) + suffix;
}

bool saveDatabaseFile(const std::string& path, Catalogue& catalogue, std::string& error) {
    return saveDatabaseFile(path, catalogue, error, SaveFileSystem::system());
}

bool saveDatabaseFile(const std::string& requestedPath, Catalogue& catalogue, std::string& error,
                      SaveFileSystem& fileSystem) {
    // Save through a link to the file it names, so the link stays a link.
    std::string path = requestedPath;
    // realpath() fails for a file that does not exist yet, and the requested path is then used as
    // given. The buffer it returns is malloc'ed, hence the free().
    if (char* resolved = ::realpath(requestedPath.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // The final rename would put a plain file in place of a device or other special file.
    if (exists && !S_ISREG(old.st_mode)) {
        error = "not a regular file";
        return false;
    }

    const std::string directory = directoryOf(path);
    const std::string prefix = savingFilePrefix(path);
    removeStaleSavingFiles(prefix, fileSystem);
    const long pid = ::getpid();
    // Both temporary names lie in the folder of the resolved path, because a rename works only
    // within one file system.
    const std::string temporary = savingName(prefix, pid, false);
    const std::string backupTemporary = savingName(prefix, pid, true);

    TDatabaseGrid& games = catalogue.DetectionTable();
    TDatabaseGrid& directories = catalogue.DirectoriesTable();
    // Callers build the text before the call, so the unlinks in here cannot change the errno it
    // describes. Either temporary file may not exist yet; the result of unlink is ignored.
    auto fail = [&](const std::string& why) {
        error = why;
        fileSystem.unlink(temporary);
        fileSystem.unlink(backupTemporary);
        // The tables were written to a file that did not take the catalogue's place.
        games.setHasChanged(true);
        directories.setHasChanged(true);
        return false;
    };

    // A cell the file cannot hold whole is never cut short: nothing is saved.
    for (TDatabaseGrid* table : {&games, &directories})
        if (const std::string overlong = table->overlongCellError(); !overlong.empty()) {
            // Returns without fail(): no temporary file exists yet, and the tables have not been
            // written anywhere.
            error = table->DatabaseName() + ": " + overlong + "; nothing saved";
            return false;
        }
    {
        // The block ends the stream's life before the file is given its permissions and renamed.
        FileStream stream(temporary, FileStream::Mode::Write);
        if (!stream.isOpen()) {
            error = stream.errorString();
            return false;
        }
        if (!WriteDatabase(stream, games, directories) || !stream.flush() || !stream.close())
            return fail(stream.errorString().empty() ? "cannot write the file"
                                                     : stream.errorString());
    }
    // The new file has its own mode at first; the old one is copied before the rename, while the
    // file still has its temporary name.
    if (exists)
        ::chmod(temporary.c_str(), old.st_mode & 07777);

    if (exists) {
        // The backup is made beside the catalogue under a temporary name and then
        // replaces the old backup in one step; the catalogue itself never moves.
        const std::string backup = backupFileName(path);
        // A hard link keeps the old contents without copying them: the later rename gives the
        // catalogue's name to another file, and the linked one stays unchanged. If the copy fails
        // as well, errno describes the copy.
        if (fileSystem.link(path, backupTemporary) != 0 &&
            fileSystem.copyFile(path, backupTemporary) != 0)
            return fail("cannot make the backup " + backup + ": " + errnoText());
        if (fileSystem.rename(backupTemporary, backup) != 0)
            return fail("cannot make the backup " + backup + ": " + errnoText());
        // Renaming a link onto another link of the same file leaves both.
        fileSystem.unlink(backupTemporary);
    }
    // The step that makes the save count. If it fails, the catalogue's name still holds the old
    // file, and the backup holds the same contents.
    if (fileSystem.rename(temporary, path) != 0)
        return fail(errnoText());
    syncDirectory(directory);
    return true;
}
