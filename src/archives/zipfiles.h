#pragma once
// Members of compressed files: listing them, extracting one into memory, into a
// file or into the temporary folder, and choosing one. Results are the small codes
// the catalogue relies on; problem() and errorText() tell the cause of a failure.

#include "engine/velmora.h"

#include <cstdint>
#include <functional>
#include <string>

class MemoryStream;
class TempFolder;

// ListMembers results.
inline constexpr int kListOk = 0;
inline constexpr int kListPassword = 2;
inline constexpr int kListNothingFound = 3;
// Extraction results.
inline constexpr int kExtractOk = 0;
inline constexpr int kExtractPassword = 1;
inline constexpr int kExtractFailed = 2;

enum class CompressedProblem {
    None,
    Missing,       // no such file
    Unreadable,    // cannot be opened or read
    NotAnArchive,  // not a kind this program reads (by extension or by contents)
    Password,      // password-protected
    Damaged,       // damaged or truncated
    NoMember,      // no member of that name
    EmptyMember,   // the member holds no bytes
    TooLarge,      // above kMaxMemberSize
    BadMemberName, // no usable file name ("", ".", "..")
    TempFolder,    // kTempFolderMissing
    WriteFailed,   // the target could not be written
};

// Whether the archive reader can read a file of this name's kind (by its
// extension): zip (and jar, pk3), 7z, rar, lha/lzh, cab, tar (and tgz, tbz),
// and the single compressed files gz, bz, bz2, z, uu, uue. Other archive kinds
// of the formats table are listed by name only.
bool isReadableArchive(std::string_view fileName);

class Tcompressedfile final {
public:
    // No member is extracted beyond this size: a damaged or hostile archive may
    // claim, or unpack to, any size.
    static constexpr std::int64_t kMaxMemberSize = std::int64_t{256} << 20;

    Tcompressedfile();
    ~Tcompressedfile();
    Tcompressedfile(const Tcompressedfile&) = delete;
    Tcompressedfile& operator=(const Tcompressedfile&) = delete;

    // Lists the file members whose names match one of the masks (";"-separated,
    // "*" and "?" wildcards, any case; a mask without a folder matches the name
    // without its folder; "*.*" matches every name) as lines of six TAB-separated
    // fields: name, unpacked size, type name (with numbering " k/n"), date and time,
    // attribute letters RHSA (with the mark flag followed by "U"), CRC-32.
    // kListOk (also for a missing file or a file of no archive kind: the list is
    // then empty), kListPassword, or kListNothingFound when reportEmpty is set and
    // nothing matched.
    int ListMembers(const std::string& archive, bool reportEmpty, bool mark, bool sort,
                    bool numbering, const std::string& masks);
    int MemberCount() const { return static_cast<int>(m_members.size()); }
    const StringList& members() const { return m_members; }

    // Extracts the member (names match in any case, "/" and "\" alike) into target
    // at its position, then sets the target to position 0. The CRC-32 of the data
    // when wantCrc, else 0. kExtractOk, kExtractPassword or kExtractFailed (also for
    // an empty member).
    int ExtractToStream(const std::string& archive, const std::string& member, bool wantCrc,
                        MemoryStream& target, std::uint32_t& crc, std::int64_t& size);
    // The same into a file at path: written under a temporary name in its folder and
    // renamed over path, so a link at path is replaced, never written through.
    // A path that names something other than a regular file (a FIFO, a device,
    // a folder, or a link to one) is refused and left as it is.
    int extractToFile(const std::string& archive, const std::string& member, bool wantCrc,
                      const std::string& path, std::uint32_t& crc, std::int64_t& size);
    // The same into the temporary folder's "unzip" folder, under the member's name
    // without its inner path; path is set to the file made.
    int ExtractToTemporaryFile(const std::string& archive, const std::string& member, bool wantCrc,
                               std::string& path, std::uint32_t& crc, std::int64_t& size);
    // The bytes of the last member ExtractToStream extracted.
    const std::string& buffer() const { return m_buffer; }

    // The temporary folder ExtractToTemporaryFile uses (not owned); the program's
    // when none is set.
    void setTempFolder(TempFolder* folder) { m_tempFolder = folder; }

    CompressedProblem problem() const { return m_problem; }
    // A short English text of the last failure; empty after a success.
    const std::string& errorText() const { return m_error; }

private:
    using Sink = std::function<bool(const char*, std::size_t)>;
    int extract(const std::string& archive, const std::string& member, bool wantCrc,
                const Sink& sink, std::uint32_t& crc, std::int64_t& size, std::string& storedName);
    int failure(CompressedProblem problem, std::string text, int result);
    // Extracts into a new file in folder (ending in "/") named name, or, when name
    // is empty, named after the stored member's last part (name is set to it).
    int extractIntoFolder(const std::string& archive, const std::string& member, bool wantCrc,
                          const std::string& folder, std::string& name, std::uint32_t& crc,
                          std::int64_t& size);

    StringList m_members;
    std::string m_buffer;
    bool m_password = false;
    TempFolder* m_tempFolder = nullptr;
    CompressedProblem m_problem = CompressedProblem::None;
    std::string m_error;
};

// The member-choice dialog, as the window supplies it: shows the member lines
// (the fields of ListMembers) and returns the index of the chosen line, or -1
// when the user cancels.
using MemberChooser = std::function<int(const std::string& archive, const StringList& memberLines)>;

// The message when an archive holds no member matching the masks.
inline constexpr char kNoCompressedFileFound[] = "No compressed file found!";

// Lists the matching members (sorted, without numbering or mark) and lets chooser
// pick one. Returns the chosen member's name; empty on Cancel, for a
// password-protected archive (no message), and when nothing matches (after
// kNoCompressedFileFound through programUserInterface()).
std::string ChooseMember(const std::string& archive, const std::string& masks,
                         const MemberChooser& chooser);

// True when name (or, for a mask without a folder, name's last part) matches one of
// the ";"-separated masks: "*" any run, "?" one character, ASCII letters in any case.
bool memberMatchesMasks(std::string_view name, std::string_view masks);
