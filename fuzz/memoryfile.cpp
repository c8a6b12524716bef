/*
 * Copies the input into an anonymous memory file, reachable by path only while the object lives.
 */
#include "fuzztarget.h"

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
    m_fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (m_fd < 0)
        return;
    std::size_t written = 0;
    // write may take only part of the bytes, so the rest is offered again.
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::lseek(m_fd, 0, SEEK_SET);
    std::snprintf(m_path, sizeof m_path, "/proc/self/fd/%d", m_fd);
}

MemoryFile::~MemoryFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}
