#pragma once
// A Spectrum file packed with gzip or bzip2 (game.tap.gz, game.sna.bz2),
// unpacked here rather than by libspectrum, whose bzip2 reader grows its
// buffer without end on a damaged stream.

#include "engine/result.h"

#include <cstdint>
#include <optional>
#include <string>

// The unpacked bytes when data is packed with gzip or bzip2; none when it is
// not; a failure when it is damaged or unpacks to more than 64 MiB.
Result<std::optional<std::string>> unpackSpectrumFile(const std::uint8_t* data, std::size_t size);
