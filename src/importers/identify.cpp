/*
 * Matches games lines to DAT entries by size and CRC-32, groups lines of equal content, and
 * reports which of a DAT's games the catalogue holds. identifyLines builds a DatIndex, takes each
 * line's key from its cells or from the bytes readLineBytes returns, and writes the entry's
 * identity into the line. duplicateGroups and haveMiss read only cells, so they see what an
 * earlier identifyLines run stored there. Rows count from 1, DAT and game indexes from 0. A file
 * that can't be read yields a problem text and does not end the pass.
 */
#include "importers/identify.h"

#include "archives/archivereader.h"
#include "archives/zipfiles.h"
#include "catalogue/catalogcolumns.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/flags.h"
#include "catalogue/linefile.h"
#include "engine/asciitext.h"
#include "engine/crc32.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "engine/stream.h"
#include "importers/datname.h"
#include "importers/folderscan.h"
#include "importers/importmerge.h"
#include "importers/standardcolumns.h"
#include "spectrum/contentfingerprint.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

// No file larger than a member may be is read whole.
constexpr std::int64_t kMaxFileSize = Tcompressedfile::kMaxMemberSize;

// The text must be longer than the suffix, so a file named just ".gz" does not count as packed,
// and cutting the suffix never leaves an empty name.
bool endsWithText(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() &&
           sameTextAscii(text.substr(text.size() - suffix.size()), suffix);
}

// ".gz" or ".bz2": the length of the suffix, else 0.
std::size_t packedSuffix(std::string_view name) {
    if (endsWithText(name, ".gz"))
        return 3;
    if (endsWithText(name, ".bz2"))
        return 4;
    return 0;
}

// Checks and reads through one descriptor, so the size and type tested are those of the file that
// is read. An empty file succeeds with empty bytes. After a failed read, bytes may hold part of
// the file padded with zeros, so callers must go by the return value.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        problem = "not a regular file of at most 256 MiB";
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A read may return fewer bytes than asked for, so each pass goes on at done; a signal
        // (EINTR) only repeats the call.
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // errno becomes text before close, which may change it. A result of 0 means the file
            // ended before the size fstat gave.
            problem = got < 0 ? std::strerror(errno) : "the file became shorter while read";
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

// Unpacks the one file of a .gz or .bz2 file.
bool unpackSingle(const std::string& path, std::string& bytes, std::string& problem) {
    ArchiveReader reader;
    ArchiveMember member;
    // Only the first member is read; any result of next other than 1 counts as a failure.
    if (!reader.open(path) || reader.next(member) != 1) {
        problem = reader.errorText();
        return false;
    }
    bytes.clear();
    const ArchiveReader::DataResult result =
        reader.readData([&bytes](const char* data, std::size_t length) {
            // The limit is tested before appending, so bytes never grows past it. Returning false
            // ends the unpacking as Stopped, which gets its own problem text below.
            if (static_cast<std::int64_t>(bytes.size() + length) > kMaxFileSize)
                return false;
            bytes.append(data, length);
            return true;
        });
    if (result != ArchiveReader::DataResult::Done) {
        problem = result == ArchiveReader::DataResult::Stopped ? "unpacks to over 256 MiB"
                                                               : reader.errorText();
        return false;
    }
    return true;
}

// Accepts only a whole, non-negative decimal number: "49179" passes, while "", "-1", "12 KB" and "
// 12" fail. A failed parse may still have changed size (as "-1" does), so it counts only when the
// result is true.
bool parseCellSize(std::string_view text, std::int64_t& size) {
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc() && end == text.data() + text.size() && size >= 0;
}

bool parseCellCrc(std::string_view text, std::uint32_t& crc) {
    // Eight hex digits fill 32 bits, so longer text is refused. A prefix fails as well: in "0x1F"
    // the parse ends at the "x".
    if (text.empty() || text.size() > 8)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), crc, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// In a catalogue without an "ID" column, the row number names the line.
std::string lineId(const TDatabaseGrid& games, int idCol, int row) {
    return idCol >= 0 ? std::string(games.cell(idCol, row)) : std::to_string(row);
}

} // namespace

// Gathers the files that have a CRC and a size, sorts them and folds equal keys into one slot. The
// index keeps a reference to dats and stores positions in it, so the vector must outlive the index
// and stay unchanged.
DatIndex::DatIndex(const std::vector<DatFile>& dats) : m_dats(dats) {
    std::vector<Slot> all;
    for (std::size_t d = 0; d < dats.size(); ++d)
        for (std::size_t g = 0; g < dats[d].games.size(); ++g)
            for (const DatRom& rom : dats[d].games[g].roms)
                if (rom.hasCrc && rom.size >= 0)
                    all.push_back({rom.size, rom.crc, {int(d), int(g), 1}});
    // A stable sort keeps the entries of one size and CRC in DAT order.
    std::stable_sort(all.begin(), all.end(), [](const Slot& a, const Slot& b) {
        return a.size != b.size ? a.size < b.size : a.crc < b.crc;
    });
    // Example: the sorted entries of one key are DAT 0 game 3, DAT 0 game 3 and DAT 1 game 7. The
    // first opens the slot, the second equals its predecessor and is skipped, the third raises
    // games to 2. Looking one entry back is enough because the stable sort leaves a game's entries
    // of one key side by side.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Slot& slot = all[i];
        if (m_slots.empty() || m_slots.back().size != slot.size || m_slots.back().crc != slot.crc) {
            m_slots.push_back(slot);
        } else if (all[i - 1].entry.dat != slot.entry.dat ||
                   all[i - 1].entry.game != slot.entry.game) {
            // A game listing one file twice counts once.
            ++m_slots.back().entry.games;
        }
    }
    m_slots.shrink_to_fit();
}

const DatIndex::Entry* DatIndex::find(std::int64_t size, std::uint32_t crc) const {
    // The comparison must order slots as the constructor's sort does, or the binary search misses
    // entries. lower_bound gives the first slot not below the key, which may belong to another
    // key, hence the check after it.
    const auto it = std::lower_bound(
        m_slots.begin(), m_slots.end(), std::make_pair(size, crc),
        [](const Slot& slot, const std::pair<std::int64_t, std::uint32_t>& key) {
            return slot.size != key.first ? slot.size < key.first : slot.crc < key.second;
        });
    if (it == m_slots.end() || it->size != size || it->crc != crc)
        return nullptr;
    // Points into m_slots, so it is valid only as long as the index lives.
    return &it->entry;
}

LineBytes readLineBytes(TDatabaseGrid& games, int row) {
    LineBytes line;
    const LineFile file = LocateLineFile(games, row);
    if (file.code != kFilePresent) {
        line.problem = file.code == kNoLocation ? "no folder or file name" : "file not found";
        return line;
    }
    line.name = std::string(games.cell(games.ColumnIndex("File name"), row));
    // The member test comes before the suffix test: a ".gz" inside an archive is handed on as
    // extracted, with its full name and unpacked left false.
    if (!file.member.empty()) {
        Tcompressedfile archive;
        MemoryStream memory;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        if (archive.ExtractToStream(file.fullPath, file.member, false, memory, crc, size) !=
            kExtractOk) {
            line.problem = archive.errorText();
            return line;
        }
        line.bytes = memory.bytes();
    } else if (const std::size_t suffix = packedSuffix(line.name); suffix > 0) {
        if (!unpackSingle(file.fullPath, line.bytes, line.problem))
            return line;
        // "game.tap.gz" becomes "game.tap", the name that fits the unpacked bytes.
        line.name.resize(line.name.size() - suffix);
        line.unpacked = true;
    } else if (!readWholeFile(file.fullPath, line.bytes, line.problem)) {
        return line;
    }
    // Reached only when one of the three ways gave the bytes; each early return leaves ok false.
    line.ok = true;
    return line;
}

// The counts need not add up to the number of rows: empty lines are in none of them, nor are lines
// after a stop.
std::string identifySummary(const IdentifyResult& result) {
    return std::to_string(result.identified) + " identified, " + std::to_string(result.unknown) +
           " unknown, " + std::to_string(result.locked) + " locked";
}

IdentifyResult identifyLines(CatalogueDocument& document, const std::vector<DatFile>& dats,
                             bool overwrite, Progress& progress) {
    IdentifyResult result;
    BusyScope busy(document);
    TDatabaseGrid& games = document.DetectionTable();
    ClearImportFlags(games);
    bool added = false;
    // With |= every column is tried; a short-circuiting || would skip the rest once one had been
    // added.
    for (const char* column : {"File size", "CRC", "Game name", "Year", "Publisher"})
        added |= addStandardColumn(games, column);
    for (const char* column : {kDatNameColumn, kContentCrcColumn})
        if (games.ColumnIndex(column) < 0) {
            games.AddColumn(column, "Text");
            added = true;
        }
    if (added)
        ApplyColumnRoles(games);

    const DatIndex index(dats);
    // Looked up after the columns were added, so the new ones are found. "ID", "Flags" and "Model"
    // are not created above; their index may be negative and is tested before use.
    const int idCol = games.ColumnIndex("ID");
    const int flagsCol = games.ColumnIndex("Flags");
    const int fileCol = games.ColumnIndex("File name");
    const int sizeCol = games.ColumnIndex("File size");
    const int crcCol = games.ColumnIndex("CRC");
    const int nameCol = games.ColumnIndex("Game name");
    const int yearCol = games.ColumnIndex("Year");
    const int publisherCol = games.ColumnIndex("Publisher");
    const int datNameCol = games.ColumnIndex(kDatNameColumn);
    const int contentCol = games.ColumnIndex(kContentCrcColumn);
    int modelCol = games.ColumnIndex("Model");

    const int count = games.RecordCount();
    ProgressScope scope(progress, count, kIdentifyingCaption, true);
    bool written = false;
    for (int row = 1; row <= count; ++row) {
        // An empty row enters no count, but progress still moves on for it.
        if (games.IsRecordEmpty(row, true)) {
            // Nothing to identify.
        } else if (flagsCol >= 0 && games.cell(flagsCol, row).find('L') != std::string::npos) {
            ++result.locked;
        } else {
            bool changed = false;
            // Writing an equal value is no change, so a run that finds nothing new in a line does
            // not flag it "U".
            auto write = [&](int col, std::string_view value) {
                if (games.cell(col, row) == value)
                    return;
                games.setCell(col, row, value);
                changed = true;
            };
            const std::string fileName(games.cell(fileCol, row));
            std::int64_t size = -1;
            std::uint32_t crc = 0;
            const bool sizeKnown = parseCellSize(games.cell(sizeCol, row), size);
            const bool crcKnown = parseCellCrc(games.cell(crcCol, row), crc);
            const bool packed = packedSuffix(fileName) > 0;
            // The file is read only if a cell lacks something or the file is packed. The cells of
            // a .gz or .bz2 describe the packed file, while a match needs its contents, so it is
            // unpacked on every run.
            const bool needBytes =
                !sizeKnown || !crcKnown || packed || games.cell(contentCol, row).empty();
            // With both cells known, an unreadable file does not prevent a match; only its
            // fingerprint stays empty.
            bool matchable = sizeKnown && crcKnown && !packed;
            if (needBytes) {
                const LineBytes file = readLineBytes(games, row);
                if (file.ok) {
                    const std::int64_t fileSize = static_cast<std::int64_t>(file.bytes.size());
                    const std::uint32_t fileCrc = Crc32(file.bytes.data(), fileSize);
                    // The cells describe the file as it lies; a packed file's
                    // are left to what describes the packed file.
                    if (!file.unpacked) {
                        if (!sizeKnown)
                            write(sizeCol, std::to_string(fileSize));
                        if (!crcKnown)
                            write(crcCol, crc32Hex(fileCrc));
                    }
                    // Once the file is read, its bytes decide the match, even where filled cells
                    // say otherwise; those cells stay as they are.
                    size = fileSize;
                    crc = fileCrc;
                    matchable = true;
                    // Packed files get the fingerprint of their unpacked bytes under the shortened
                    // name, so "a.tap" and "a.tap.gz" with the same contents share one. A filled
                    // cell is not computed again.
                    if (games.cell(contentCol, row).empty())
                        write(contentCol, crc32Hex(contentFingerprint(file.name, file.bytes)));
                } else if (!matchable) {
                    // Noted only when the cells could not stand in for the file; the line then
                    // counts as unknown.
                    result.notes.push_back("ID " + lineId(games, idCol, row) + ": " + file.problem);
                }
            }
            const DatIndex::Entry* entry = matchable ? index.find(size, crc) : nullptr;
            if (entry) {
                ++result.identified;
                const DatFile& dat = index.dat(*entry);
                const DatGame& game = index.game(*entry);
                const DatIdentity identity = datIdentity(dat, game);
                if (entry->games > 1)
                    result.notes.push_back("ID " + lineId(games, idCol, row) + ": " +
                                           std::to_string(entry->games) +
                                           " DAT entries hold this file; the first, \"" +
                                           identity.fullName + "\", is taken");
                // What a scan wrote from the file name stands in for an empty cell.
                std::string scanName, scanYear, scanPublisher;
                // Folders are cut at either kind of slash before the name is split:
                // "tapes/Elite.tap" is taken as "Elite.tap".
                const std::size_t slash = fileName.find_last_of("/\\");
                nameParts(slash == std::string::npos ? std::string_view(fileName)
                                                     : std::string_view(fileName).substr(slash + 1),
                          scanName, scanYear, scanPublisher);
                // Without overwrite, a cell is replaced only if it is empty or still equals what
                // the file name yields; a title that differs from that stays. An empty DAT value
                // never clears a cell, even when overwriting.
                auto fill = [&](int col, const std::string& value, const std::string& scanned) {
                    if (col < 0 || value.empty())
                        return;
                    const std::string_view cell = games.cell(col, row);
                    if (overwrite || cell.empty() || cell == scanned)
                        write(col, value);
                };
                fill(nameCol, identity.title, scanName);
                fill(yearCol, identity.year, scanYear);
                fill(publisherCol, identity.publisher, scanPublisher);
                if (!identity.machine.empty()) {
                    // "Model" is added at the first match that names a machine, so a run without
                    // one leaves the catalogue without the column. The new index serves the rows
                    // that follow.
                    if (modelCol < 0 && addStandardColumn(games, "Model"))
                        modelCol = games.ColumnIndex("Model");
                    // The empty scanned text matches only an empty cell, so without overwrite a
                    // filled one is kept.
                    fill(modelCol, identity.machine, std::string());
                }
                fill(datNameCol, identity.fullName, std::string());
            } else {
                ++result.unknown;
            }
            if (changed) {
                written = true;
                if (flagsCol >= 0)
                    games.setCell(flagsCol, row,
                                  AddFlag(std::string(games.cell(flagsCol, row)), 'U'));
            }
        }
        // SetPosition can let the windows handle events, among them a click on the stop button, so
        // Stopped is asked after it. Leaving between rows means that no line is left half filled.
        progress.SetPosition(row);
        if (progress.Stopped()) {
            result.stopped = true;
            break;
        }
    }
    // Also reached after a stop, so lines written before it count as a change. An added column
    // counts even if no cell was filled.
    if (written || added)
        games.setHasChanged(true);
    return result;
}

// Example: the cells "1A", "2B" and "1a" in rows 1 to 3 first give the groups {1, 3} and {2}, as
// case is evened out; the second is then dropped. Rows with an empty cell join no group, so lines
// without a fingerprint never pass as duplicates.
std::vector<std::vector<int>> duplicateGroups(const TDatabaseGrid& games) {
    std::vector<std::vector<int>> groups;
    const int contentCol = games.ColumnIndex(kContentCrcColumn);
    if (contentCol < 0)
        return groups;
    // The index of each fingerprint's group in groups.
    std::unordered_map<std::string, std::size_t> byCrc;
    const int count = games.RecordCount();
    for (int row = 1; row <= count; ++row) {
        const std::string_view cell = games.cell(contentCol, row);
        if (cell.empty())
            continue;
        // The map holds positions rather than pointers, because groups may move its elements as it
        // grows. groups.size() is the position a new group takes in the next step.
        const auto [it, fresh] = byCrc.try_emplace(upperCaseAscii(cell), groups.size());
        if (fresh)
            groups.emplace_back();
        groups[it->second].push_back(row);
    }
    // Single lines can drop out only after the last row, when the sizes are final. remove_if keeps
    // the order of the rest, but the positions in byCrc no longer hold.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const std::vector<int>& group) { return group.size() < 2; }),
                 groups.end());
    return groups;
}

// Works in three steps: file keys are mapped to games, games of one name are folded into groups,
// and each row's ID goes to the groups it matches. A row whose size or CRC cell is empty or
// malformed counts for no game.
HaveMissReport haveMiss(const TDatabaseGrid& games, const DatFile& dat) {
    HaveMissReport report;
    // The games of each key, not only the first: every game the file is.
    std::unordered_map<std::uint64_t, std::vector<int>> gamesOfKey;
    // The size goes in the upper 32 bits, the CRC in the lower: size 2 and CRC 5 give 0x200000005.
    // From 4 GiB on, high bits of the size are shifted out, so two sizes can share a key.
    auto key = [](std::int64_t size, std::uint32_t crc) {
        return (static_cast<std::uint64_t>(size) << 32) ^ crc;
    };
    for (std::size_t g = 0; g < dat.games.size(); ++g)
        for (const DatRom& rom : dat.games[g].roms)
            if (rom.hasCrc && rom.size >= 0) {
                std::vector<int>& list = gamesOfKey[key(rom.size, rom.crc)];
                // Games come in rising order, so a look at the last one is enough to list a game
                // once, even if several of its files have this key.
                if (list.empty() || list.back() != int(g))
                    list.push_back(int(g));
            }
    // Entries of one name are one game in several dumps or releases: the game
    // is had when any of them is.
    std::vector<int> groupOf(dat.games.size());
    std::vector<int> firstOfGroup;
    {
        std::unordered_map<std::string_view, int> byName;
        // Example: the names A, B, A give firstOfGroup {0, 1} and groupOf {0, 1, 0}. A line that
        // holds game 2 then counts for group 0, which the report names by game 0.
        for (std::size_t g = 0; g < dat.games.size(); ++g) {
            const auto [it, fresh] = byName.try_emplace(datFullName(dat, dat.games[g]),
                                                        static_cast<int>(firstOfGroup.size()));
            if (fresh)
                firstOfGroup.push_back(int(g));
            groupOf[g] = it->second;
        }
    }
    std::vector<std::vector<std::string>> linesOfGroup(firstOfGroup.size());
    const int idCol = games.ColumnIndex("ID");
    const int sizeCol = games.ColumnIndex("File size");
    const int crcCol = games.ColumnIndex("CRC");
    const int count = games.RecordCount();
    for (int row = 1; row <= count; ++row) {
        std::int64_t size;
        std::uint32_t crc;
        if (!parseCellSize(games.cell(sizeCol, row), size) ||
            !parseCellCrc(games.cell(crcCol, row), crc))
            continue;
        const auto it = gamesOfKey.find(key(size, crc));
        if (it == gamesOfKey.end())
            continue;
        const std::string id = lineId(games, idCol, row);
        // One file can belong to several games, and the line counts for each of their groups.
        for (const int g : it->second) {
            // The key is a hash of both: confirm against the game's files.
            const std::vector<DatRom>& roms = dat.games[std::size_t(g)].roms;
            const bool holds = std::any_of(roms.begin(), roms.end(), [&](const DatRom& rom) {
                return rom.hasCrc && rom.size == size && rom.crc == crc;
            });
            std::vector<std::string>& ids = linesOfGroup[std::size_t(groupOf[std::size_t(g)])];
            if (holds && (ids.empty() || ids.back() != id))
                ids.push_back(id);
        }
    }
    // Each group lands in exactly one of the two lists, so together they make up report.games.
    // Groups were numbered by their first game, which keeps both lists in DAT order.
    for (std::size_t group = 0; group < firstOfGroup.size(); ++group) {
        if (linesOfGroup[group].empty())
            report.missing.push_back(firstOfGroup[group]);
        else
            report.have.push_back({firstOfGroup[group], std::move(linesOfGroup[group])});
    }
    report.games = static_cast<int>(firstOfGroup.size());
    return report;
}

// The report must have been made from this same dat, as its numbers are positions in dat.games.
// With 2 of 5 games missing and no DAT name, the first line reads "DAT: 2 of 5 games missing".
std::string missingText(const DatFile& dat, const HaveMissReport& report) {
    std::string text = dat.name.empty() ? std::string("DAT") : dat.name;
    text += ": " + std::to_string(report.missing.size()) + " of " + std::to_string(report.games) +
            " games missing\n";
    for (const int g : report.missing) {
        text += datFullName(dat, dat.games[std::size_t(g)]);
        text += '\n';
    }
    return text;
}
