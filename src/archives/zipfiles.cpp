/*
 * Lists the members of an archive as TAB-separated lines, extracts single members and lets a
 * chooser pick one. The extraction methods funnel into extract, which finds the member, enforces
 * the size limit and hands the data block by block to a sink: a memory buffer, or a ReplacingFile
 * that takes its final name only after the whole member has arrived. Listing and extraction share
 * the recorded problem and error text, reset when a run starts. Names go through matchForm on both
 * sides of a comparison, so a name taken from a listing finds its member again.
 */
#include "archives/zipfiles.h"

#include "archives/archivereader.h"
#include "archives/tempfolder.h"
#include "engine/crc32.h"
#include "engine/stream.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "formats/supportedfilelist.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Listing reads the data of members whose archive stores no CRC-32; past this many
// bytes in one listing the remaining members show no CRC (a hostile archive may
// unpack to any size). Members kept in one listing are limited as well.
constexpr std::int64_t kListingCrcBudget = std::int64_t{1} << 30;
constexpr std::size_t kMaxListedMembers = 200000;

// Kinds the reader handles that the formats table does not name.
bool isOtherArchiveKind(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && sameTextAscii(fileName.substr(dot + 1), "7z");
}

} // namespace

bool isReadableArchive(std::string_view fileName) {
    // Only the text after the last dot counts: "a.tar.gz" is judged as "gz", and "a." has an empty
    // extension that equals no kind.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = fileName.substr(dot + 1);
    static const char* const kinds[] = {"zip", "jar", "pk3", "7z",  "rar", "lha",
                                        "lzh", "cab", "tar", "tgz", "tbz", "gz",
                                        "bz",  "bz2", "z",   "uu",  "uue"};
    for (const char* kind : kinds) {
        if (sameTextAscii(extension, kind)) {
            return true;
        }
    }
    return false;
}

namespace {

// The result is a view into name, so the string behind it must outlive it. A name ending in a
// separator gives an empty part: "docs/" gives "".
std::string_view lastPart(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// A name as the listing shows it: a control character (a TAB would split the line)
// becomes "?".
std::string listedName(std::string_view name) {
    std::string listed(name);
    for (char& c : listed) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '?';
        }
    }
    return listed;
}

// The listed name with "/" and "\" alike and "./" in front ignored.
std::string matchForm(std::string_view name) {
    // Control characters are replaced here as well, so that a listed name can be used to extract.
    // A stored name "a<TAB>b.txt" is listed as "a?b.txt", and extract turns the stored name into
    // the same form before comparing.
    std::string form = listedName(name);
    std::replace(form.begin(), form.end(), '\\', '/');
    // "././a" becomes "a", while "./" alone stays, so stripping cannot turn a name into an empty
    // one.
    while (form.size() > 2 && form[0] == '.' && form[1] == '/') {
        form.erase(0, 2);
    }
    return form;
}

// Matches without recursion by remembering only the latest "*" and retrying from there. "a*b" on
// "aXbb": "a" matches, the star is noted at text position 1, "X" fails so the star takes it, the
// first "b" matches but text remains, so the star takes that too, and the last "b" ends both
// strings.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || upCaseChar(pattern[p]) == upCaseChar(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            // Backtracking: the star takes one more character and the pattern resumes right after
            // it. starText grows on each retry, which is what makes the loop end.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so stars left at the pattern's end stand for nothing; anything else
    // left over means no match.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// Looks for the empty and the two dot names only, not for separators, so callers pass a name
// already cut to its last part.
bool usableFileName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

// The shell's type name: the MIME database's comment for the name, else the
// formats table's description without its masks.
class TypeNames final {
public:
    std::string of(std::string_view memberName) {
        const std::string_view name = lastPart(memberName);
        // The key is the extension in upper case, so "a.txt" and "b.TXT" share one lookup; a name
        // without a dot is its own key.
        const std::size_t dot = name.rfind('.');
        const std::string key =
            dot == std::string_view::npos ? std::string(name) : upperCaseAscii(name.substr(dot));
        const auto cached = m_cache.find(key);
        if (cached != m_cache.end()) {
            return cached->second;
        }
        // Matching by extension keeps Qt from opening a file: the member exists only inside the
        // archive, and a file of that name on disk would have nothing to do with it.
        const QMimeType type =
            m_database.mimeTypeForFile(utf8String(name), QMimeDatabase::MatchExtension);
        std::string text = utf8Bytes(type.comment());
        const int format = FormatIndexOf(name);
        // The default type means the database did not recognise the name; only then does the
        // formats table get its say, and only if it knows the name (index 0 is no format). A
        // description such as "Some image (*.abc)" is cut at the last " (" to "Some image".
        if (type.isDefault() && format != 0) {
            text = formatEntry(format).description;
            const std::size_t masks = text.rfind(" (");
            if (masks != std::string::npos) {
                text.erase(masks);
            }
        }
        text = trimBlanks(text);
        m_cache.emplace(key, text);
        return text;
    }

private:
    QMimeDatabase m_database;
    std::map<std::string, std::string> m_cache;
};

// Gives an empty field rather than a made-up date when the member has no time, or one outside the
// years 1 to 9999.
std::string formatTime(const ArchiveMember& member) {
    if (!member.hasTime) {
        return {};
    }
    const QDateTime time = QDateTime::fromSecsSinceEpoch(member.time);
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999) {
        return {};
    }
    return utf8Bytes(QLocale::system().toString(time, QLocale::ShortFormat));
}

// Each letter has its fixed place, with a dot where the bit is clear: 0x21 gives "R..A", and with
// mark "R..AU". The DOS bits for a volume label (0x08) and a directory (0x10) are not shown.
std::string attributeLetters(std::uint32_t attributes, bool mark) {
    std::string letters;
    letters += (attributes & 0x01) != 0 ? 'R' : '.';
    letters += (attributes & 0x02) != 0 ? 'H' : '.';
    letters += (attributes & 0x04) != 0 ? 'S' : '.';
    letters += (attributes & 0x20) != 0 ? 'A' : '.';
    if (mark) {
        letters += 'U';
    }
    return letters;
}

// The switch has no default, so a compiler can point out a status added later; a value without a
// case of its own ends as Damaged.
CompressedProblem problemOf(ArchiveStatus status) {
    switch (status) {
    case ArchiveStatus::Ok:
        return CompressedProblem::None;
    case ArchiveStatus::Missing:
        return CompressedProblem::Missing;
    case ArchiveStatus::Unreadable:
        return CompressedProblem::Unreadable;
    case ArchiveStatus::NotAnArchive:
        return CompressedProblem::NotAnArchive;
    case ArchiveStatus::Encrypted:
        return CompressedProblem::Password;
    case ArchiveStatus::TooDemanding:
        return CompressedProblem::TooLarge;
    case ArchiveStatus::Damaged:
        break;
    }
    return CompressedProblem::Damaged;
}

// A file written under a made-up name in its folder and renamed into place at the
// end: the target is replaced whole (a link there is replaced, never followed) and a
// failed extraction leaves no half-written file behind.
class ReplacingFile final {
public:
    ~ReplacingFile() { abort(); }

    bool open(const std::string& folder, std::string& error) {
        // The folder stays open as a descriptor, so that creating, renaming and unlinking act on
        // the same directory even if its path is renamed or replaced meanwhile.
        m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0) {
            error = std::strerror(errno);
            return false;
        }
        for (int attempt = 0; attempt < 16; ++attempt) {
            m_name = ".shelvio-" + std::to_string(getpid()) + "-" +
                     std::to_string(QRandomGenerator::global()->generate64());
            // O_EXCL makes the call fail when the name exists, even as a link, so another file is
            // never opened for writing. Only that clash is worth a new random name; other errors,
            // such as no permission, end the loop at once. The mode 0666 is narrowed by the
            // process's umask.
            m_fd = openat(m_folder, m_name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (m_fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    }

    bool write(const char* data, std::size_t length) {
        // The system may take fewer bytes than offered, so the loop goes on with the rest, and a
        // call interrupted by a signal is repeated.
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, length);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // errno is kept at once because extractIntoFolder asks for the text only after
                // extract has returned, when other calls may have changed it.
                m_writeError = errno;
                return false;
            }
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // finalName must be a bare name, since it is resolved inside the opened folder. Call it once,
    // after the last write.
    bool commit(const std::string& finalName, std::string& error) {
        const int fd = m_fd;
        // Given up before close, so that the destructor does not close the same number again;
        // after a failed close it may already belong to another file.
        m_fd = -1;
        // Some file systems report a failed write only on closing, so the result is checked before
        // the file may replace the target.
        if (close(fd) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (renameat(m_folder, m_name.c_str(), m_folder, finalName.c_str()) != 0) {
            error = std::strerror(errno);
            return false;
        }
        // An empty name tells abort that nothing is left to remove. After a failed close or rename
        // the name is still set, and the destructor deletes the temporary file.
        m_name.clear();
        return true;
    }

    // EIO stands in when no error number was kept, as the text for 0 would read like a success.
    std::string writeError() const { return std::strerror(m_writeError != 0 ? m_writeError : EIO); }

private:
    void abort() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
        if (m_folder >= 0) {
            if (!m_name.empty()) {
                // Must come before the folder descriptor is closed, as the name is resolved
                // relative to it.
                unlinkat(m_folder, m_name.c_str(), 0);
            }
            close(m_folder);
            m_folder = -1;
        }
    }

    int m_folder = -1;
    int m_fd = -1;
    std::string m_name;
    int m_writeError = 0;
};

} // namespace

// Without a single non-blank mask every name matches, so "" and " ; " filter nothing. Masks get
// the same normal form as the names, so "docs\*.txt" works for "docs/a.txt".
bool memberMatchesMasks(std::string_view name, std::string_view masks) {
    const std::string whole = matchForm(name);
    const std::string_view last = lastPart(whole);
    bool anyMask = false;
    for (const std::string& field : splitFields(masks, ';')) {
        const std::string mask = matchForm(trimBlanks(field));
        if (mask.empty()) {
            continue;
        }
        anyMask = true;
        // "*.*" is every name, with or without a dot, as on DOS.
        if (mask == "*.*" || mask == "*") {
            return true;
        }
        if (wildcardMatch(mask, mask.find('/') != std::string::npos ? whole : last)) {
            return true;
        }
    }
    return !anyMask;
}

Tcompressedfile::Tcompressedfile() = default;

Tcompressedfile::~Tcompressedfile() = default;

// Records the cause and hands result back, so that a caller can report and return in one
// statement. ListMembers uses it only to record, and ignores the returned value.
int Tcompressedfile::failure(CompressedProblem problem, std::string text, int result) {
    m_problem = problem;
    m_error = std::move(text);
    return result;
}

// A failure is recorded but does not decide the result code: an unreadable archive gives kListOk,
// or kListNothingFound with reportEmpty, and only problem() tells it from an empty one. Encryption
// is the exception and takes precedence over both.
int Tcompressedfile::ListMembers(const std::string& archive, bool reportEmpty, bool mark, bool sort,
                                 bool numbering, const std::string& masks) {
    m_members.clear();
    m_problem = CompressedProblem::None;
    m_error.clear();
    m_password = false;

    struct stat info {};
    // Asked first, so that a missing file is reported as missing even when its extension is no
    // archive kind.
    if (stat(archive.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            failure(CompressedProblem::Missing, "no such file", 0);
        } else {
            failure(CompressedProblem::Unreadable,
                    std::string("cannot be read: ") + std::strerror(error), 0);
        }
    } else if (!IsCompressedArchive(archive) && !isOtherArchiveKind(archive)) {
        failure(CompressedProblem::NotAnArchive,
                "not an archive this program can read (its extension is no archive kind)", 0);
    } else {
        ArchiveReader reader;
        if (!reader.open(archive)) {
            failure(problemOf(reader.status()), reader.errorText(), 0);
            m_password = reader.status() == ArchiveStatus::Encrypted;
        } else {
            TypeNames typeNames;
            std::int64_t crcBudget = kListingCrcBudget;
            ArchiveMember member;
            bool read = true;
            for (;;) {
                const int next = reader.next(member);
                if (next == 0) {
                    break;
                }
                if (next < 0) {
                    read = false;
                    // Earlier members may already have set the flag, and a later failure of
                    // another kind must not clear it.
                    m_password = m_password || reader.status() == ArchiveStatus::Encrypted;
                    failure(problemOf(reader.status()), reader.errorText(), 0);
                    break;
                }
                if (!member.isFile || !memberMatchesMasks(member.name, masks)) {
                    continue;
                }
                // Checked after the masks, so only members that would be kept count. Exactly
                // kMaxListedMembers fit; one more match fails the listing, and the lines gathered
                // so far are dropped.
                if (m_members.size() >= kMaxListedMembers) {
                    read = false;
                    failure(CompressedProblem::Damaged,
                            "more than " + std::to_string(kMaxListedMembers) + " members", 0);
                    break;
                }
                // One encrypted member among the matches is enough to turn the whole result into
                // kListPassword; those the masks leave out are skipped before this.
                m_password = m_password || member.encrypted;

                // The CRC-32 comes from the zip directory where there is one; every other
                // kind keeps none that libarchive tells, so it is computed over the data.
                std::string crcText;
                std::int64_t size = member.size;
                if (member.hasStoredCrc) {
                    crcText = crc32Hex(member.storedCrc);
                } else if (!member.encrypted && crcBudget > 0) {
                    Crc32Accumulator crc;
                    std::int64_t count = 0;
                    // Reading stops once the count passes what is left of the budget. With 1 GiB
                    // in all, a member of 700 MiB leaves 324 MiB; a second of 700 MiB is stopped
                    // just past that, gets no CRC and takes the budget below zero, so later
                    // members are not read at all. Stored CRCs are still shown, as they cost no
                    // reading.
                    const auto result = reader.readData([&](const char* data, std::size_t n) {
                        crc.update(data, n);
                        count += static_cast<std::int64_t>(n);
                        return count <= crcBudget;
                    });
                    if (result == ArchiveReader::DataResult::Failed) {
                        read = false;
                        failure(problemOf(reader.status()), reader.errorText(), 0);
                        break;
                    }
                    crcBudget -= count;
                    if (result == ArchiveReader::DataResult::Encrypted) {
                        m_password = true;
                    } else if (result == ArchiveReader::DataResult::Done) {
                        crcText = crc32Hex(crc.value());
                        // A negative size means that the archive does not tell it; a complete read
                        // has just counted it. Without one the size field stays empty.
                        if (size < 0) {
                            size = count;
                        }
                    }
                }

                std::string type = typeNames.of(member.name);
                // The total is unknown until the last member, so "3/" is written now and becomes
                // "3/12" in the pass after the loop. Numbers count kept members, not all those in
                // the archive.
                if (numbering) {
                    type += " " + std::to_string(m_members.size() + 1) + "/";
                }
                m_members.push_back(JoinStringsChar(
                    {listedName(member.name), size >= 0 ? std::to_string(size) : std::string(),
                     type, formatTime(member), attributeLetters(member.attributes, mark), crcText},
                    '\t'));
            }
            // A list cut short by an error would look complete, so it is emptied instead.
            if (!read) {
                m_members.clear();
            } else if (numbering) {
                const std::string total = std::to_string(m_members.size());
                for (std::string& line : m_members) {
                    const std::string type = GetField(line, 3, '\t');
                    if (!type.empty() && type.back() == '/') {
                        SetField(line, 3, '\t', type + total);
                    }
                }
            }
        }
    }

    // An earlier, more specific problem is kept; the result is kListPassword either way. This
    // returns before sorting, and lines already gathered may remain in members(), so callers
    // should go by the result.
    if (m_password) {
        if (m_problem == CompressedProblem::None) {
            failure(CompressedProblem::Password, "password-protected archive", 0);
        }
        return kListPassword;
    }
    if (sort) {
        // Whole lines are compared, beginning with the name; lines that compare equal keep their
        // archive order. Sorting comes after numbering, so the numbers still tell the order in the
        // archive.
        std::stable_sort(
            m_members.begin(), m_members.end(),
            [](const std::string& a, const std::string& b) { return compareTextAscii(a, b) < 0; });
    }
    return reportEmpty && m_members.empty() ? kListNothingFound : kListOk;
}

// Passes the data to sink as it is unpacked, so a sink may have received part of a member when
// this fails; each caller has to discard that part itself. crc, size and storedName are filled
// only on success. A sink returns false to stop, which is reported as WriteFailed.
int Tcompressedfile::extract(const std::string& archive, const std::string& member, bool wantCrc,
                             const Sink& sink, std::uint32_t& crc, std::int64_t& size,
                             std::string& storedName) {
    m_problem = CompressedProblem::None;
    m_error.clear();
    crc = 0;
    size = 0;
    storedName.clear();

    ArchiveReader reader;
    if (!reader.open(archive)) {
        return failure(problemOf(reader.status()), reader.errorText(),
                       reader.status() == ArchiveStatus::Encrypted ? kExtractPassword
                                                                   : kExtractFailed);
    }
    const std::string wanted = matchForm(member);
    ArchiveMember found;
    for (;;) {
        const int next = reader.next(found);
        if (next == 0) {
            return failure(CompressedProblem::NoMember, "no member named \"" + member + "\"",
                           kExtractFailed);
        }
        if (next < 0) {
            return failure(problemOf(reader.status()), reader.errorText(),
                           reader.status() == ArchiveStatus::Encrypted ? kExtractPassword
                                                                       : kExtractFailed);
        }
        // The first match wins: of two members "A.txt" and "a.txt", either name extracts the one
        // stored first.
        if (found.isFile && sameTextAscii(matchForm(found.name), wanted)) {
            break;
        }
    }
    if (found.encrypted) {
        return failure(CompressedProblem::Password, "password-protected member", kExtractPassword);
    }
    const std::string tooLarge =
        "member larger than " + std::to_string(kMaxMemberSize >> 20) + " MiB";
    // Refuses by the stated size before unpacking anything. An unknown size is negative and
    // passes, so the running count below has to enforce the limit too.
    if (found.size > kMaxMemberSize) {
        return failure(CompressedProblem::TooLarge, tooLarge, kExtractFailed);
    }

    Crc32Accumulator check;
    std::int64_t count = 0;
    bool overLimit = false;
    bool sinkFailed = false;
    const auto result = reader.readData([&](const char* data, std::size_t n) {
        // Tested before the block is handed on, so a sink never receives more than kMaxMemberSize
        // bytes in total; ExtractToStream's buffer growth relies on this.
        if (count + static_cast<std::int64_t>(n) > kMaxMemberSize) {
            overLimit = true;
            return false;
        }
        count += static_cast<std::int64_t>(n);
        if (wantCrc) {
            check.update(data, n);
        }
        if (!sink(data, n)) {
            sinkFailed = true;
            return false;
        }
        return true;
    });
    switch (result) {
    case ArchiveReader::DataResult::Encrypted:
        return failure(CompressedProblem::Password, "password-protected member", kExtractPassword);
    case ArchiveReader::DataResult::Failed:
        return failure(CompressedProblem::Damaged, reader.errorText(), kExtractFailed);
    case ArchiveReader::DataResult::Stopped:
        // Both limits stop the reader in the same way; the flags set in the callback tell which it
        // was.
        if (overLimit) {
            return failure(CompressedProblem::TooLarge, tooLarge, kExtractFailed);
        }
        return failure(CompressedProblem::WriteFailed,
                       sinkFailed ? "the member could not be written" : "extraction stopped",
                       kExtractFailed);
    case ArchiveReader::DataResult::Done:
        break;
    }
    // Counts as a failure, so extractIntoFolder does not go on to replace an existing file with an
    // empty one.
    if (count == 0) {
        return failure(CompressedProblem::EmptyMember, "the member is empty", kExtractFailed);
    }
    // Set before the caller has stored the result: a failing rename or stream write afterwards
    // leaves these values filled, so go by the result code.
    size = count;
    crc = wantCrc ? check.value() : 0;
    // The name as stored, which may differ from the requested one in case, separators and control
    // characters.
    storedName = found.name;
    return kExtractOk;
}

// The member is gathered whole in m_buffer and only then written to target, so a damaged or
// encrypted member leaves target untouched.
int Tcompressedfile::ExtractToStream(const std::string& archive, const std::string& member,
                                     bool wantCrc, MemoryStream& target, std::uint32_t& crc,
                                     std::int64_t& size) {
    m_buffer.clear();
    // Asks for the previous member's memory back before the next is unpacked, as clear alone keeps
    // the capacity.
    m_buffer.shrink_to_fit();
    std::string storedName;
    const int result = extract(
        archive, member, wantCrc,
        [this](const char* data, std::size_t n) {
            // Grown by hand so that the buffer never holds more than the limit (a
            // doubling string could reserve twice that for a member just below it).
            const std::size_t needed = m_buffer.size() + n;
            const auto limit = static_cast<std::size_t>(kMaxMemberSize);
            try {
                if (needed > m_buffer.capacity()) {
                    // Doubles until the limit cuts in: with 200 MiB reserved and 201 needed, 400
                    // is lowered to 256. needed itself cannot exceed the limit, because extract
                    // checks each block first.
                    m_buffer.reserve(std::min(limit, std::max(needed, m_buffer.capacity() * 2)));
                }
                m_buffer.append(data, n);
            } catch (const std::bad_alloc&) {
                // Running out of memory ends as an ordinary WriteFailed result instead of an
                // exception passing through the reader.
                return false;
            }
            return true;
        },
        crc, size, storedName);
    if (result != kExtractOk) {
        // Drops the partial data, so that buffer() does not offer half a member.
        m_buffer.clear();
        return result;
    }
    if (target.write(m_buffer.data(), static_cast<std::int64_t>(m_buffer.size())) !=
        static_cast<std::int64_t>(m_buffer.size())) {
        return failure(CompressedProblem::WriteFailed, "the member could not be stored",
                       kExtractFailed);
    }
    target.seek(0);
    return kExtractOk;
}

int Tcompressedfile::extractIntoFolder(const std::string& archive, const std::string& member,
                                       bool wantCrc, const std::string& folder, std::string& name,
                                       std::uint32_t& crc, std::int64_t& size) {
    // Written under a temporary name and renamed when whole, so a link at the
    // target is replaced, never written through, and a failure leaves nothing.
    ReplacingFile file;
    std::string error;
    // Opened before the archive is touched, so a folder that cannot be written is reported without
    // unpacking. Each return before a successful commit leaves the clean-up to the destructor of
    // file.
    if (!file.open(folder, error)) {
        return failure(CompressedProblem::WriteFailed, folder + ": " + error, kExtractFailed);
    }
    std::string storedName;
    const int result = extract(
        archive, member, wantCrc,
        [&file](const char* data, std::size_t n) { return file.write(data, n); }, crc, size,
        storedName);
    if (result != kExtractOk) {
        // Replaces extract's general text with the system's reason, such as a full disk.
        if (m_problem == CompressedProblem::WriteFailed) {
            m_error = folder + ": " + file.writeError();
        }
        return result;
    }
    // The stored name decides, not the requested one: asking for "docs/readme.txt" may produce
    // "ReadMe.TXT". Its last part is checked again here, since joining ".." or "" to the folder
    // would not name a file.
    if (name.empty()) {
        name = std::string(lastPart(storedName));
        if (!usableFileName(name)) {
            return failure(CompressedProblem::BadMemberName,
                           "\"" + storedName + "\" is no usable file name", kExtractFailed);
        }
    }
    if (!file.commit(name, error)) {
        return failure(CompressedProblem::WriteFailed, folder + name + ": " + error,
                       kExtractFailed);
    }
    return kExtractOk;
}

int Tcompressedfile::extractToFile(const std::string& archive, const std::string& member,
                                   bool wantCrc, const std::string& path, std::uint32_t& crc,
                                   std::int64_t& size) {
    // Cleared here too, because the refusals below return before extract would do it.
    crc = 0;
    size = 0;
    const std::size_t slash = path.find_last_of('/');
    // The slash stays with the folder, as extractIntoFolder expects: "out/a.txt" gives "out/" and
    // "a.txt", while a bare "a.txt" gives "./". A path ending in "/" leaves an empty name and is
    // refused.
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!usableFileName(name)) {
        return failure(CompressedProblem::BadMemberName, "not a file name", kExtractFailed);
    }
    // The member takes the name's place by a rename: a FIFO, a device or a
    // folder of that name (or a link to one) would be replaced, so it is
    // refused and left as it is.
    struct stat existing {};
    // stat follows links, so a link to a device is refused like the device itself, while a link to
    // a regular file passes and is itself replaced. When stat fails, for a new name or a dangling
    // link, extraction goes ahead.
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return failure(CompressedProblem::WriteFailed,
                       S_ISDIR(existing.st_mode) ? "is a folder, not a file; left as it is"
                                                 : "is not a regular file; left as it is",
                       kExtractFailed);
    }
    return extractIntoFolder(archive, member, wantCrc, folder, name, crc, size);
}

int Tcompressedfile::ExtractToTemporaryFile(const std::string& archive, const std::string& member,
                                            bool wantCrc, std::string& path, std::uint32_t& crc,
                                            std::int64_t& size) {
    path.clear();
    crc = 0;
    size = 0;
    // The member's name comes from someone else's file: only its last part is used,
    // and a name that is no file name is refused.
    if (!usableFileName(lastPart(member))) {
        return failure(CompressedProblem::BadMemberName,
                       "\"" + member + "\" is no usable file name", kExtractFailed);
    }
    // A folder set through setTempFolder must still exist at this point, as only its pointer is
    // kept.
    TempFolder& folder = m_tempFolder != nullptr ? *m_tempFolder : TempFolder::program();
    const std::string unzip = folder.unzipDirectory();
    if (unzip.empty()) {
        return failure(CompressedProblem::TempFolder, kTempFolderMissing, kExtractFailed);
    }
    // Left empty so that extractIntoFolder names the file after the stored member and hands that
    // name back. A file of the same name from an earlier extraction is replaced.
    std::string name;
    const int result = extractIntoFolder(archive, member, wantCrc, unzip, name, crc, size);
    // path stays empty on failure, so it never points to a file that was not made.
    if (result == kExtractOk)
        path = unzip + name;
    return result;
}

std::string ChooseMember(const std::string& archive, const std::string& masks,
                         const MemberChooser& chooser) {
    Tcompressedfile file;
    // reportEmpty is set so that an empty list, whether from a failure or from masks that match
    // nothing, arrives as kListNothingFound and gets a message below.
    const int result = file.ListMembers(archive, true, false, true, false, masks);
    if (result == kListNothingFound) {
        // A file that could not be read says why, as shelvio-cli does; a
        // readable archive without a matching member says that.
        const CompressedProblem problem = file.problem();
        if (problem == CompressedProblem::None || problem == CompressedProblem::Password) {
            programUserInterface().showMessage(kNoCompressedFileFound);
        } else {
            programUserInterface().showMessage(archive + ": " + file.errorText());
        }
        return {};
    }
    // A password-protected archive ends here silently, as does a call without a chooser.
    if (result != kListOk || !chooser) {
        return {};
    }
    const int index = chooser(archive, file.members());
    // Covers Cancel (-1) as well as an index past the list.
    if (index < 0 || index >= file.MemberCount()) {
        return {};
    }
    // Field 1 is the name as listed, with "?" for control characters; the extraction methods
    // accept it in that form.
    return GetField(file.members()[static_cast<std::size_t>(index)], 1, '\t');
}
