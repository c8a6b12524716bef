// Reading a Spectrum file's bytes, from the disk or from an archive member in
// memory; apart from spectrumcontents.cpp so that a program reading only
// loose files (the thumbnailer) does not bring the archive readers along.

#include "archives/zipfiles.h"
#include "engine/stream.h"
#include "spectrum/spectrumcontents.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return failure("cannot read the file: " + std::string(std::strerror(errno)));
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        if (std::int64_t(bytes.size()) > kLargestFile) {
            std::fclose(file);
            return failure("the file is too large");
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return failure("cannot read the file");
    return bytes;
}

Result<SpectrumContents> readSpectrumFile(const std::string& path, const std::string& member) {
    Result<std::string> bytes = readSpectrumBytes(path, member);
    if (!bytes)
        return failure(bytes.errorString());
    return readSpectrumContents(member.empty() ? path : member,
                                reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                bytes->size());
}
