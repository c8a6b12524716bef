#pragma once
// One archive read member by member through libarchive: every kind it reads here
// (zip, 7z, rar, lha/lzh, cab, tar, each optionally inside gzip, bzip2, xz,
// compress or uuencoding) and single compressed files (a .gz or .bz2 of one file).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct ArchiveMember {
    std::string name;       // as stored, with its inner path; UTF-8; "./" in front removed
    std::int64_t size = -1; // unpacked size; -1 when the archive does not tell it
    bool hasTime = false;
    std::int64_t time = 0; // modification time, seconds since 1970 (UTC)
    std::uint32_t attributes =
        0; // DOS bits: 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive
    bool encrypted = false;
    bool hasStoredCrc = false; // the archive's directory holds the CRC-32 (zip)
    std::uint32_t storedCrc = 0;
    bool isFile = false; // false for folders, links, devices and hard-link copies
};

enum class ArchiveStatus {
    Ok,
    Missing,      // no such file
    Unreadable,   // the file exists but cannot be opened or read
    NotAnArchive, // no kind this program can read
    Encrypted,    // the archive's directory itself is encrypted
    Damaged,      // a reader error: damaged or truncated
    TooDemanding, // a 7z whose declared dictionary is above DictionaryLimit()
};

class ArchiveReader final {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // False with status() and errorText() telling why.
    bool open(const std::string& path);
    // 1 with the next member, 0 at the end, -1 on an error (status() tells which).
    int next(ArchiveMember& member);

    enum class DataResult { Done, Stopped, Encrypted, Failed };
    // Hands the current member's bytes to sink in pieces; Stopped when sink returns
    // false, Failed on a reader error (errorText() tells it).
    DataResult readData(const std::function<bool(const char*, std::size_t)>& sink);

    ArchiveStatus status() const { return m_status; }
    const std::string& errorText() const { return m_error; }
    // True for a single compressed file (one member: the file inside).
    bool isSingleCompressedFile() const { return m_single; }

    // The largest dictionary a 7z file may declare; a file asking for more is
    // refused by open() before its data is read. The setting "DictionaryLimitMiB"
    // of the program's settings, 256 MiB by default; setDictionaryLimit() (for
    // tests and tools) overrides it, 0 returns to the setting.
    static std::uint64_t dictionaryLimit();
    static void setDictionaryLimit(std::uint64_t bytes);
    static constexpr std::uint64_t kDefaultDictionaryLimit = 256ull * 1024 * 1024;

private:
    struct State;
    bool fail(ArchiveStatus status, std::string text);

    bool checkSevenZipDictionary();

    std::unique_ptr<State> m_state;
    ArchiveStatus m_status = ArchiveStatus::Ok;
    std::string m_error;
    bool m_single = false;
};
