#pragma once
// The content fingerprint of a Spectrum file: a CRC-32 of what it holds, not
// of its wrapper. A tape's is the CRC of its blocks' data in order, so the
// same tape as .tap and converted to .tzx has one fingerprint; a snapshot's is
// the CRC of its memory; any other file's the CRC of its bytes. A compressed
// file is fingerprinted by what it unpacks to (the caller unpacks it). A tape
// or snapshot that cannot be read whole counts as any other file. The tape
// and snapshot readers (tapereader.h, snapshotreader.h) read them.

#include <cstdint>
#include <string_view>

std::uint32_t contentFingerprint(std::string_view fileName, std::string_view bytes);
