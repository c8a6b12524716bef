#include "importers/folderscan.h"

#include "archives/archivereader.h"
#include "catalogue/catalogcolumns.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/flags.h"
#include "catalogue/running.h"
#include "engine/crc32.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "engine/regularfile.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"
#include "importers/standardcolumns.h"
#include "spectrum/contentfingerprint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kProgramCategories =
    kCategorySnapshot | kCategoryTape | kCategoryDiskImage | kCategoryMicrodrive;

// The archives a scan opens: those of the formats table, and 7z files, which
// the archive reader opens as well.
bool isScannedArchive(std::string_view fileName) {
    if (IsCompressedArchive(fileName))
        return true;
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && sameTextAscii(fileName.substr(dot + 1), "7z");
}

// The key of one scanned location. mergeScan builds the same key from a table line, so both sides
// must write the folder without its trailing slash and the archive in the same form. The line
// break keeps "ab" + "c" apart from "a" + "bc"; it cannot occur inside scanned names, as
// fitsInARow refuses those.
std::string seenKey(std::string_view folder, std::string_view fileName, std::string_view archive) {
    std::string key(folder);
    key += '\n';
    key += fileName;
    key += '\n';
    key += archive;
    return key;
}

std::string Row(const std::string& folder, const std::string& fileName, const std::string& archive,
                const std::string& number, std::int64_t size, const std::string& crc,
                const std::string& content) {
    std::string name, year, publisher;
    const std::size_t slash = fileName.find_last_of("/\\");
    nameParts(slash == std::string::npos ? std::string_view(fileName)
                                         : std::string_view(fileName).substr(slash + 1),
              name, year, publisher);
    std::string row;
    for (const std::string* field : {&folder, &fileName, &archive, &number}) {
        row += *field;
        row += '\t';
    }
    row += size >= 0 ? std::to_string(size) : std::string();
    row += '\t' + crc + '\t' + name + '\t' + year + '\t' + publisher + '\t' + content;
    return row;
}

// A TAB, CR or LF would break the row: such names are not taken.
bool fitsInARow(std::string_view text) {
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

// How many folder entries the listing looks at between two progress calls.
constexpr int kEntriesPerProgress = 64;
// How many bytes of one file or member are read between two progress calls.
constexpr std::int64_t kBytesPerProgress = 4 * 1024 * 1024;

class Scanner {
public:
    Scanner(FolderScanResult& scan, bool withArchives, Progress& progress)
        : m_scan(scan), m_withArchives(withArchives), m_progress(progress) {}

    // Lists the program files and archives under path; false when the user
    // stopped the listing.
    bool collect(const fs::path& path) {
        if (++m_entries % kEntriesPerProgress == 0) {
            m_progress.SetPosition(0);
            if (m_progress.Stopped())
                return false;
        }
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error) {
            problem(path.string(), error.message());
            return true;
        }
        if (fs::is_directory(status)) {
            std::vector<fs::path> entries;
            fs::directory_iterator it(path, error);
            if (error) {
                problem(path.string(), error.message());
                return true;
            }
            for (const fs::directory_entry& entry : it)
                entries.push_back(entry.path());
            std::sort(entries.begin(), entries.end());
            for (const fs::path& entry : entries) {
                // Links to folders are not followed: they may lead in a circle.
                if (fs::is_symlink(fs::symlink_status(entry, error)) &&
                    fs::is_directory(fs::status(entry, error)))
                    continue;
                if (!collect(entry))
                    return false;
            }
        } else if (fs::is_regular_file(status)) {
            const std::string name = path.filename().string();
            if (isSpectrumProgram(name) || (m_withArchives && isScannedArchive(name)))
                m_files.push_back(path);
        }
        return true;
    }

    const std::vector<fs::path>& files() const { return m_files; }

    // Reads the file at position in the list; false when the user stopped the
    // scan while it was read.
    bool runScan(const fs::path& path, int position) {
        m_position = position;
        const std::string folder = std::string(folderWithoutSlash(path.parent_path().string()));
        const std::string name = path.filename().string();
        if (!fitsInARow(folder) || !fitsInARow(name)) {
            problem(path.string(), "the name holds a tab or line break");
            return true;
        }
        if (isSpectrumProgram(name))
            return scanFile(path, folder, name);
        return scanArchive(path, folder, name);
    }

private:
    void problem(const std::string& path, const std::string& reason) {
        m_scan.problems.push_back(path + ": " + reason);
    }

    void add(const std::string& folder, const std::string& fileName, const std::string& archive,
             const std::string& number, std::int64_t size, const std::string& crc,
             const std::string& content) {
        m_scan.rows.push_back(Row(folder, fileName, archive, number, size, crc, content));
        m_scan.seen.insert(seenKey(folder, fileName, archive));
    }

    // True when the user stopped the scan; looked at every kBytesPerProgress
    // bytes of a long file or member.
    bool stoppedWhileReading(std::int64_t before, std::int64_t after) {
        if (before / kBytesPerProgress == after / kBytesPerProgress)
            return false;
        m_progress.SetPosition(m_position);
        return m_progress.Stopped();
    }

    bool scanFile(const fs::path& path, const std::string& folder, const std::string& name) {
        // The listing saw a regular file, but it may have been swapped for a
        // named pipe since: the type is checked on the open file.
        const Result<int> opened = openRegularFile(path.string());
        if (!opened) {
            problem(path.string(), opened.errorString());
            return true;
        }
        const int fd = *opened;
        Crc32Accumulator crc;
        std::int64_t size = 0;
        // The bytes for the content fingerprint; a file larger than any
        // Spectrum program gets none.
        std::string bytes;
        bool keepBytes = true;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                problem(path.string(), std::strerror(errno));
                ::close(fd);
                return true;
            }
            if (got == 0)
                break;
            crc.update(buffer, static_cast<std::size_t>(got));
            size += got;
            if (keepBytes && size <= kMaxMemberBytes) {
                bytes.append(buffer, static_cast<std::size_t>(got));
            } else if (keepBytes) {
                keepBytes = false;
                std::string().swap(bytes);
            }
            if (stoppedWhileReading(size - got, size)) {
                ::close(fd);
                return false;
            }
        }
        ::close(fd);
        add(folder, name, std::string(), std::string(), size, crc32Hex(crc.value()),
            keepBytes ? crc32Hex(contentFingerprint(name, bytes)) : std::string());
        return true;
    }

    bool scanArchive(const fs::path& path, const std::string& folder, const std::string& name) {
        ArchiveReader reader;
        if (!reader.open(path.string())) {
            problem(path.string(), reader.errorText());
            return true;
        }
        const std::string archive = name + "\\";
        ArchiveMember member;
        int number = 0;
        int result;
        while ((result = reader.next(member)) == 1) {
            if (!member.isFile)
                continue;
            ++number;
            if (!isSpectrumProgram(member.name) || !fitsInARow(member.name))
                continue;
            std::string crc, content;
            std::int64_t size = member.size;
            if (member.hasStoredCrc)
                crc = crc32Hex(member.storedCrc);
            // A member that unpacks beyond any Spectrum file is not read to its
            // end: a few kilobytes of packed zeros can unpack to gigabytes. The
            // rest of the archive is left too, as reaching the next member
            // would unpack the same data again.
            if (member.size > kMaxMemberBytes) {
                tooLarge(path, member.name);
                return true;
            }
            // The member's bytes give its CRC where the archive keeps none, and
            // its content fingerprint.
            std::string bytes;
            bool stopped = false;
            const auto done = reader.readData([&](const char* data, std::size_t length) {
                const auto before = static_cast<std::int64_t>(bytes.size());
                const std::int64_t read = before + static_cast<std::int64_t>(length);
                if (read > kMaxMemberBytes)
                    return false;
                bytes.append(data, length);
                stopped = stoppedWhileReading(before, read);
                return !stopped;
            });
            if (stopped)
                return false;
            if (done == ArchiveReader::DataResult::Stopped) {
                tooLarge(path, member.name);
                return true;
            }
            if (done == ArchiveReader::DataResult::Done) {
                size = static_cast<std::int64_t>(bytes.size());
                if (crc.empty())
                    crc = crc32Hex(Crc32(bytes.data(), size));
                content = crc32Hex(contentFingerprint(member.name, bytes));
            } else if (done == ArchiveReader::DataResult::Failed) {
                problem(path.string(), member.name + ": " + reader.errorText());
                return true;
            }
            add(folder, member.name, archive, std::to_string(number), size, crc, content);
        }
        if (result < 0)
            problem(path.string(), reader.errorText());
        return true;
    }

    void tooLarge(const fs::path& path, const std::string& member) {
        problem(path.string(), member + ": unpacks to more than " +
                                   std::to_string(kMaxMemberBytes / (1024 * 1024)) +
                                   " MiB, no Spectrum file is that large; the rest of the "
                                   "archive is not read");
    }

    FolderScanResult& m_scan;
    bool m_withArchives;
    Progress& m_progress;
    int m_entries = 0;
    int m_position = 0;
    std::vector<fs::path> m_files;
};

} // namespace

bool isSpectrumProgram(std::string_view fileName) {
    return (FormatCategories(fileName) & kProgramCategories) != 0;
}

// Splits a file name into title, year and publisher. "Jetpac (1983)(Ultimate)[a].tap" loses its
// extension, then the first " (" at 6 leaves "1983)(Ultimate)[a]": the ")" at 4 closes the year,
// and the text from 6 up to the next ")" at 14 is the publisher. If any part of the pattern is
// missing, the whole base name is the title and the other two stay empty. Only the first " (" is
// tried, so "Game (Demo) (1984)(X)" is not split.
void nameParts(std::string_view fileName, std::string& name, std::string& year,
               std::string& publisher) {
    const std::size_t dot = fileName.rfind('.');
    // A dot at the very start begins no extension: ".tap" stays whole, as its title would be empty
    // otherwise.
    std::string_view base =
        dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    year.clear();
    publisher.clear();
    // "Title (1984)(Publisher)[tags]": the year is four digits, or digits ending in "x".
    const std::size_t open = base.find(" (");
    if (open != std::string_view::npos && open > 0) {
        const std::string_view rest = base.substr(open + 2);
        const std::size_t close = rest.find(')');
        // The size is tested before rest[5] is read, as a name may end right after the year's
        // bracket.
        if (close == 4 && rest.size() > 5 && rest[5] == '(') {
            const std::string_view candidate = rest.substr(0, 4);
            const bool isYear =
                std::all_of(
                    candidate.begin(), candidate.end(),
                    [](char c) { return (c >= '0' && c <= '9') || c == 'x' || c == 'X'; }) &&
                candidate[0] >= '0' && candidate[0] <= '9';
            const std::size_t end = rest.find(')', 6);
            if (isYear && end != std::string_view::npos) {
                year = std::string(candidate);
                publisher = std::string(rest.substr(6, end - 6));
                base = base.substr(0, open);
            }
        }
    }
    name = std::string(base);
}

FolderScanResult scanFiles(const std::vector<std::string>& paths, bool withArchives,
                           Progress& progress) {
    FolderScanResult scan;
    Scanner scanner(scan, withArchives, progress);
    {
        // The number of files is not known yet: the bar only shows that work goes on.
        ProgressScope listing(progress, 0, kListingCaption, true);
        for (const std::string& path : paths) {
            std::error_code error;
            fs::path absolute = fs::absolute(fs::path(path), error).lexically_normal();
            if (error)
                absolute = fs::path(path);
            if (absolute.has_filename() == false && absolute.has_parent_path())
                absolute = absolute.parent_path();
            if (!scanner.collect(absolute)) {
                scan.problems.clear();
                scan.stopped = true;
                return scan;
            }
        }
    }
    const std::vector<fs::path>& files = scanner.files();
    ProgressScope scope(progress, static_cast<int>(files.size()), kScanningCaption, true);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool finished = scanner.runScan(files[i], static_cast<int>(i));
        progress.SetPosition(static_cast<int>(i + 1));
        if (!finished || progress.Stopped()) {
            scan.stopped = true;
            break;
        }
    }
    return scan;
}

MergeResult mergeScan(CatalogueDocument& document, const FolderScanResult& scan,
                      Progress& progress) {
    if (scan.stopped) {
        MergeResult stopped;
        stopped.stopped = true;
        return stopped;
    }
    TDatabaseGrid& games = document.DetectionTable();
    for (const std::string& column : splitFields(kScanDestinations, '|'))
        addStandardColumn(games, column);
    if (games.ColumnIndex(kContentCrcColumn) < 0) {
        games.AddColumn(kContentCrcColumn, "Text");
        ApplyColumnRoles(games);
    }
    // A scanned file was there a moment ago: only lines whose location differs
    // from the scanned one (a folder line in another letter case) are looked at.
    const auto fileCheck = document.CheckLineFile;
    document.CheckLineFile = [&scan, &fileCheck](TDatabaseGrid& table, int row) {
        const int dirCol = table.ColumnIndex("Directory");
        const std::string folder = std::string(folderWithoutSlash(
            dirCol >= 0 ? std::string(table.displayText(dirCol, row)) : std::string()));
        if (scan.seen.count(seenKey(folder, table.cell(table.ColumnIndex("File name"), row),
                                    table.cell(table.ColumnIndex("Archive"), row))) > 0)
            return kFilePresent;
        return fileCheck ? fileCheck(table, row) : LoadLine(false, table, row, kLoadCheckOnly);
    };
    struct Restore {
        CatalogueDocument& document;
        std::function<int(TDatabaseGrid&, int)> check;
        ~Restore() { document.CheckLineFile = std::move(check); }
    } restore{document, fileCheck};
    MergeResult result = MergeImportRows(document, scan.rows, 0, kScanDestinations, progress);
    // The files the scan could not read ("PATH: why") count as skipped.
    for (const std::string& problem : scan.problems)
        result.skipped.push_back({problem, std::string()});
    return result;
}
