#pragma once
// Byte streams that table blocks are read from and written to. Reads and writes
// return the number of bytes moved; a short count is the only error signal.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A whole file mapped read-only into memory; unmapped when the last owner lets go.
class FileMapping final {
public:
    FileMapping(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const char* m_data;
    std::size_t m_size;
};

class Stream {
public:
    virtual ~Stream() = default;
    virtual std::int64_t size() const = 0;
    virtual std::int64_t position() const = 0;
    virtual std::int64_t read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t write(const void* buffer, std::int64_t count) = 0;
    // Moves the position for reading; false (and the position unchanged) when the
    // stream cannot seek or the position lies outside 0 ... size().
    virtual bool seek(std::int64_t position) {
        (void)position;
        return false;
    }

    // The stream's bytes in memory, when it reads a mapped file: a reader may
    // keep them (and the mapping) instead of copying what it reads.
    virtual std::shared_ptr<const FileMapping> mapping() const { return nullptr; }

    std::int64_t remaining() const { return size() - position(); }
};

// A growable buffer in memory; reads start at position 0.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : m_data(std::move(bytes)) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(m_data.size()); }
    std::int64_t position() const override { return m_position; }
    std::int64_t read(void* buffer, std::int64_t count) override;
    std::int64_t write(const void* buffer, std::int64_t count) override;
    bool seek(std::int64_t position) override;

    const std::string& bytes() const { return m_data; }

private:
    std::string m_data;
    std::int64_t m_position = 0;
};

// A buffered file opened either for reading or for writing (created or truncated).
// Open failures leave the stream closed with an error text; flush() makes the
// written bytes durable (fsync) and reports whether everything reached the disk.
//
// MapRead reads through a read-only mapping of the whole file (plain reading
// where the file cannot be mapped), and tables loaded from it keep their cells
// in the mapping. Only for a process that is done with the tables before the
// file could change in place: a file cut short under a mapping raises SIGBUS.
// Saving never changes a catalogue in place (it writes a new file and renames
// it), but other programs may.
class FileStream final : public Stream {
public:
    enum class Mode { Read, Write, MapRead };

    FileStream(const std::string& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const std::string& errorString() const { return m_error; }

    std::int64_t size() const override;
    std::int64_t position() const override { return m_position; }
    std::int64_t read(void* buffer, std::int64_t count) override;
    std::int64_t write(const void* buffer, std::int64_t count) override;
    // Only a stream opened for reading seeks.
    bool seek(std::int64_t position) override;
    std::shared_ptr<const FileMapping> mapping() const override { return m_mapping; }

    bool flush();
    bool close();

private:
    bool flushBuffer();

    bool reading() const { return m_mode != Mode::Write; }

    int m_fd = -1;
    Mode m_mode;
    std::shared_ptr<const FileMapping> m_mapping;
    std::int64_t m_size = 0;     // file size when reading; bytes written when writing
    std::int64_t m_position = 0; // logical position
    std::vector<char> m_buffer;
    std::size_t m_bufferStart = 0; // read: next unread byte in the buffer
    std::size_t m_bufferEnd = 0;   // read: end of valid bytes; write: bytes pending
    bool m_failed = false;
    std::string m_error;
};
