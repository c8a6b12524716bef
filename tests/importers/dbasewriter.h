#pragma once
// A small dBase writer for the tests: tables of dBase III, IV and FoxPro with
// memo files of all three layouts, written byte by byte as those programs do.

#include <cstdint>
#include <string>
#include <vector>

struct WriterField {
    std::string name;
    char type = 'C';
    int length = 10;
    int decimals = 0;
};

enum class WriterMemo { None, DbaseIII, DbaseIV, FoxPro };

class DbaseWriter final {
public:
    DbaseWriter(std::uint8_t version, std::uint8_t driver, std::vector<WriterField> fields);

    // Memo blocks of this layout and size (dBase III always uses 512).
    void setMemo(WriterMemo layout, int blockSize = 512);
    // Stores a memo text and gives the field bytes that point to it.
    std::string addMemo(const std::string& bytes, std::uint32_t foxType = 1);

    // Appends a record of the given field bytes, each padded or cut to its length.
    void addRecord(const std::vector<std::string>& cells, bool deleted = false);

    std::string table() const;
    const std::string& memo() const { return m_memo; }

    // Field bytes as the programs write them.
    static std::string text(const std::string& s, int length);   // C: padded right
    static std::string number(const std::string& s, int length); // N, F: padded left
    static std::string le32(std::uint32_t v);
    static std::string le64(std::uint64_t v);
    static std::string dbl(double v);
    static std::string dateTime(std::uint32_t julianDay, std::uint32_t milliseconds);

private:
    std::uint8_t m_version;
    std::uint8_t m_driver;
    std::vector<WriterField> m_fields;
    std::vector<std::string> m_records;
    WriterMemo m_layout = WriterMemo::None;
    int m_blockSize = 512;
    std::string m_memo;
};
