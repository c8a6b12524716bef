#pragma once
// Scanning bytes in whole 16-byte pieces. A piece that starts inside a text may
// reach up to 15 bytes past its end; that is safe where the piece stays in the
// 4 KiB page of its first byte, because memory is mapped in whole pages. The
// bytes past the end are read but never used, which the address sanitizer is
// told of by the functions that read so (SHELVIO_READS_PAST_END).

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define SHELVIO_BYTE_PIECES 1
#else
#define SHELVIO_BYTE_PIECES 0
#endif

#define SHELVIO_READS_PAST_END __attribute__((no_sanitize("address")))

// Whether the n bytes from p on lie in one page.
inline bool inOnePage(const void* p, std::uintptr_t n) {
    constexpr std::uintptr_t kPage = 4096;
    return (reinterpret_cast<std::uintptr_t>(p) & (kPage - 1)) <= kPage - n;
}
inline bool pieceInOnePage(const void* p) {
    return inOnePage(p, 16);
}
