/*
 * Opens a path as a regular file and reads it whole into memory under a size limit.
 * readRegularFile takes its descriptor from openRegularFile and owns it from then on. Both close
 * the descriptor on each failure after the open, so a caller of openRegularFile has one to close
 * only on success.
 */
#include "engine/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<int> openRegularFile(const std::string& path) {
    // c_str() ends at an embedded NUL, so a different, shorter path would be opened.
    if (path.empty() || path.find('\0') != std::string::npos)
        return failure("no such file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failure(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may overwrite errno, so the reason is kept first.
        const int error = errno;
        ::close(fd);
        return failure(std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure(S_ISDIR(info.st_mode) ? "is a folder" : "not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Result<std::string> readRegularFile(const std::string& path, std::int64_t maxBytes) {
    Result<int> fd = openRegularFile(path);
    if (!fd)
        return failure(fd.errorString());
    struct stat info {};
    if (::fstat(*fd, &info) != 0 || info.st_size > maxBytes) {
        ::close(*fd);
        return failure("the file is too large (more than " + std::to_string(maxBytes) + " bytes)");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(*fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(*fd);
            return failure(std::strerror(error));
        }
        if (got == 0)
            break;
        // The size from fstat is only a first check: a file that grows while it is read is stopped
        // here, before the limit is passed.
        if (static_cast<std::int64_t>(bytes.size()) + got > maxBytes) {
            ::close(*fd);
            return failure("the file is too large (more than " + std::to_string(maxBytes) +
                           " bytes)");
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(*fd);
    return bytes;
}
