#pragma once
// A reader of dBase tables (.dbf): dBase III and IV, FoxPro and Visual FoxPro,
// with their memo files (.dbt of dBase, .fpt of FoxPro). Tables are read only.
//
// Every fault of the file (a header, record length, field or memo block
// pointer that does not fit the file) is refused with an error text; the reader
// never reads outside the file and never allocates more than the file's size.
// Texts are converted from the table's code page (its language driver byte,
// code page 437 when the byte is 0) to UTF-8.

#include "importers/dbasecodepage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// One field of a table as its header describes it.
struct DbaseField {
    std::string name; // as stored (UTF-8), without the padding
    char type = 'C';  // the type letter: C N F L D M I B Y T G, ...
    int offset = 0;   // of its bytes in a record, counting the deletion flag
    int length = 0;
    int decimals = 0;

    // Holds whole numbers that fit 32 bits: the FoxPro integer and the
    // autoincrement field, numeric fields without decimals of at most 9 digits.
    bool isInteger() const;
    // Its value is kept in the memo file (M; G and binary B hold no text).
    bool isMemo() const;
};

// A value read from the current record, or the error text why none can be.
template <typename T> struct DbaseValue {
    T value{};
    QString error; // empty when the value was read

    bool ok() const { return error.isEmpty(); }
};

// Where the memo fields' texts are kept: beside a table "name.dbf" as
// "name.dbt" (dBase) or "name.fpt" (FoxPro).
enum class DbaseMemoFormat { None, DbaseIII, DbaseIV, FoxPro };

class DbaseTable final {
public:
    DbaseTable();
    ~DbaseTable();
    DbaseTable(const DbaseTable&) = delete;
    DbaseTable& operator=(const DbaseTable&) = delete;

    // Opens the table at path, and the memo file beside it when the table has
    // memo fields (found by its name without regard to letter case). Returns
    // false and sets errorString() when the table cannot be read. A missing
    // memo file does not fail the opening: reading a memo field then fails.
    // After opening, the cursor stands on the first record that is not deleted.
    bool open(const QString& path);
    bool open(const QString& folder, const QString& fileName);
    // Reads the table from device (all of it, now) and its memo texts from
    // memo when they are needed (null: none); memo must be open, seekable and
    // outlive the table. The memo file's layout follows the table's kind.
    bool open(QIODevice& table, QIODevice* memo);
    void close();

    QString errorString() const { return m_error; }
    bool isOpen() const { return m_open; }

    // The table's version byte, language driver byte and the code page used.
    std::uint8_t version() const { return m_version; }
    std::uint8_t languageDriver() const { return m_driver; }
    int codePage() const { return m_codePage ? m_codePage->codePage() : 437; }
    DbaseMemoFormat memoFormat() const { return m_memoFormat; }
    bool hasMemoFile() const { return m_memo != nullptr; }
    // Why memo texts cannot be read (the memo file is missing or its header
    // is damaged), or empty. Reading a memo field then gives this error.
    QString memoError() const { return m_memoError; }

    // The records the file holds, deleted ones included.
    int recordCount() const { return m_recordCount; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const DbaseField& field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
    const std::vector<DbaseField>& fields() const { return m_fields; }
    // The first field of that name (compared without regard to ASCII letter
    // case), or -1.
    int fieldIndex(std::string_view name) const;

    // The cursor moves over the records that are not deleted.
    void first();
    void next();
    bool atEnd() const { return m_record >= m_recordCount; }
    // The number (from 0) of the record under the cursor among all records.
    int recordNumber() const { return m_record; }
    bool isDeleted(int record) const;

    // A field of the current record as text: characters without their trailing
    // padding (blanks or zero bytes), numbers as written without blanks, logical "T"/"F" (empty
    // when unset), dates "YYYY-MM-DD" (empty when unset), FoxPro integers, doubles and currency as
    // decimal numbers, date-times "YYYY-MM-DD hh:mm:ss", memos as their text.
    // Fields holding pictures, objects or binary data, Visual FoxPro varchar
    // fields, and values that do not fit their type give an error.
    DbaseValue<std::string> text(int field) const;
    DbaseValue<std::string> text(std::string_view fieldName) const;
    // A field of the current record as a whole number: integer fields, numeric
    // and text fields holding a whole number ("12.00" too), doubles holding one,
    // currency with its fraction cut off. A blank
    // field or one holding no whole number gives an error.
    DbaseValue<std::int64_t> integer(int field) const;
    DbaseValue<std::int64_t> integer(std::string_view fieldName) const;
    // The field of the current record holds nothing: only blanks, no memo
    // block, no date-time. Binary numbers (I, B, Y) are never blank.
    bool isBlank(int field) const;

private:
    bool fail(const QString& error);
    bool readHeader();
    std::string_view rawField(int field) const;
    DbaseValue<std::string> memoText(int field) const;
    DbaseValue<std::string> readMemoBlock(std::uint64_t block) const;

    bool m_open = false;
    QString m_error;
    QByteArray m_data; // the whole table file
    std::uint8_t m_version = 0;
    std::uint8_t m_driver = 0;
    int m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_record = 0;
    std::vector<DbaseField> m_fields;
    std::unique_ptr<DbaseCodePage> m_codePage;

    DbaseMemoFormat m_memoFormat = DbaseMemoFormat::None;
    QIODevice* m_memo = nullptr;
    std::unique_ptr<QIODevice> m_ownedMemo;
    QString m_memoError;
    std::int64_t m_memoSize = 0;
    std::uint32_t m_memoBlockSize = 512;
};
