#include "spectrum/contentfingerprint.h"

#include "engine/crc32.h"
#include "spectrum/libspectrumcontent.h"

std::uint32_t contentFingerprint(std::string_view fileName, std::string_view bytes) {
    const SpectrumContent content = readSpectrumContent(fileName, bytes);
    if (content.kind == SpectrumContentKind::Other)
        return Crc32(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return Crc32(content.bytes.data(), static_cast<std::int64_t>(content.bytes.size()));
}
