#pragma once
// What a 7z file's header says about the memory its decoders need, read before
// the archive library sees the file: that library allocates whatever dictionary
// the header declares, so a small hostile file can ask for gigabytes.

#include "engine/result.h"

#include <cstdint>
#include <string>

// True when the file open at fd begins with the 7z signature.
bool isSevenZipFile(int fd);

// The largest dictionary (LZMA, LZMA2) or model size (PPMd) that any coder of
// the 7z file open at fd declares, the header's own coders included (an encoded
// header is unpacked to read the coders behind it, with the same limit applied
// first; an encrypted header shows only its own coders). A failure with its
// text when the header cannot be read: a header this reader cannot follow is
// not handed to the archive library either. The file offset is left alone
// (positioned reads).
Result<std::uint64_t> sevenZipLargestDictionary(int fd, std::uint64_t limit);
