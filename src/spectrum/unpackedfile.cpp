/*
 * Unpacks gzip and bzip2 data in memory through libarchive and works out the name the contents had
 * before packing. The packing is recognised by the first bytes of the data, never by the file
 * name, and only one layer is accepted.
 */
#include "spectrum/unpackedfile.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// 64 MiB, or 67108864 bytes.
constexpr std::size_t kLargest = std::size_t{64} << 20;

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

} // namespace

Result<std::optional<std::string>> unpackSpectrumFile(const std::uint8_t* data, std::size_t size) {
    const bool gzip = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    const bool bzip2 = size >= 3 && data[0] == 'B' && data[1] == 'Z' && data[2] == 'h';
    // An empty optional is not an error: it tells the caller to use the data as it stands.
    if (!gzip && !bzip2)
        return std::optional<std::string>();
    std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_bzip2(reader.get());
    // The raw format presents the unpacked stream as a single entry, whose header must be read
    // before its data.
    archive_read_support_format_raw(reader.get());
    archive_entry* entry = nullptr;
    if (archive_read_open_memory(reader.get(), data, size) != ARCHIVE_OK ||
        archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
        return failure("the packed file is damaged");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
        if (got < 0)
            return failure("the packed file is damaged");
        if (got == 0)
            break;
        bytes.append(buffer, std::size_t(got));
        // Checked after each chunk, so memory use stops at most 65536 bytes past the limit,
        // however much more would follow.
        if (bytes.size() > kLargest)
            return failure("the packed file unpacks to more than 64 MiB");
    }
    return std::optional<std::string>(std::move(bytes));
}

Result<std::optional<UnpackedFile>>
unpackNamedSpectrumFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
    Result<std::optional<std::string>> unpacked = unpackSpectrumFile(data, size);
    if (!unpacked)
        return failure(unpacked.errorString());
    if (!*unpacked)
        return std::optional<UnpackedFile>();
    UnpackedFile file{std::string(name), std::move(**unpacked)};
    const Result<std::optional<std::string>> twice = unpackSpectrumFile(file.data(), file.size());
    // Both outcomes mean the contents start like another packed file: one that unpacks, or one
    // that fails to.
    if (!twice || *twice)
        return failure("a packed file inside a packed file");
    const std::size_t dot = file.name.rfind('.');
    if (dot != std::string::npos) {
        std::string extension = file.name.substr(dot + 1);
        for (char& c : extension)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // "game.tap.GZ" becomes "game.tap"; a name with another extension is kept whole.
        if (extension == "GZ" || extension == "BZ2")
            file.name.erase(dot);
    }
    return std::optional<UnpackedFile>(std::move(file));
}
