#pragma once
// The database file (".ldb"): the games table block, the directories table
// block, then the column widths of both tables as two optional strings (a
// signed 32-bit little-endian byte count, then the bytes).

#include <string>

class TCatalogue;
class TDatabaseGrid;
class TStream;

// Reads both blocks and the width strings. The tables change only when both
// blocks were read whole; otherwise they keep what they held and error says
// what is wrong.
bool ReadDatabase(TStream& stream, TDatabaseGrid& games, TDatabaseGrid& directories,
                  std::string& error);
// Writes both blocks and both width strings; false on a short write.
bool WriteDatabase(TStream& stream, TDatabaseGrid& games, TDatabaseGrid& directories);

// Opens a catalogue file: reads it, applies the column roles and clears the
// change flags. False with an error text when the file cannot be read.
bool LoadDatabaseFile(const std::string& path, TCatalogue& catalogue, std::string& error);

// Saves a catalogue file. The new file is written and flushed beside the old
// one first; then the old file becomes the backup (BackupFileName) and the new
// one takes its place, so a crash never leaves a truncated catalogue behind.
bool SaveDatabaseFile(const std::string& path, TCatalogue& catalogue, std::string& error);

// The backup name: the extension replaced by ".bak" (games.ldb -> games.bak).
std::string BackupFileName(const std::string& path);
