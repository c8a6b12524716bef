/*
 * Takes file identities with stat() and locks a catalogue with flock(). Acquiring opens the file,
 * locks it and then compares the locked file with the one the name leads to, starting over when
 * they differ. The open descriptor is the lock: m_fd is set only on full success, and closing it
 * lets the next holder in.
 */
#include "catalogue/cataloguelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

FileIdentity identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<unsigned long long>(status.st_dev);
    identity.inode = static_cast<unsigned long long>(status.st_ino);
    identity.size = static_cast<long long>(status.st_size);
    // Seconds and nanoseconds become one number, so two saves within the same second can still
    // differ.
    identity.modifiedNanoseconds =
        static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    return identity;
}

} // namespace

FileIdentity FileIdentity::of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return identityOf(status);
}

bool CatalogueLock::acquire(const std::string& path, int timeoutMilliseconds, std::string& error) {
    // A lock held before is given up first, even if the new one then fails.
    release();
    // Set once, outside the loop, so starting over does not extend the wait. A negative timeout
    // never reads it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        // O_NONBLOCK: a FIFO put in the catalogue's place cannot block the open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Nothing to lock counts as success, but m_fd stays -1 and held() remains false.
            if (errno == ENOENT)
                return true;
            error = std::strerror(errno);
            return false;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            error = "not a regular file";
            return false;
        }
        int locked = -1;
        if (timeoutMilliseconds < 0) {
            // A signal can interrupt the blocking call; that is no failure, so it waits again.
            do
                locked = ::flock(fd, LOCK_EX);
            while (locked != 0 && errno == EINTR);
        } else {
            // The lock is tried before the clock is read, so a timeout of 0 still makes one
            // attempt.
            while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (locked != 0) {
            // Kept before close(), which may overwrite errno.
            const int why = errno;
            ::close(fd);
            error = why == EWOULDBLOCK ? "another program is changing the catalogue"
                                       : std::strerror(why);
            return false;
        }
        // The holder before may have saved a new file in the name's place.
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
}

void CatalogueLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
