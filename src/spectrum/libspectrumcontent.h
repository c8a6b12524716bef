#pragma once
// What a tape or snapshot holds, read with libspectrum: the data of a tape's
// blocks in order (whatever its format: .tap, .tzx, .pzx, ...) and the memory
// pages of a snapshot. Used for the content fingerprint only.

#include <string>
#include <string_view>

enum class SpectrumContentKind { Other, Tape, Snapshot };

struct SpectrumContent {
    SpectrumContentKind kind = SpectrumContentKind::Other;
    // The blocks' data one after another, or the memory pages in page order;
    // empty for Other.
    std::string bytes;
};

// Reads the file's bytes as libspectrum identifies them (by name and content).
// A file it does not take for a tape or snapshot, or cannot read, is Other.
SpectrumContent readSpectrumContent(std::string_view fileName, std::string_view bytes);
