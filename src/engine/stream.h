#pragma once
// Byte streams that table blocks are read from and written to. Reads and writes
// return the number of bytes moved; a short count is the only error signal.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Stream {
public:
    virtual ~Stream() = default;
    virtual std::int64_t Size() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position for reading; false (and the position unchanged) when the
    // stream cannot seek or the position lies outside 0 ... Size().
    virtual bool Seek(std::int64_t position) {
        (void)position;
        return false;
    }

    std::int64_t Remaining() const { return Size() - Position(); }
};

// A growable buffer in memory; reads start at position 0.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : m_data(std::move(bytes)) {}

    std::int64_t Size() const override { return static_cast<std::int64_t>(m_data.size()); }
    std::int64_t Position() const override { return m_position; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    bool Seek(std::int64_t position) override;

    const std::string& Bytes() const { return m_data; }

private:
    std::string m_data;
    std::int64_t m_position = 0;
};

// A buffered file opened either for reading or for writing (created or truncated).
// Open failures leave the stream closed with an error text; Flush() makes the
// written bytes durable (fsync) and reports whether everything reached the disk.
class FileStream final : public Stream {
public:
    enum class Mode { Read, Write };

    FileStream(const std::string& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& ErrorString() const { return m_error; }

    std::int64_t Size() const override;
    std::int64_t Position() const override { return m_position; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Only a stream opened for reading seeks.
    bool Seek(std::int64_t position) override;

    bool Flush();
    bool Close();

private:
    bool FlushBuffer();

    int m_fd = -1;
    Mode m_mode;
    std::int64_t m_size = 0;     // file size when reading; bytes written when writing
    std::int64_t m_position = 0; // logical position
    std::vector<char> m_buffer;
    std::size_t m_bufferStart = 0; // read: next unread byte in the buffer
    std::size_t m_bufferEnd = 0;   // read: end of valid bytes; write: bytes pending
    bool m_failed = false;
    std::string m_error;
};
