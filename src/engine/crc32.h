#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value all ones,
// result complemented): the checksum of zip, gzip and PNG, shown for archive
// members and stored in the records of block lists. zlib computes it.

#include <cstddef>
#include <cstdint>
#include <string>

// CRC-32 of length bytes at data; 0 for absent data or a length of 0 or less.
std::uint32_t Crc32(const void* data, std::int64_t length);

// 8 upper-case hexadecimal digits.
std::string crc32Hex(std::uint32_t crc);

// A CRC-32 over data that arrives in pieces.
class Crc32Accumulator final {
public:
    void update(const void* data, std::size_t length);
    std::uint32_t value() const { return ~m_state; }
    void reset() { m_state = 0xFFFFFFFFu; }

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};
