#include "archives/archivereader.h"

#include "archives/sevenzipheader.h"
#include "archives/zipdirectory.h"
#include "engine/codepage437.h"
#include "engine/regularfile.h"
#include "engine/saferegistry.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <locale.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// A damaged archive may repeat "retry" without end, or claim millions of members.
constexpr int kMaxRetries = 16;
constexpr long kMaxHeaders = 2000000;
constexpr std::size_t kReadPiece = 64 * 1024;

// libarchive converts member names through the thread's character set: in the
// "C" locale a UTF-8 name fails to convert and is lost. Every call into it runs
// under a UTF-8 C locale, set for this thread only.
class Utf8Locale final {
public:
    Utf8Locale() {
        static const locale_t utf8 = [] {
            locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
            if (made == static_cast<locale_t>(0)) {
                made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
            }
            return made;
        }();
        if (utf8 != static_cast<locale_t>(0)) {
            m_previous = uselocale(utf8);
            m_active = true;
        }
    }
    ~Utf8Locale() {
        if (m_active) {
            uselocale(m_previous);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(0);
    bool m_active = false;
};

// The name as UTF-8 (code page 437 for zip names without the UTF-8 flag) without
// leading "./" (tar writes them; they name no folder).
std::string cleanName(std::string_view raw) {
    std::string name = isValidUtf8(raw) ? std::string(raw) : fromCodePage437(raw);
    while (name.size() > 2 && name[0] == '.' && name[1] == '/') {
        name.erase(0, 2);
    }
    return name;
}

// Zip directory lookup key: folders are separated by "/" or, in old DOS zips, "\".
std::string zipKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c == '\\') {
            c = '/';
        }
    }
    return key;
}

// The file inside a single compressed file: the archive's name without its
// compression extension (tgz and tbz hold a tar).
std::string singleFileName(const std::string& archivePath) {
    std::string name = archivePath.substr(archivePath.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        const std::string extension = upperCaseAscii(name.substr(dot + 1));
        name.erase(dot);
        if (extension == "TGZ" || extension == "TBZ" || extension == "TBZ2" || extension == "TAZ") {
            name += ".tar";
        }
    }
    return name.empty() ? "data" : name;
}

// DOS attribute bits from libarchive's file-flag text, where a reader gives one.
std::uint32_t attributesFromFlags(const char* text) {
    std::uint32_t attributes = 0;
    if (text == nullptr) {
        return attributes;
    }
    for (const std::string& flag : splitFields(text, ',')) {
        const std::string word = upperCaseAscii(trimBlanks(flag));
        if (word == "RDONLY" || word == "READONLY") {
            attributes |= 0x01;
        } else if (word == "HIDDEN") {
            attributes |= 0x02;
        } else if (word == "SYSTEM") {
            attributes |= 0x04;
        } else if (word == "ARCHIVE" || word == "ARCH") {
            attributes |= 0x20;
        }
    }
    return attributes;
}

bool isPasswordError(const char* text) {
    if (text == nullptr) {
        return false;
    }
    const std::string upper = upperCaseAscii(text);
    return upper.find("PASSPHRASE") != std::string::npos ||
           upper.find("ENCRYPT") != std::string::npos || upper.find("DECRYPT") != std::string::npos;
}

std::string errorOf(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
}

// The readers: no external programs (libarchive runs lrzip, lzop and grzip as
// processes) and no reader that claims plain text (mtree) or any file at all
// (raw, kept for single compressed files).
archive* newArchive(bool single) {
    archive* a = archive_read_new();
    if (a == nullptr) {
        return nullptr;
    }
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_uu(a);
    if (single) {
        archive_read_support_format_raw(a);
    } else {
        archive_read_support_format_zip(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        archive_read_support_format_lha(a);
        archive_read_support_format_cab(a);
        archive_read_support_format_tar(a);
    }
    return a;
}

// archive_read_next_header, retried a bounded number of times: a damaged archive
// may ask for a retry without end. kGaveUp after that.
constexpr int kGaveUp = -1000;
int nextHeader(archive* a, archive_entry** entry) {
    int result = ARCHIVE_RETRY;
    for (int retry = 0; result == ARCHIVE_RETRY; ++retry) {
        if (retry > kMaxRetries) {
            return kGaveUp;
        }
        result = archive_read_next_header(a, entry);
    }
    return result;
}

std::atomic<std::uint64_t> dictionaryLimitOverride{0};

// Where the local header at or after offset begins: read without its
// directory, the archive library skips whatever lies before the next one, and
// so does this, within the first MiB; ~0 when there is none.
std::uint64_t nextLocalHeader(int fd, std::uint64_t offset) {
    constexpr std::size_t kPiece = 1 << 16;
    constexpr std::uint64_t kSearch = 1 << 20;
    const unsigned char signature[] = {'P', 'K', 3, 4};
    std::vector<unsigned char> piece(kPiece + 3);
    for (std::uint64_t at = offset; at < offset + kSearch; at += kPiece) {
        const ssize_t got = pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
        if (got < 4) {
            return ~0ull;
        }
        const auto end = piece.begin() + got;
        const auto found =
            std::search(piece.begin(), end, std::begin(signature), std::end(signature));
        if (found != end) {
            return at + static_cast<std::uint64_t>(found - piece.begin());
        }
    }
    return ~0ull;
}

// The dictionary an LZMA member of a zip declares (method 14: the data begins
// with two version bytes, the properties' size and the five LZMA properties,
// the dictionary size in the last four); 0 for any other member. The archive
// library allocates it before the first byte is unpacked.
std::uint64_t zipLzmaDictionary(int fd, std::uint64_t localHeader) {
    unsigned char header[30];
    if (pread(fd, header, sizeof header, static_cast<off_t>(localHeader)) != sizeof header) {
        return 0;
    }
    if (std::memcmp(header, "PK\x03\x04", 4) != 0) {
        localHeader = nextLocalHeader(fd, localHeader);
        if (localHeader == ~0ull ||
            pread(fd, header, sizeof header, static_cast<off_t>(localHeader)) != sizeof header) {
            return 0;
        }
    }
    const auto get16 = [&header](int at) {
        return unsigned(header[at]) | unsigned(header[at + 1]) << 8;
    };
    // The archive library keeps only the method's low byte: 270 reads as 14.
    if ((get16(8) & 0xff) != 14) {
        return 0;
    }
    const std::uint64_t data = localHeader + 30 + get16(26) + get16(28);
    unsigned char properties[9];
    if (pread(fd, properties, sizeof properties, static_cast<off_t>(data)) != sizeof properties) {
        return 0;
    }
    return std::uint64_t(properties[5]) | std::uint64_t(properties[6]) << 8 |
           std::uint64_t(properties[7]) << 16 | std::uint64_t(properties[8]) << 24;
}

std::string miB(std::uint64_t bytes) {
    return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MiB";
}

} // namespace

struct ArchiveReader::State {
    ~State() {
        if (a != nullptr) {
            archive_read_free(a);
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    // Looks up the zip directory entry of a member; null when none is left.
    const ZipDirectoryEntry* takeZipEntry(std::string_view rawName) {
        const auto found = zipByName.find(zipKey(rawName));
        if (found == zipByName.end()) {
            return nullptr;
        }
        while (!found->second.empty()) {
            const std::size_t index = found->second.front();
            found->second.pop_front();
            if (!zipUsed[index]) {
                zipUsed[index] = true;
                return &zipEntries[index];
            }
        }
        return nullptr;
    }

    archive* a = nullptr;
    int fd = -1;
    std::string path;
    bool firstHeader = true;
    long headers = 0;
    bool currentEncrypted = false;
    std::uint64_t currentDictionary = 0;
    // The first header, read by open() to tell an empty tar from compressed data.
    bool hasPending = false;
    int pendingResult = ARCHIVE_OK;
    archive_entry* pendingEntry = nullptr;
    std::vector<ZipDirectoryEntry> zipEntries;
    std::vector<bool> zipUsed;
    std::unordered_map<std::string, std::deque<std::size_t>> zipByName;
};

ArchiveReader::ArchiveReader() : m_state(std::make_unique<State>()) {}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::fail(ArchiveStatus status, std::string text) {
    m_status = status;
    m_error = std::move(text);
    return false;
}

std::uint64_t ArchiveReader::dictionaryLimit() {
    if (const std::uint64_t set = dictionaryLimitOverride.load(); set != 0) {
        return set;
    }
    TSafeRegistry registry;
    if (registry.openKeyReadOnly("Software\\Quendra\\Shelvio\\Settings")) {
        if (const std::optional<int> mib = registry.readInteger("DictionaryLimitMiB");
            mib && *mib > 0) {
            return static_cast<std::uint64_t>(*mib) * 1024 * 1024;
        }
    }
    return kDefaultDictionaryLimit;
}

void ArchiveReader::setDictionaryLimit(std::uint64_t bytes) {
    dictionaryLimitOverride = bytes;
}

bool ArchiveReader::checkSevenZipDictionary() {
    if (!isSevenZipFile(m_state->fd)) {
        return true;
    }
    const std::uint64_t limit = dictionaryLimit();
    const Result<std::uint64_t> found = sevenZipLargestDictionary(m_state->fd, limit);
    if (!found) {
        return fail(ArchiveStatus::Damaged, "damaged archive: " + found.errorString());
    }
    const std::uint64_t largest = *found;
    if (largest > limit) {
        return fail(ArchiveStatus::TooDemanding, "the 7z file asks for a dictionary of " +
                                                     miB(largest) + ", more than the limit of " +
                                                     miB(limit));
    }
    return true;
}

bool ArchiveReader::open(const std::string& path) {
    Utf8Locale locale;
    m_state = std::make_unique<State>();
    m_state->path = path;
    m_status = ArchiveStatus::Ok;
    m_error.clear();
    m_single = false;

    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return fail(ArchiveStatus::Missing, "no such file");
        }
        return fail(ArchiveStatus::Unreadable,
                    std::string("cannot be read: ") + std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(ArchiveStatus::NotAnArchive, "not a regular file");
    }
    // The file may have been swapped for a named pipe since: checked again on
    // the open file, which is opened without waiting for a writer.
    const Result<int> opened = openRegularFile(path);
    if (!opened) {
        return fail(opened.errorString() == "not a regular file" ? ArchiveStatus::NotAnArchive
                                                                 : ArchiveStatus::Unreadable,
                    opened.errorString() == "not a regular file"
                        ? opened.errorString()
                        : "cannot be read: " + opened.errorString());
    }
    m_state->fd = *opened;

    // Choosing the reader reads the start of the file: an archive kind first, then a
    // single compressed file. The raw reader would take any file, so a file counts as
    // a single compressed file only when a decompression filter recognised it.
    if (!checkSevenZipDictionary()) {
        return false;
    }
    m_state->a = newArchive(false);
    if (m_state->a == nullptr) {
        return fail(ArchiveStatus::Unreadable, "out of memory");
    }
    std::string archiveError = "not an archive";
    if (archive_read_open_fd(m_state->a, m_state->fd, kReadPiece) == ARCHIVE_OK) {
        if (archive_filter_count(m_state->a) < 2) {
            return true;
        }
        // Inside a compression filter the tar reader takes any data that begins with
        // a block of 512 zero bytes for an empty tar (its end mark): a compressed
        // Spectrum screen whose top third is blank begins so. Compressed data that
        // holds no member at all is read as the single compressed file it is.
        m_state->pendingResult = nextHeader(m_state->a, &m_state->pendingEntry);
        m_state->hasPending = true;
        if (m_state->pendingResult != ARCHIVE_EOF) {
            return true;
        }
        m_state->hasPending = false;
        archiveError = "no member";
    } else {
        archiveError = errorOf(m_state->a, "not an archive");
    }
    archive_read_free(m_state->a);
    m_state->a = nullptr;
    if (lseek(m_state->fd, 0, SEEK_SET) != 0) {
        return fail(ArchiveStatus::Unreadable,
                    std::string("cannot be read: ") + std::strerror(errno));
    }
    m_state->a = newArchive(true);
    if (m_state->a == nullptr) {
        return fail(ArchiveStatus::Unreadable, "out of memory");
    }
    if (archive_read_open_fd(m_state->a, m_state->fd, kReadPiece) != ARCHIVE_OK) {
        // A compression filter recognised the file but could not decompress its start.
        return fail(ArchiveStatus::Damaged,
                    "damaged archive: " + errorOf(m_state->a, "the data cannot be unpacked"));
    }
    if (archive_filter_count(m_state->a) < 2) {
        return fail(ArchiveStatus::NotAnArchive,
                    "not an archive this program can read (" + archiveError + ")");
    }
    m_single = true;
    return true;
}

int ArchiveReader::next(ArchiveMember& member) {
    member = ArchiveMember();
    if (m_state->a == nullptr || m_status != ArchiveStatus::Ok) {
        return -1;
    }
    Utf8Locale locale;
    archive* a = m_state->a;
    archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    if (m_state->hasPending) {
        m_state->hasPending = false;
        result = m_state->pendingResult;
        entry = m_state->pendingEntry;
    } else {
        result = nextHeader(a, &entry);
    }
    if (result == kGaveUp) {
        fail(ArchiveStatus::Damaged, "damaged archive: a member header cannot be read");
        return -1;
    }
    if (result == ARCHIVE_EOF) {
        return 0;
    }
    if (result < ARCHIVE_WARN || entry == nullptr) {
        if (archive_read_has_encrypted_entries(a) > 0 || isPasswordError(archive_error_string(a))) {
            fail(ArchiveStatus::Encrypted, "password-protected archive");
        } else {
            fail(ArchiveStatus::Damaged,
                 "damaged archive: " + errorOf(a, "unreadable member header"));
        }
        return -1;
    }
    if (++m_state->headers > kMaxHeaders) {
        fail(ArchiveStatus::Damaged,
             "damaged archive: more than " + std::to_string(kMaxHeaders) + " members");
        return -1;
    }

    if (m_state->firstHeader) {
        m_state->firstHeader = false;
        // The zip's own directory, for the stored CRCs and DOS attributes; only for a
        // zip file itself, not one inside a compression filter.
        if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
            archive_filter_count(a) == 1) {
            if (Result<std::vector<ZipDirectoryEntry>> entries =
                    readZipCentralDirectory(m_state->fd)) {
                m_state->zipEntries = std::move(*entries);
                m_state->zipUsed.assign(m_state->zipEntries.size(), false);
                for (std::size_t i = 0; i < m_state->zipEntries.size(); ++i) {
                    const ZipDirectoryEntry& zipEntry = m_state->zipEntries[i];
                    m_state->zipByName[zipKey(zipEntry.name)].push_back(i);
                    if (!zipEntry.unicodeName.empty() && zipEntry.unicodeName != zipEntry.name) {
                        m_state->zipByName[zipKey(zipEntry.unicodeName)].push_back(i);
                    }
                }
            }
        }
    }

    const char* rawName = archive_entry_pathname(entry);
    if (rawName == nullptr) {
        rawName = archive_entry_pathname_utf8(entry);
    }
    const std::string_view raw = rawName != nullptr ? rawName : "";
    member.name = cleanName(raw);
    if (m_single && (member.name.empty() || member.name == "data")) {
        member.name = singleFileName(m_state->path);
    }
    const mode_t type = archive_entry_filetype(entry);
    member.isFile = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
    if (archive_entry_size_is_set(entry) != 0) {
        member.size = archive_entry_size(entry);
    }
    if (archive_entry_mtime_is_set(entry) != 0) {
        member.hasTime = true;
        member.time = archive_entry_mtime(entry);
    }
    member.encrypted = archive_entry_is_encrypted(entry) != 0;
    member.attributes = attributesFromFlags(archive_entry_fflags_text(entry));
    if (member.isFile && (archive_entry_perm(entry) & 0222) == 0) {
        member.attributes |= 0x01;
    }
    std::uint64_t zipLocalHeader = ~0ull;
    if (!m_state->zipEntries.empty()) {
        if (const ZipDirectoryEntry* zipEntry = m_state->takeZipEntry(raw)) {
            if (zipEntry->localHeaderOffset != 0xFFFFFFFFu) {
                zipLocalHeader = zipEntry->localHeaderOffset;
            }
            member.attributes = zipEntry->externalAttributes & 0x27;
            member.hasStoredCrc = true;
            member.storedCrc = zipEntry->crc;
            member.encrypted = member.encrypted || (zipEntry->flags & 0x0001) != 0;
        }
    }
    m_state->currentEncrypted = member.encrypted;
    m_state->currentDictionary = 0;
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
        archive_filter_count(a) == 1 && member.isFile) {
        // Where the member's local header lies: in the zip's directory, or, for a
        // zip read without one, where the archive library found the header.
        // A damaged directory may name another place than the one the library
        // read: both are checked.
        const auto found = static_cast<std::uint64_t>(archive_read_header_position(a));
        m_state->currentDictionary = zipLzmaDictionary(m_state->fd, found);
        if (zipLocalHeader != ~0ull && zipLocalHeader != found) {
            m_state->currentDictionary = std::max(m_state->currentDictionary,
                                                  zipLzmaDictionary(m_state->fd, zipLocalHeader));
        }
    }
    return 1;
}

ArchiveReader::DataResult
ArchiveReader::readData(const std::function<bool(const char*, std::size_t)>& sink) {
    if (m_state->a == nullptr || m_status != ArchiveStatus::Ok) {
        return DataResult::Failed;
    }
    if (m_state->currentEncrypted) {
        return DataResult::Encrypted;
    }
    if (const std::uint64_t limit = dictionaryLimit(); m_state->currentDictionary > limit) {
        m_error = "the member asks for a dictionary of " + miB(m_state->currentDictionary) +
                  ", more than the limit of " + miB(limit);
        return DataResult::Failed;
    }
    Utf8Locale locale;
    std::vector<char> buffer(kReadPiece);
    for (;;) {
        const la_ssize_t n = archive_read_data(m_state->a, buffer.data(), buffer.size());
        if (n == 0) {
            return DataResult::Done;
        }
        if (n < 0) {
            if (isPasswordError(archive_error_string(m_state->a))) {
                return DataResult::Encrypted;
            }
            fail(ArchiveStatus::Damaged,
                 "damaged archive: " + errorOf(m_state->a, "unreadable data"));
            return DataResult::Failed;
        }
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            return DataResult::Stopped;
        }
    }
}
