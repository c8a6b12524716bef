#pragma once
// A Spectrum file packed with gzip or bzip2 (game.tap.gz, game.sna.bz2),
// unpacked here rather than by libspectrum, whose bzip2 reader grows its
// buffer without end on a damaged stream.

#include "engine/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The unpacked bytes when data is packed with gzip or bzip2; none when it is
// not; a failure when it is damaged or unpacks to more than 64 MiB.
Result<std::optional<std::string>> unpackSpectrumFile(const std::uint8_t* data, std::size_t size);

// A packed file's contents, named as inside its wrapper ("game.tap" for
// "game.tap.gz").
struct UnpackedFile {
    std::string name;
    std::string bytes;

    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
    std::size_t size() const { return bytes.size(); }
};

// The file inside when data is packed with gzip or bzip2; none when it is not;
// a failure when it is damaged, too large, or packed twice over.
Result<std::optional<UnpackedFile>>
unpackNamedSpectrumFile(std::string_view name, const std::uint8_t* data, std::size_t size);
