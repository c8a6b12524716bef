/*
 * Builds a dBase table and its memo file in memory, as strings of bytes. The constructor fixes the
 * version and the fields; values become field bytes through addMemo and the static helpers, and
 * addRecord joins them into records. setMemo has to come before addMemo, which writes into the
 * header made there. table() only reads what has piled up so far and puts the header in front of
 * it.
 */
#include "dbasewriter.h"

#include <cstring>

namespace {

// Overwrites bytes in place, lowest first, so the string must already reach to at + bytes. 300 in
// two bytes becomes 2C 01.
void putLe(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

void putBe(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)) & 0xFF);
}

bool isFox(std::uint8_t version) {
    return version == 0x30 || version == 0x31 || version == 0xF5;
}

} // namespace

DbaseWriter::DbaseWriter(std::uint8_t version, std::uint8_t driver, std::vector<WriterField> fields)
    : m_version(version), m_driver(driver), m_fields(std::move(fields)) {}

// Starts the memo file afresh, dropping memos added before. FoxPro keeps the 512-byte header with
// small blocks too, so with blocks of 64 its first memo is block 8.
void DbaseWriter::setMemo(WriterMemo layout, int blockSize) {
    m_layout = layout;
    m_blockSize = layout == WriterMemo::DbaseIII ? 512 : blockSize;
    m_memo.assign(512, '\0');
    if (m_layout == WriterMemo::DbaseIV)
        putLe(m_memo, 20, std::uint64_t(m_blockSize), 2);
    if (m_layout == WriterMemo::FoxPro)
        putBe(m_memo, 6, std::uint64_t(m_blockSize), 2);
    if (m_layout == WriterMemo::DbaseIV && m_blockSize < 512)
        m_memo.resize(std::size_t(m_blockSize)); // the header takes one block
}

// The block number is taken before the entry is appended. FoxPro with blocks of 64: 100 bytes and
// the 8 in front make 108, rounded up to two blocks, so the first memo is block 8 and the next
// free one is 10.
std::string DbaseWriter::addMemo(const std::string& bytes, std::uint32_t foxType) {
    const std::uint32_t block =
        static_cast<std::uint32_t>(m_memo.size() / std::size_t(m_blockSize));
    std::string entry;
    switch (m_layout) {
    case WriterMemo::DbaseIII:
        entry = bytes + "\x1A\x1A";
        break;
    case WriterMemo::DbaseIV:
        // This length counts the 8 bytes in front of the text; the FoxPro one does not. The
        // explicit 4 keeps the zero byte in the string.
        entry = std::string("\xFF\xFF\x08\x00", 4) + le32(std::uint32_t(bytes.size() + 8)) + bytes;
        break;
    case WriterMemo::FoxPro:
        entry.assign(8, '\0');
        putBe(entry, 0, foxType, 4);
        putBe(entry, 4, bytes.size(), 4);
        entry += bytes;
        break;
    case WriterMemo::None:
        break;
    }
    const std::size_t blocks =
        (entry.size() + std::size_t(m_blockSize) - 1) / std::size_t(m_blockSize);
    entry.resize(blocks * std::size_t(m_blockSize), '\0');
    m_memo += entry;
    // The next free block in the header.
    const std::uint64_t next = m_memo.size() / std::size_t(m_blockSize);
    if (m_layout == WriterMemo::FoxPro)
        putBe(m_memo, 0, next, 4);
    else
        putLe(m_memo, 0, next, 4);
    // Versions 0x30 and 0x31 point with 4 binary bytes, the others with ten characters, so the
    // memo field must be declared 4 or 10 long to match.
    return isFox(m_version) && m_version != 0xF5 ? le32(block) : number(std::to_string(block), 10);
}

// Cells past the last field are ignored and missing ones become blanks, so each record has the
// length that table() announces.
void DbaseWriter::addRecord(const std::vector<std::string>& cells, bool deleted) {
    std::string record(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        std::string cell = i < cells.size() ? cells[i] : std::string();
        cell.resize(std::size_t(m_fields[i].length), ' ');
        record += cell;
    }
    m_records.push_back(record);
}

std::string DbaseWriter::table() const {
    const std::size_t headerLength = 32 + 32 * m_fields.size() + 1 + (m_version == 0x30 ? 263 : 0);
    std::size_t recordLength = 1;
    for (const WriterField& f : m_fields)
        recordLength += std::size_t(f.length);
    std::string out(headerLength, '\0');
    out[0] = static_cast<char>(m_version);
    out[1] = 126; // 2026-12-15
    out[2] = 12;
    out[3] = 15;
    putLe(out, 4, m_records.size(), 4);
    putLe(out, 8, headerLength, 2);
    putLe(out, 10, recordLength, 2);
    out[29] = static_cast<char>(m_driver);
    // Offsets count from the start of the record, where the deletion mark takes byte 0.
    std::size_t offset = 1;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const WriterField& f = m_fields[i];
        const std::size_t at = 32 + 32 * i;
        // At most ten bytes are copied, so the eleventh stays zero and ends the name.
        std::memcpy(out.data() + at, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        out[at + 11] = f.type;
        if (isFox(m_version))
            putLe(out, at + 12, offset, 4);
        // A C field longer than 255 puts its high byte where other types keep the decimals: 300 is
        // stored as 44 and 1.
        const int length = f.type == 'C' ? f.length & 0xFF : f.length;
        out[at + 16] = static_cast<char>(length);
        out[at + 17] = static_cast<char>(f.type == 'C' ? f.length >> 8 : f.decimals);
        offset += std::size_t(f.length);
    }
    out[32 + 32 * m_fields.size()] = 0x0D;
    for (const std::string& r : m_records)
        out += r;
    out += '\x1A';
    return out;
}

std::string DbaseWriter::text(const std::string& s, int length) {
    std::string out = s;
    out.resize(std::size_t(length), ' ');
    return out;
}

// Text that is too long keeps its left end, so a number may lose its last digits.
std::string DbaseWriter::number(const std::string& s, int length) {
    if (int(s.size()) >= length)
        return s.substr(0, std::size_t(length));
    return std::string(std::size_t(length) - s.size(), ' ') + s;
}

std::string DbaseWriter::le32(std::uint32_t v) {
    std::string out(4, '\0');
    putLe(out, 0, v, 4);
    return out;
}

std::string DbaseWriter::le64(std::uint64_t v) {
    std::string out(8, '\0');
    putLe(out, 0, v, 8);
    return out;
}

std::string DbaseWriter::dbl(double v) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

std::string DbaseWriter::dateTime(std::uint32_t julianDay, std::uint32_t milliseconds) {
    return le32(julianDay) + le32(milliseconds);
}
