#pragma once
// The central directory of a zip file, read directly: libarchive tells neither a
// member's stored CRC-32 nor its DOS attribute bits.

#include "engine/result.h"

#include <cstdint>
#include <string>
#include <vector>

struct ZipDirectoryEntry {
    std::string name;        // the name bytes as stored
    std::string unicodeName; // the Info-ZIP Unicode path (extra field 0x7075) when valid
    std::uint32_t crc = 0;
    std::uint32_t externalAttributes = 0; // the low byte holds the DOS attribute bits
    std::uint16_t flags = 0;              // general purpose bits; bit 0: encrypted
    std::uint8_t hostSystem = 0;          // 0 DOS, 3 Unix, 10 NTFS, …
    std::uint64_t uncompressedSize = 0;   // 0xFFFFFFFF when it lies in a zip64 field
    std::uint64_t localHeaderOffset = 0;  // 0xFFFFFFFF when it lies in a zip64 field
};

// Reads the central directory of the zip file open at fd with positioned reads
// (the file offset is left alone). A failure with its text when the file has no
// complete, consistent directory; every count, size and offset is checked against
// the file's own size first, and a directory above 64 MiB is refused.
Result<std::vector<ZipDirectoryEntry>> readZipCentralDirectory(int fd);
