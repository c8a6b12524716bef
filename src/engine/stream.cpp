/*
 * Moves bytes between callers and either a growable string or a file descriptor. Mapped reads copy
 * out of a shared mapping; plain reads and all file writes pass through one buffer whose start and
 * end indexes mean different things in the two directions. While reading, the descriptor stands
 * ahead of the logical position by the unread buffered bytes, and seek depends on that. While
 * writing, bytes count as accepted once buffered, so only a successful flush or close shows that
 * they left the buffer. The first write failure is latched and stops all later output.
 */
#include "engine/stream.h"

#include "engine/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kBufferSize = 1 << 18;
}

// ---- MemoryStream ---------------------------------------------------------

std::int64_t MemoryStream::read(void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    const std::int64_t n = std::min(count, size() - m_position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

// Overwrites from the current position and grows the data only when the write runs past its end.
// With 10 bytes held, position 8 and count 5, end is 13: the last two bytes are replaced and three
// are added.
std::int64_t MemoryStream::write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    const auto end = static_cast<std::size_t>(m_position + count);
    if (end > m_data.size())
        m_data.resize(end);
    std::memcpy(m_data.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position += count;
    return count;
}

bool MemoryStream::seek(std::int64_t position) {
    m_position = std::clamp<std::int64_t>(position, 0, size());
    return m_position == position;
}

// ---- FileMapping ----------------------------------------------------------

FileMapping::~FileMapping() {
    ::munmap(const_cast<char*>(m_data), m_size);
}

// ---- FileStream -----------------------------------------------------------

FileStream::FileStream(const std::string& path, Mode mode) : m_mode(mode) {
    if (reading()) {
        // A named pipe would block the open itself until a writer came.
        Result<int> opened = openRegularFile(path);
        if (!opened) {
            m_error = opened.errorString();
            return;
        }
        m_fd = *opened;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        // Taken once at opening. The mapping length and the range seek accepts both come from this
        // value, so growth of the file afterwards is not noticed by them.
        m_size = st.st_size;
    } else {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = std::strerror(errno);
            return;
        }
    }
    // mmap refuses a length of 0, so an empty file takes the buffered path, as does a file whose
    // mapping fails. After a successful mapping the descriptor stays open because read and seek
    // treat a negative m_fd as a closed stream, and m_buffer stays empty.
    if (mode == Mode::MapRead && m_size > 0) {
        // The pages in the page cache are mapped at once rather than faulted in one by one.
        void* data = ::mmap(nullptr, static_cast<std::size_t>(m_size), PROT_READ,
                            MAP_PRIVATE | MAP_POPULATE, m_fd, 0);
        if (data != MAP_FAILED) {
            m_mapping = std::make_shared<const FileMapping>(static_cast<const char*>(data),
                                                            static_cast<std::size_t>(m_size));
            return;
        }
    }
    m_buffer.resize(kBufferSize);
}

// The result of close is dropped here. A writer that needs to know whether its bytes went out must
// call flush or close itself first.
FileStream::~FileStream() {
    close();
}

std::int64_t FileStream::size() const {
    return m_size;
}

std::int64_t FileStream::read(void* buffer, std::int64_t count) {
    if (m_fd < 0 || !reading() || count <= 0)
        return 0;
    if (m_mapping) {
        const std::int64_t n = std::min(count, m_size - m_position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, m_mapping->data() + m_position, static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // Each turn either drains buffered bytes or, with the buffer empty, fetches more. End of file
    // and a read error both leave the loop, so the caller sees the same short count for either.
    while (done < count) {
        if (m_bufferStart == m_bufferEnd) {
            const auto wanted = static_cast<std::uint64_t>(count - done);
            if (wanted >= m_buffer.size()) {
                // Large reads go straight to the caller's memory; the buffer
                // then holds nothing (Seek relies on that).
                m_bufferStart = m_bufferEnd = 0;
                const ssize_t n = ::read(m_fd, out + done, wanted);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
                continue;
            }
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            m_bufferStart = 0;
            m_bufferEnd = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min<std::size_t>(m_bufferEnd - m_bufferStart,
                                                    static_cast<std::size_t>(count - done));
        std::memcpy(out + done, m_buffer.data() + m_bufferStart, n);
        m_bufferStart += n;
        done += static_cast<std::int64_t>(n);
    }
    m_position += done;
    return done;
}

bool FileStream::seek(std::int64_t position) {
    if (m_fd < 0 || !reading() || position < 0 || position > m_size)
        return false;
    if (m_mapping) {
        m_position = position;
        return true;
    }
    // Within the buffered bytes the buffer stays; elsewhere the file moves.
    const std::int64_t bufferedFrom = m_position - static_cast<std::int64_t>(m_bufferStart);
    // After a first read of 100 bytes from a large file, m_position and m_bufferStart are 100 and
    // m_bufferEnd is 262144, so positions 0 to 262144 need no lseek. With both indexes 0, the
    // range shrinks to the current position alone.
    const std::int64_t bufferedTo =
        m_position + static_cast<std::int64_t>(m_bufferEnd - m_bufferStart);
    if (position >= bufferedFrom && position <= bufferedTo) {
        m_bufferStart = static_cast<std::size_t>(position - bufferedFrom);
    } else {
        if (::lseek(m_fd, position, SEEK_SET) != position)
            return false;
        m_bufferStart = m_bufferEnd = 0;
    }
    m_position = position;
    return true;
}

std::int64_t FileStream::write(const void* buffer, std::int64_t count) {
    if (m_fd < 0 || m_mode != Mode::Write || m_failed || count <= 0)
        return 0;
    const auto* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        // A full buffer is written out only when another byte needs room, so a write that exactly
        // fills it returns with everything still pending.
        if (m_bufferEnd == m_buffer.size() && !flushBuffer())
            break;
        const std::size_t n = std::min<std::size_t>(m_buffer.size() - m_bufferEnd,
                                                    static_cast<std::size_t>(count - done));
        std::memcpy(m_buffer.data() + m_bufferEnd, in + done, n);
        m_bufferEnd += n;
        done += static_cast<std::int64_t>(n);
    }
    m_position += done;
    m_size = std::max(m_size, m_position);
    return done;
}

// Loops because a single write call may take only part of the data. m_bufferEnd is reset only
// after everything went out; on failure m_failed keeps write, flush and close from sending the
// same bytes again.
bool FileStream::flushBuffer() {
    std::size_t written = 0;
    while (written < m_bufferEnd) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + written, m_bufferEnd - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            m_error = n < 0 ? std::strerror(errno) : "short write";
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    m_bufferEnd = 0;
    return true;
}

bool FileStream::flush() {
    if (m_fd < 0)
        return false;
    if (reading())
        return true;
    // The buffer must be emptied before fsync, which covers only what the kernel has already been
    // given.
    if (m_failed || !flushBuffer())
        return false;
    if (::fsync(m_fd) != 0) {
        m_failed = true;
        m_error = std::strerror(errno);
        return false;
    }
    return true;
}

bool FileStream::close() {
    if (m_fd < 0)
        return !m_failed;
    bool ok = true;
    if (m_mode == Mode::Write)
        ok = !m_failed && flushBuffer();
    // The descriptor is closed even when the flush failed, and an earlier error text is kept over
    // one from closing. Setting m_fd to -1 makes a second call harmless: it only reports the
    // remembered outcome.
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        m_error = std::strerror(errno);
    }
    m_fd = -1;
    m_failed = m_failed || !ok;
    return ok;
}
