#pragma once
// Identifying a catalogue's games by checksum against DAT files: a games line
// whose file size and CRC-32 equal those of a DAT entry's file takes the
// entry's title, year, publisher and machine, and the entry's full name in the
// column "DAT name". Only empty cells are filled (or every cell of an unlocked
// line when overwriting); locked lines are left alone; changed lines are
// flagged "U" as a merge flags them. Where the "CRC" or "File size" cell is
// empty, they are computed from the file or the archive member; a .gz or .bz2
// file is matched by what it unpacks to.
//
// The same pass stores each file's content fingerprint ("Content CRC"), by
// which duplicateGroups() finds one program kept in several wrappers.

#include "importers/datfile.h"
#include "importers/folderscan.h"

#include <cstdint>
#include <string>
#include <vector>

class CatalogueDocument;
class Progress;
class TDatabaseGrid;

inline constexpr const char* kIdentifyingCaption = "Identifying files...";
inline constexpr const char* kDatNameColumn = "DAT name";

// The DAT entries by file size and CRC-32; each key leads to the first entry
// in DAT order (the DATs in the order given, then their games and files).
class DatIndex final {
public:
    explicit DatIndex(const std::vector<DatFile>& dats);

    struct Entry {
        int dat = 0;
        int game = 0;
        int games = 1; // how many games list a file of this size and CRC
    };
    const Entry* find(std::int64_t size, std::uint32_t crc) const;
    const DatFile& dat(const Entry& entry) const { return m_dats[std::size_t(entry.dat)]; }
    const DatGame& game(const Entry& entry) const {
        return m_dats[std::size_t(entry.dat)].games[std::size_t(entry.game)];
    }

private:
    const std::vector<DatFile>& m_dats;
    // Sorted by size and CRC; one slot per size and CRC, holding its first
    // entry in DAT order.
    struct Slot {
        std::int64_t size;
        std::uint32_t crc;
        Entry entry;
    };
    std::vector<Slot> m_slots;
};

// A games line's file read whole: the file itself, or its archive member, a
// .gz or .bz2 file unpacked.
struct LineBytes {
    bool ok = false;
    std::string bytes;
    std::string name;      // the file's name, without ".gz"/".bz2" when unpacked
    bool unpacked = false; // a .gz or .bz2 file was unpacked
    std::string problem;   // why there are no bytes
};
LineBytes readLineBytes(TDatabaseGrid& games, int row);

struct IdentifyResult {
    int identified = 0;
    int unknown = 0;
    int locked = 0;
    bool stopped = false;
    // "ID 12: ..." for every line that matched several DAT entries or whose
    // file could not be read.
    std::vector<std::string> notes;
};

// "N identified, N unknown, N locked".
std::string identifySummary(const IdentifyResult& result);

// Identifies every games line against the DATs (stoppable through progress;
// lines done before a stop keep their values). Creates the columns it fills
// when they are missing; removes "N" and "U" from every line first.
IdentifyResult identifyLines(CatalogueDocument& document, const std::vector<DatFile>& dats,
                             bool overwrite, Progress& progress);

// The rows of lines holding the same program (equal "Content CRC" cells), in
// line order; groups of two lines or more, ordered by their first line.
std::vector<std::vector<int>> duplicateGroups(const TDatabaseGrid& games);

// Which of a DAT's games the catalogue has: a game is had when a games line
// holds one of its files (by "File size" and "CRC" as the cells hold them;
// identifying fills them where empty). Entries of one name are one game (the
// World of Spectrum set lists each release of a title as an entry of its own).
struct HaveMissGame {
    int game = 0;                     // index into the DAT's games
    std::vector<std::string> lineIds; // the "ID"s of the lines that hold it
};
struct HaveMissReport {
    std::vector<HaveMissGame> have;
    std::vector<int> missing; // indexes into the DAT's games, in DAT order
    int games = 0;            // the DAT's games by name
};
HaveMissReport haveMiss(const TDatabaseGrid& games, const DatFile& dat);
// The missing list as text: the DAT's name, then one game name a line.
std::string missingText(const DatFile& dat, const HaveMissReport& report);
