#pragma once
// The database file (".ldb"): the games table block, the directories table
// block, then the column widths of both tables as two optional strings (a
// signed 32-bit little-endian byte count, then the bytes).

#include "engine/result.h"

#include <string>

class Catalogue;
class TDatabaseGrid;
class Stream;

// Reads both blocks and the width strings. The tables change only when both
// blocks were read whole; otherwise they keep what they held and the failure
// says what is wrong.
Result<void> readDatabase(Stream& stream, TDatabaseGrid& games, TDatabaseGrid& directories);
// Writes both blocks and both width strings; false on a short write.
bool WriteDatabase(Stream& stream, TDatabaseGrid& games, TDatabaseGrid& directories);

// How a catalogue file is read. Copy keeps nothing of the file. Mapped leaves
// the cells in a read-only mapping of the file instead of copying them: for a
// process that is done with the catalogue before the file could change in place
// (a file cut short under the mapping raises SIGBUS; saving never changes a
// catalogue in place, so the process may still save it).
enum class CatalogueAccess { Copy, Mapped };

// Opens a catalogue file: reads it, applies the column roles and clears the
// change flags. A failure with its text when the file cannot be read.
Result<void> loadDatabaseFile(const std::string& path, Catalogue& catalogue,
                              CatalogueAccess access = CatalogueAccess::Copy);

// The file-system calls a save makes, replaceable so that tests can make hard
// links fail or stop a save between two steps. Each call returns 0 or -1 with
// errno set, like the system call it stands for.
class SaveFileSystem {
public:
    virtual ~SaveFileSystem() = default;
    virtual int link(const std::string& from, const std::string& to);
    virtual int rename(const std::string& from, const std::string& to);
    virtual int unlink(const std::string& path);
    // Copies a file's bytes and permission bits to a new file and flushes it.
    virtual int copyFile(const std::string& from, const std::string& to);
    virtual bool isProcessRunning(long pid);

    // The real file system.
    static SaveFileSystem& system();
};

// Saves a catalogue file. The new file is written and flushed beside the old
// one under a temporary name first; the old file is then linked (or, where the
// file system has no hard links, copied) to its backup (BackupFileName), and
// only then does the new file take the catalogue's name by a rename. At every
// step the catalogue's name holds a whole catalogue, old or new. Temporary files
// left beside the catalogue by saves of processes that no longer run are removed.
bool saveDatabaseFile(const std::string& path, Catalogue& catalogue, std::string& error);
bool saveDatabaseFile(const std::string& path, Catalogue& catalogue, std::string& error,
                      SaveFileSystem& fileSystem);

// The backup name: the extension replaced by ".bak" (games.ldb -> games.bak); a
// name without an extension that has no room for ".bak" is shortened first.
std::string backupFileName(const std::string& path);

// The start of the temporary names a save of path uses, "NAME.saving-", with
// NAME shortened (at a character boundary) so that the whole temporary name
// stays within a file name's 255 bytes.
std::string savingFilePrefix(const std::string& path);
