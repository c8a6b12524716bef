#include "catalogue/databasefile.h"

#include "catalogue/catalogcolumns.h"
#include "catalogue/catalogue.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadWidths(TStream& stream, std::string& widths) {
    unsigned char count[4];
    if (stream.Remaining() < 4 || stream.Read(count, 4) != 4)
        return false;
    const std::int32_t n = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(count[0]) | (static_cast<std::uint32_t>(count[1]) << 8) |
        (static_cast<std::uint32_t>(count[2]) << 16) | (static_cast<std::uint32_t>(count[3]) << 24));
    if (n <= 0 || stream.Remaining() < n)
        return false;
    widths.resize(static_cast<std::size_t>(n));
    return stream.Read(widths.data(), n) == n;
}

bool WriteWidths(TStream& stream, const std::string& widths) {
    const auto n = static_cast<std::uint32_t>(widths.size());
    const unsigned char count[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16),
                                    static_cast<unsigned char>(n >> 24)};
    if (stream.Write(count, 4) != 4)
        return false;
    return n == 0 || stream.Write(widths.data(), n) == static_cast<std::int64_t>(n);
}

std::string ErrnoText() { return std::strerror(errno); }

// The folder part of a path, "." when it has none.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool ReadDatabase(TStream& stream, TDatabaseGrid& games, TDatabaseGrid& directories,
                  std::string& error) {
    TDatabaseGrid newGames;
    TDatabaseGrid newDirectories;
    if (!newGames.LoadFromStream(stream, true, true)) {
        error = "the games table is damaged or incomplete";
        if (!newGames.LoadError().empty())
            error += ": " + newGames.LoadError();
        return false;
    }
    if (!newDirectories.LoadFromStream(stream, true, true)) {
        error = "the directories table is damaged or incomplete";
        if (!newDirectories.LoadError().empty())
            error += ": " + newDirectories.LoadError();
        return false;
    }
    std::string gamesWidths;
    std::string directoriesWidths;
    if (ReadWidths(stream, gamesWidths))
        ReadWidths(stream, directoriesWidths);

    games.TakeContents(newGames);
    directories.TakeContents(newDirectories);
    if (!gamesWidths.empty())
        games.setcolumnwidths(gamesWidths);
    if (!directoriesWidths.empty())
        directories.setcolumnwidths(directoriesWidths);
    return true;
}

bool WriteDatabase(TStream& stream, TDatabaseGrid& games, TDatabaseGrid& directories) {
    return games.SaveToStream(stream, true) && directories.SaveToStream(stream, true) &&
           WriteWidths(stream, games.getcolumnwidths()) &&
           WriteWidths(stream, directories.getcolumnwidths());
}

bool LoadDatabaseFile(const std::string& path, TCatalogue& catalogue, std::string& error) {
    TFileStream stream(path, TFileStream::Mode::Read);
    if (!stream.IsOpen()) {
        error = stream.ErrorString();
        return false;
    }
    if (!ReadDatabase(stream, catalogue.DetectionTable(), catalogue.DirectoriesTable(), error))
        return false;
    ApplyColumnRoles(catalogue.DetectionTable());
    catalogue.ClearChanged();
    return true;
}

std::string BackupFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? path.substr(0, dot) : path) + ".bak";
}

bool SaveDatabaseFile(const std::string& requestedPath, TCatalogue& catalogue, std::string& error) {
    // Save through a link to the file it names, so the link stays a link.
    std::string path = requestedPath;
    if (char* resolved = ::realpath(requestedPath.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = "not a regular file";
        return false;
    }

    const std::string directory = DirectoryOf(path);
    const std::string temporary = path + ".saving-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());

    TDatabaseGrid& games = catalogue.DetectionTable();
    TDatabaseGrid& directories = catalogue.DirectoriesTable();
    auto fail = [&](const std::string& why) {
        error = why;
        ::unlink(temporary.c_str());
        // The tables were written to a file that did not take the catalogue's place.
        games.SetHasChanged(true);
        directories.SetHasChanged(true);
        return false;
    };

    {
        TFileStream stream(temporary, TFileStream::Mode::Write);
        if (!stream.IsOpen()) {
            error = stream.ErrorString();
            return false;
        }
        if (!WriteDatabase(stream, games, directories) || !stream.Flush() || !stream.Close())
            return fail(stream.ErrorString().empty() ? "cannot write the file"
                                                     : stream.ErrorString());
    }
    if (exists)
        ::chmod(temporary.c_str(), old.st_mode & 07777);

    if (exists) {
        const std::string backup = BackupFileName(path);
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT)
            return fail("cannot replace the backup " + backup + ": " + ErrnoText());
        // A hard link keeps the catalogue in place until the new file replaces it.
        if (::link(path.c_str(), backup.c_str()) != 0 && ::rename(path.c_str(), backup.c_str()) != 0)
            return fail("cannot make the backup " + backup + ": " + ErrnoText());
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(ErrnoText());
    SyncDirectory(directory);
    return true;
}
