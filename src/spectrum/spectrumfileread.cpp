// Reading a Spectrum file's bytes, from the disk or from an archive member in
// memory; apart from spectrumcontents.cpp so that a program reading only
// loose files (the thumbnailer) does not bring the archive readers along.

#include "archives/zipfiles.h"
#include "engine/regularfile.h"
#include "engine/stream.h"
#include "spectrum/spectrumcontents.h"

#include <utility>

namespace {

constexpr std::int64_t kLargestFile = std::int64_t{64} << 20;

} // namespace

Result<std::string> readSpectrumBytes(const std::string& path, const std::string& member) {
    if (!member.empty()) {
        Tcompressedfile archive;
        MemoryStream memory;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        const int result = archive.ExtractToStream(path, member, false, memory, crc, size);
        if (result == kExtractPassword)
            return failure("the member " + member + " is password-protected");
        if (result != kExtractOk)
            return failure("the member " + member + " cannot be read: " + archive.errorText());
        if (size > kLargestFile)
            return failure("the member " + member + " is too large");
        return memory.bytes();
    }
    // Opened without blocking and checked on the open descriptor: a named
    // pipe or device named as a file is refused, never waited on.
    Result<std::string> bytes = readRegularFile(path, kLargestFile);
    if (!bytes)
        return failure("cannot read the file: " + bytes.errorString());
    return std::move(*bytes);
}

Result<SpectrumContents> readSpectrumFile(const std::string& path, const std::string& member) {
    Result<std::string> bytes = readSpectrumBytes(path, member);
    if (!bytes)
        return failure(bytes.errorString());
    return readSpectrumContents(member.empty() ? path : member,
                                reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                bytes->size());
}
