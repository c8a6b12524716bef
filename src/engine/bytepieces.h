#pragma once
// Scanning bytes in whole 16-byte pieces. A piece never reads past the end of
// its text: the last, shorter piece is copied into a zeroed piece first.

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define SHELVIO_BYTE_PIECES 1

// The 16 bytes from p on, where `available` bytes are there to read: with fewer
// than 16 the piece holds those and zeros after them.
inline __m128i loadPiece(const void* p, std::size_t available) {
    if (available >= 16)
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
    alignas(16) unsigned char piece[16] = {};
    std::memcpy(piece, p, available);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(piece));
}
#else
#define SHELVIO_BYTE_PIECES 0
#endif
