/*
 * Reads a dBase or FoxPro table and its memo file, and hands out the fields of one current record
 * as text or whole numbers. open loads the table into m_data, and readHeader checks the fields and
 * records against its size, so that rawField can slice without checks of its own. Memo texts stay
 * in their file until readMemoBlock fetches them. first and next move m_record past deleted
 * records. A failed open leaves the table closed with m_error set; trouble with one value comes
 * back with that value.
 */
#include "importers/dbasetable.h"

#include "engine/regularfile.h"
#include "engine/textcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr std::int64_t kMemoHeaderSize = 512;

std::uint32_t le32(const char* p) {
    // The bytes are read as unsigned, since a plain char above 0x7F may be negative and would
    // spread its sign over the higher bits. Going byte by byte also works at any alignment and on
    // any host byte order.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

std::uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | u[1] << 8);
}

std::uint32_t be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 |
           std::uint32_t(u[3]);
}

std::uint16_t be16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] << 8 | u[1]);
}

// Decides more than the name of the format: the memo file's extension and layout, the width of
// type B fields and the check of field positions all depend on it.
bool isFoxPro(std::uint8_t version) {
    return version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 ||
           version == 0xFB;
}

bool isKnownVersion(std::uint8_t version) {
    switch (version) {
    case 0x03: // dBase III, IV, FoxPro without memo
    case 0x83: // dBase III with memo
    case 0x43:
    case 0x63: // dBase IV SQL
    case 0x8B: // dBase IV with memo
    case 0x8E:
    case 0xCB:
        return true;
    default:
        return isFoxPro(version);
    }
}

std::string_view trimSpacesAndNuls(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// Unlike trimSpacesAndNuls it keeps leading spaces, which may be part of a text; those at the end
// are padding to the field's width.
std::string_view trimTrailing(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    // An empty text is not a number, so callers need no test of their own.
    return !s.empty();
}

// A whole number written as text: an optional sign, digits, and optionally a
// point followed by zeros only.
std::optional<std::int64_t> parseWhole(std::string_view s) {
    s = trimSpacesAndNuls(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t point = s.find('.');
    std::string_view digits = s.substr(0, point);
    // "12.00" gives 12 and "12.5" gives nothing, as rounding would hide a fraction. ".00" has no
    // digits before the point and counts as 0.
    if (point != std::string_view::npos) {
        for (const char c : s.substr(point + 1))
            if (c != '0')
                return std::nullopt;
        if (digits.empty())
            digits = "0";
    }
    if (!allDigits(digits))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports a number too large for 64 bits as an error, so it ends here and does not
    // wrap.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    const auto limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // The negative range reaches one further than the positive: 9223372036854775808 is accepted
    // with a minus sign only.
    if (value > limit + (negative ? 1 : 0))
        return std::nullopt;
    if (negative)
        return value == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

std::string twoDigits(int n) {
    return {char('0' + n / 10 % 10), char('0' + n % 10)};
}

// The Gregorian date of a Julian day number.
std::string dateOfJulianDay(std::int64_t jd) {
    // Works in whole divisions on years that begin in March, which puts the leap day last. For
    // 2451545: b is 67, c 36465, d 99, e 306 and m 10, which gives day 1, month 1 and year 6700 +
    // 99 - 4800 + 1 = 2000.
    const std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    const std::int64_t day = e - (153 * m + 2) / 5 + 1;
    // Month 0 is March here, so 10 and 11 are January and February of the next year; m / 10 is 1
    // for just these two and corrects both month and year.
    const std::int64_t month = m + 3 - 12 * (m / 10);
    const std::int64_t year = 100 * b + d - 4800 + m / 10;
    std::string text = std::to_string(year);
    while (text.size() < 4)
        text.insert(text.begin(), '0');
    return text + '-' + twoDigits(int(month)) + '-' + twoDigits(int(day));
}

// Callers pass the rest of a sentence, such as "holds no date", which is why their texts begin
// with a verb.
QString fieldError(const DbaseField& field, const QString& what) {
    return QStringLiteral("The field %1 %2.").arg(utf8String(field.name), what);
}

} // namespace

bool DbaseField::isInteger() const {
    if (type == 'I')
        return true;
    // Nine digits are at most 999999999, which fits a 32-bit integer; ten might not.
    return (type == 'N' || type == 'F') && decimals == 0 && length <= 9;
}

bool DbaseField::isMemo() const {
    // Type B means two things: with 10 bytes it is a memo pointer, with 8 a FoxPro double.
    return type == 'M' || type == 'G' || type == 'P' || (type == 'B' && length == 10);
}

DbaseTable::DbaseTable() = default;
DbaseTable::~DbaseTable() = default;

void DbaseTable::close() {
    m_open = false;
    m_data.clear();
    m_fields.clear();
    m_codePage.reset();
    // Cleared together with the owned file, since it may point to it. m_error is left alone, so
    // that fail() and callers can still give the reason.
    m_memo = nullptr;
    m_ownedMemo.reset();
    m_memoError.clear();
    m_memoFormat = DbaseMemoFormat::None;
    m_memoSize = 0;
    m_memoBlockSize = 512;
    m_recordCount = 0;
    m_headerLength = 0;
    m_recordLength = 0;
    m_record = 0;
    m_version = 0;
    m_driver = 0;
}

bool DbaseTable::fail(const QString& error) {
    const QString kept = error;
    // Drops whatever the header check had filled in, so a failed open never leaves half a field
    // list behind.
    close();
    m_error = kept;
    return false;
}

bool DbaseTable::open(const QString& folder, const QString& fileName) {
    return open(QDir(folder).filePath(fileName));
}

namespace {

// Opens a regular file for reading without waiting on a named pipe; empty, or
// why it cannot be read.
QString openRegular(QFile& file, const QString& path) {
    const Result<int> fd = openRegularFile(pathBytes(path));
    if (!fd)
        return utf8String(fd.errorString());
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return file.errorString();
    }
    return {};
}

} // namespace

bool DbaseTable::open(const QString& path) {
    close();
    m_error.clear();
    // Neither wait on a pipe nor read a device without end: the type is checked
    // on the open file.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return fail(QStringLiteral("The dBase table %1 is not a regular file.").arg(path));
    QFile file;
    if (const QString error = openRegular(file, path); !error.isEmpty())
        return fail(QStringLiteral("Cannot open the dBase table %1: %2").arg(path, error));
    if (file.isSequential())
        return fail(QStringLiteral("The dBase table %1 is not a regular file.").arg(path));

    // The memo file lies beside the table under the same name, in any letter case.
    const QFileInfo info(path);
    std::unique_ptr<QFile> memo;
    // Removes the last extension only: "games.v2.dbf" looks for "games.v2.dbt".
    const QString stem = info.completeBaseName();
    const QDir folder = info.dir();
    const auto findMemo = [&](const QString& extension) -> QString {
        const QString wanted = stem + extension;
        // The folder is listed and compared name by name because the file system may tell letter
        // cases apart: GAMES.DBF can have games.dbt beside it.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return folder.filePath(name);
        return {};
    };
    // Peek at the version byte to know which memo file belongs to the table.
    char version = 0;
    // Peeking does not move the position, so the open below still reads the table from its first
    // byte.
    if (file.peek(&version, 1) == 1) {
        const bool fox = isFoxPro(static_cast<std::uint8_t>(version));
        QString memoPath = findMemo(fox ? QStringLiteral(".fpt") : QStringLiteral(".dbt"));
        if (!memoPath.isEmpty()) {
            memo = std::make_unique<QFile>();
            if (!openRegular(*memo, memoPath).isEmpty() || memo->isSequential())
                memo.reset();
        }
    }
    QIODevice* memoDevice = memo.get();
    // This call closes the table first, which would reset m_ownedMemo. So the memo file stays in
    // the local pointer until the open has succeeded.
    if (!open(file, memoDevice)) {
        m_error = QStringLiteral("Cannot read the dBase table %1: %2").arg(path, m_error);
        return false;
    }
    // Moving the pointer does not move the file, so m_memo remains valid. The table's own file may
    // close now, its bytes being in m_data.
    m_ownedMemo = std::move(memo);
    return true;
}

// The table device is read to its end and not needed afterwards. The memo device is kept as a
// plain pointer and must live until the table is closed or opened again.
bool DbaseTable::open(QIODevice& table, QIODevice* memo) {
    close();
    m_error.clear();
    m_data = table.readAll();
    if (!readHeader())
        return false;

    bool hasMemoFields = false;
    for (const DbaseField& f : m_fields)
        hasMemoFields = hasMemoFields || f.isMemo();
    // Without a memo field the memo device is ignored, even if one was given.
    if (hasMemoFields) {
        if (isFoxPro(m_version))
            m_memoFormat = DbaseMemoFormat::FoxPro;
        else if (m_version == 0x8B || m_version == 0x8E || m_version == 0xCB)
            m_memoFormat = DbaseMemoFormat::DbaseIV;
        else
            m_memoFormat = DbaseMemoFormat::DbaseIII;
        if (!memo) {
            // Kept for later and not a reason to fail: it is returned when a record that really
            // points to a memo is read.
            m_memoError = QStringLiteral("The memo file of the table is missing.");
        } else {
            m_memo = memo;
            m_memoSize = memo->size();
            char head[kMemoHeaderSize] = {};
            const qint64 got = memo->seek(0) ? memo->read(head, kMemoHeaderSize) : -1;
            // The block size lies in bytes 6 and 7 for FoxPro and in 20 and 21 for dBase IV, hence
            // the 8 and 22 bytes needed.
            if (got < 8 || (m_memoFormat == DbaseMemoFormat::DbaseIV && got < 22)) {
                m_memoError = QStringLiteral("The memo file is too short for its header.");
            } else if (m_memoFormat == DbaseMemoFormat::FoxPro) {
                // FoxPro writes its memo numbers with the high byte first, unlike those of the
                // table.
                m_memoBlockSize = be16(head + 6);
                if (m_memoBlockSize == 0)
                    m_memoError = QStringLiteral("The memo file declares blocks of 0 bytes.");
            } else if (m_memoFormat == DbaseMemoFormat::DbaseIV) {
                m_memoBlockSize = le16(head + 20);
                if (m_memoBlockSize == 0)
                    m_memoBlockSize = 512;
            }
            if (!m_memoError.isEmpty())
                m_memo = nullptr;
        }
    }
    // Must be set before first(), because isDeleted() answers false for a closed table and deleted
    // records at the start would not be skipped.
    m_open = true;
    first();
    return true;
}

// Fills the fields and counts from m_data and compares each with the file's size before it is used
// to reach further bytes. Each refusal goes through fail(), which closes the table.
bool DbaseTable::readHeader() {
    const qsizetype size = m_data.size();
    const char* d = m_data.constData();
    if (size < kHeaderSize + 1)
        return fail(QStringLiteral("The file is too short for a dBase table."));
    m_version = static_cast<std::uint8_t>(d[0]);
    if (m_version == 0x04 || m_version == 0x8C)
        return fail(QStringLiteral("dBase 7 tables cannot be read."));
    if (!isKnownVersion(m_version))
        return fail(
            QStringLiteral("The file is not a dBase III, IV or FoxPro table (version byte 0x%1).")
                .arg(m_version, 2, 16, QLatin1Char('0')));
    const std::uint32_t records = le32(d + 4);
    m_headerLength = le16(d + 8);
    m_recordLength = le16(d + 10);
    m_driver = static_cast<std::uint8_t>(d[29]);
    // The smallest header is 32 bytes and the end mark of the field list. Since it may not pass
    // the file's end, the loop below can read up to the header length without looking at the size
    // again.
    if (m_headerLength < kHeaderSize + 1 || m_headerLength > size)
        return fail(QStringLiteral("The header length %1 does not fit the file of %2 bytes.")
                        .arg(m_headerLength)
                        .arg(size));
    if (m_recordLength < 1)
        return fail(QStringLiteral("The record length is 0."));

    // Field descriptors up to the terminator 0x0D, all inside the header.
    const bool fox = isFoxPro(m_version);
    int offset = 1; // the deletion flag comes first
    int position = kHeaderSize;
    const int codePage = dbaseCodePageOfDriver(m_driver);
    // Has to exist before the field list is read, as the field names are converted with it. An
    // unknown driver byte is read as code page 437.
    m_codePage = std::make_unique<DbaseCodePage>(codePage == 0 ? 437 : codePage);
    for (;;) {
        if (position >= m_headerLength)
            return fail(QStringLiteral("The field list has no end inside the header."));
        if (d[position] == 0x0D)
            break;
        if (position + kDescriptorSize > m_headerLength)
            return fail(QStringLiteral("A field description runs past the header."));
        const char* p = d + position;
        DbaseField field;
        // A name of the full 11 bytes has no NUL at its end, so the length is limited by hand.
        const std::string_view rawName(p, ::strnlen(p, 11));
        field.name = m_codePage->toUtf8(trimTrailing(rawName));
        field.type = p[11];
        if (field.type >= 'a' && field.type <= 'z')
            field.type = static_cast<char>(field.type - 'a' + 'A');
        const std::uint32_t displacement = le32(p + 12);
        field.length = static_cast<unsigned char>(p[16]);
        field.decimals = static_cast<unsigned char>(p[17]);
        if (field.type == 'C') {
            // Clipper and FoxPro keep the high byte of long texts in the decimals.
            field.length += field.decimals * 256;
            field.decimals = 0;
        }
        const int number = static_cast<int>(m_fields.size()) + 1;
        if (field.name.empty())
            return fail(QStringLiteral("Field %1 has no name.").arg(number));
        if (field.length == 0)
            return fail(fieldError(field, QStringLiteral("has the length 0")));
        // 0 stands for no fixed length. For the types given one, text() and integer() read that
        // many bytes without asking again.
        int expected = 0;
        switch (field.type) {
        case 'L':
            expected = 1;
            break;
        case 'D':
        case 'T':
        case 'Y':
            expected = 8;
            break;
        case 'I':
            expected = 4;
            break;
        case 'B':
            expected = fox ? 8 : 10;
            break;
        case 'M':
        case 'G':
        case 'P':
            // Four bytes hold the block number in binary, ten hold it as digits; memoText tells
            // them apart by the length.
            if (field.length != 4 && field.length != 10)
                return fail(fieldError(
                    field, QStringLiteral("has a memo pointer of %1 bytes").arg(field.length)));
            break;
        case 'N':
        case 'F':
            if (field.decimals >= field.length && field.decimals != 0)
                return fail(fieldError(field, QStringLiteral("has more decimals than digits")));
            break;
        default:
            break;
        }
        if (expected != 0 && field.length != expected)
            return fail(
                fieldError(field, QStringLiteral("of type %1 has the length %2 instead of %3")
                                      .arg(QChar(field.type))
                                      .arg(field.length)
                                      .arg(expected)));
        // Only FoxPro's positions are compared, and 0 counts as not given. After the deletion flag
        // and a first field of 10 bytes, the second must say 11.
        if (fox && displacement != 0 && displacement != std::uint32_t(offset))
            return fail(fieldError(field, QStringLiteral("lies at %1 instead of %2 of the record")
                                              .arg(displacement)
                                              .arg(offset)));
        field.offset = offset;
        offset += field.length;
        // Keeps each field inside its record; together with the check of the record count below,
        // this keeps rawField inside m_data.
        if (offset > m_recordLength)
            return fail(QStringLiteral("The fields need more than the record length of %1 bytes.")
                            .arg(m_recordLength));
        m_fields.push_back(std::move(field));
        position += kDescriptorSize;
    }
    if (m_fields.empty())
        return fail(QStringLiteral("The table has no fields."));

    // Computed in 64 bits, since 32-bit records times their length can pass 32 bits. A file of
    // 1000 bytes with a header of 97 has room for 903, which is 18 whole records of 50; if it
    // declares 20, it is refused. Further bytes after the last record are allowed.
    const std::int64_t room = std::int64_t(size) - m_headerLength;
    if (std::int64_t(records) * m_recordLength > room)
        return fail(QStringLiteral("The file is cut short: it holds %1 of its %2 records.")
                        .arg(room / m_recordLength)
                        .arg(records));
    // Record numbers are int in this class, so the count must fit one before the cast.
    if (records > std::uint32_t(std::numeric_limits<int>::max()))
        return fail(
            QStringLiteral("The table declares %1 records, more than can be read.").arg(records));
    m_recordCount = static_cast<int>(records);
    return true;
}

// Letter case is ignored for ASCII letters, other bytes must be equal. Of two fields with the same
// name the first is found; -1 means none.
int DbaseTable::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const std::string& candidate = m_fields[i].name;
        if (candidate.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            auto a = static_cast<unsigned char>(candidate[k]);
            auto b = static_cast<unsigned char>(name[k]);
            if (a >= 'a' && a <= 'z')
                a = static_cast<unsigned char>(a - 32);
            if (b >= 'a' && b <= 'z')
                b = static_cast<unsigned char>(b - 32);
            same = a == b;
        }
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

bool DbaseTable::isDeleted(int record) const {
    if (!m_open || record < 0 || record >= m_recordCount)
        return false;
    // Each record begins with its flag byte. The product is made in qsizetype, because in int it
    // could overflow for a large table.
    return m_data[m_headerLength + qsizetype(record) * m_recordLength] == '*';
}

void DbaseTable::first() {
    m_record = 0;
    // Ends at m_recordCount if all records are deleted, which is also where an empty table starts.
    while (m_record < m_recordCount && isDeleted(m_record))
        ++m_record;
}

void DbaseTable::next() {
    // Calling it again at the end changes nothing.
    if (m_record >= m_recordCount)
        return;
    ++m_record;
    while (m_record < m_recordCount && isDeleted(m_record))
        ++m_record;
}

std::string_view DbaseTable::rawField(int index) const {
    // Checks neither the index nor the record: callers must have done so. The view points into
    // m_data and ends with the next open or close.
    const DbaseField& f = field(index);
    const qsizetype start = m_headerLength + qsizetype(m_record) * m_recordLength + f.offset;
    return {m_data.constData() + start, static_cast<std::size_t>(f.length)};
}

bool DbaseTable::isBlank(int index) const {
    // Where there is no field or record to look at, the answer is blank and not an error.
    if (!m_open || atEnd() || index < 0 || index >= fieldCount())
        return true;
    const std::string_view raw = rawField(index);
    switch (field(index).type) {
    // These binary types have no pattern for an absent value here, so a 0 counts as a value.
    case 'I':
    case 'Y':
        return false;
    case 'B':
        // An 8-byte B is a double and counts as filled, even when its bytes are all NUL.
        return field(index).length == 10 && trimSpacesAndNuls(raw).empty();
    case 'T':
        // The first four bytes are the day; day 0 stands for no date, as in text().
        return le32(raw.data()) == 0;
    case 'M':
    case 'G':
    case 'P':
        if (raw.size() == 4)
            return le32(raw.data()) == 0;
        // A pointer of digits is blank when it is empty or 0, as in "0000000000". A pointer that
        // is no number compares unequal to 0 and so counts as filled, which leaves the error to
        // memoText.
        return trimSpacesAndNuls(raw).empty() || parseWhole(raw) == 0;
    case 'L':
        return trimSpacesAndNuls(raw).empty() || raw == "?";
    default:
        return trimSpacesAndNuls(raw).empty();
    }
}

DbaseValue<std::string> DbaseTable::text(std::string_view fieldName) const {
    const int index = fieldIndex(fieldName);
    if (index < 0)
        return {{}, QStringLiteral("The table has no field %1.").arg(utf8String(fieldName))};
    return text(index);
}

DbaseValue<std::int64_t> DbaseTable::integer(std::string_view fieldName) const {
    const int index = fieldIndex(fieldName);
    if (index < 0)
        return {{}, QStringLiteral("The table has no field %1.").arg(utf8String(fieldName))};
    return integer(index);
}

DbaseValue<std::string> DbaseTable::text(int index) const {
    if (!m_open)
        return {{}, QStringLiteral("The table is not open.")};
    if (index < 0 || index >= fieldCount())
        return {{}, QStringLiteral("The table has no field number %1.").arg(index + 1)};
    if (atEnd())
        return {{}, QStringLiteral("There is no current record.")};
    const DbaseField& f = field(index);
    const std::string_view raw = rawField(index);
    switch (f.type) {
    case 'C':
        // Trimmed on the right only, while numbers below are padded on the left and trimmed on
        // both sides.
        return {m_codePage->toUtf8(trimTrailing(raw)), {}};
    case 'N':
    case 'F':
        return {m_codePage->toUtf8(trimSpacesAndNuls(raw)), {}};
    case 'L': {
        const char c = trimSpacesAndNuls(raw).empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return {"T", {}};
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return {"F", {}};
        if (c == ' ' || c == '?')
            return {{}, {}};
        return {{}, fieldError(f, QStringLiteral("holds no logical value"))};
    }
    case 'D': {
        const std::string_view date = trimSpacesAndNuls(raw);
        if (date.empty())
            return {{}, {}};
        // "19870512" passes and becomes "1987-05-12"; a text of another length or with other
        // characters is an error, so the substr calls below stay in range.
        if (date.size() != 8 || !allDigits(date))
            return {{}, fieldError(f, QStringLiteral("holds no date"))};
        return {std::string(date.substr(0, 4)) + '-' + std::string(date.substr(4, 2)) + '-' +
                    std::string(date.substr(6, 2)),
                {}};
    }
    case 'I':
        // The cast to a signed type brings back negative numbers, as le32 gives an unsigned one.
        return {std::to_string(static_cast<std::int32_t>(le32(raw.data()))), {}};
    case 'Y': {
        const std::int64_t value = static_cast<std::int64_t>(
            std::uint64_t(le32(raw.data())) | std::uint64_t(le32(raw.data() + 4)) << 32);
        // The magnitude is taken in unsigned arithmetic, because the smallest 64-bit number has no
        // positive counterpart.
        const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
        std::string number = (value < 0 ? "-" : "") + std::to_string(magnitude / 10000);
        // The amount counts ten-thousandths. Adding 10000 and dropping the first digit keeps the
        // leading zeros: -500 has the remainder 500, then "10500", "0500" and, without the zeros
        // at the end, "05", which gives "-0.05".
        std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            number += '.' + fraction;
        return {number, {}};
    }
    case 'T': {
        const std::uint32_t day = le32(raw.data());
        const std::uint32_t milliseconds = le32(raw.data() + 4);
        if (day == 0)
            return {{}, {}};
        // A day has 86400000 milliseconds, so anything from there on is no time of day and would
        // print an hour of 24 or more.
        if (milliseconds >= 86400000u)
            return {{}, fieldError(f, QStringLiteral("holds no time of day"))};
        // Fractions of a second are dropped: 45296789 gives 45296 seconds, written as 12:34:56.
        const std::uint32_t seconds = milliseconds / 1000;
        return {dateOfJulianDay(day) + ' ' + twoDigits(int(seconds / 3600)) + ':' +
                    twoDigits(int(seconds / 60 % 60)) + ':' + twoDigits(int(seconds % 60)),
                {}};
    }
    case 'B':
        if (f.length == 8) {
            double value = 0;
            std::memcpy(&value, raw.data(), sizeof value); // little-endian IEEE
            char buffer[64];
            // Without a precision to_chars writes the shortest text that reads back as the same
            // double, and it does not depend on the locale.
            const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
            return {std::string(buffer, ec == std::errc() ? end : buffer), {}};
        }
        return {{}, fieldError(f, QStringLiteral("holds binary data, not text"))};
    case 'M':
        return memoText(index);
    case 'G':
    case 'P':
        return {{}, fieldError(f, QStringLiteral("holds a picture or object, not text"))};
    default:
        return {{}, fieldError(f, QStringLiteral("of type %1 cannot be read").arg(QChar(f.type)))};
    }
}

DbaseValue<std::int64_t> DbaseTable::integer(int index) const {
    if (!m_open)
        return {{}, QStringLiteral("The table is not open.")};
    if (index < 0 || index >= fieldCount())
        return {{}, QStringLiteral("The table has no field number %1.").arg(index + 1)};
    if (atEnd())
        return {{}, QStringLiteral("There is no current record.")};
    const DbaseField& f = field(index);
    const std::string_view raw = rawField(index);
    switch (f.type) {
    case 'I':
        return {static_cast<std::int32_t>(le32(raw.data())), {}};
    case 'Y': {
        const std::int64_t value = static_cast<std::int64_t>(
            std::uint64_t(le32(raw.data())) | std::uint64_t(le32(raw.data() + 4)) << 32);
        // Cuts the fraction off toward zero: a stored 12500 gives 1 here, while text() gives
        // "1.25".
        return {value / 10000, {}};
    }
    case 'B':
        if (f.length == 8) {
            double value = 0;
            std::memcpy(&value, raw.data(), sizeof value);
            // The limit lies just below the largest 64-bit integer, so the cast is defined. NaN
            // and infinity are refused before the other tests.
            if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
                return {static_cast<std::int64_t>(value), {}};
        }
        return {{}, fieldError(f, QStringLiteral("holds no whole number"))};
    case 'C':
    case 'N':
    case 'F': {
        // An empty field is an error here and not 0; isBlank() tells the two apart beforehand.
        if (const auto value = parseWhole(raw))
            return {*value, {}};
        return {{}, fieldError(f, QStringLiteral("holds no whole number"))};
    }
    default:
        return {{}, fieldError(f, QStringLiteral("of type %1 holds no number").arg(QChar(f.type)))};
    }
}

// Expects a checked index and a current record, as text() ensures. It turns the field into a block
// number, fetches the block and converts the text.
DbaseValue<std::string> DbaseTable::memoText(int index) const {
    const DbaseField& f = field(index);
    const std::string_view raw = rawField(index);
    std::uint64_t block = 0;
    if (raw.size() == 4) {
        block = le32(raw.data());
    } else {
        const std::string_view digits = trimSpacesAndNuls(raw);
        if (digits.empty())
            return {{}, {}};
        if (!allDigits(digits))
            return {{}, fieldError(f, QStringLiteral("holds no memo block number"))};
        // The field has at most ten digits, as readHeader allows no longer pointer, so the sum
        // stays far inside 64 bits.
        for (const char c : digits)
            block = block * 10 + std::uint64_t(c - '0');
    }
    // Tested before the memo file is, so a record without a memo gives an empty text even if the
    // file is missing.
    if (block == 0)
        return {{}, {}};
    if (!m_memo)
        return {{}, m_memoError};
    DbaseValue<std::string> result = readMemoBlock(block);
    if (!result.ok())
        result.error = fieldError(f, result.error);
    else
        result.value = m_codePage->toUtf8(result.value);
    return result;
}

DbaseValue<std::string> DbaseTable::readMemoBlock(std::uint64_t block) const {
    const std::uint64_t start = block * m_memoBlockSize;
    const auto size = std::uint64_t(m_memoSize);
    // FoxPro's header takes 512 bytes whatever the block size: with blocks of 64 bytes, block 7
    // starts at 448 and is refused, and block 8 is the first one allowed. In the other formats the
    // header is block 0.
    if (start <
        std::uint64_t(m_memoFormat == DbaseMemoFormat::FoxPro ? kMemoHeaderSize : m_memoBlockSize))
        return {{}, QStringLiteral("points into the memo file's header (block %1)").arg(block)};
    // From here on start is less than size, so size - start cannot wrap around although both are
    // unsigned.
    if (start >= size)
        return {{}, QStringLiteral("points past the end of the memo file (block %1)").arg(block)};
    const auto readAt = [&](std::uint64_t at, std::uint64_t count, std::string& out) {
        out.resize(count);
        // A short read counts as a failure. Each call seeks first, so the reads do not depend on
        // where an earlier one left the device.
        return m_memo->seek(qint64(at)) && m_memo->read(out.data(), qint64(count)) == qint64(count);
    };
    std::string head;
    if (m_memoFormat == DbaseMemoFormat::FoxPro) {
        if (size - start < 8 || !readAt(start, 8, head))
            return {{}, QStringLiteral("has a memo block cut short (block %1)").arg(block)};
        const std::uint32_t type = be32(head.data());
        const std::uint32_t length = be32(head.data() + 4);
        // Compared with the rest of the file before anything is read, because readAt sets aside
        // the full length and a damaged one could ask for gigabytes.
        if (length > size - start - 8)
            return {{},
                    QStringLiteral("has a memo of %1 bytes running past the end of the memo file")
                        .arg(length)};
        if (type != 1)
            return {{}, QStringLiteral("holds a picture or object in its memo, not text")};
        std::string data;
        if (!readAt(start + 8, length, data))
            return {{}, QStringLiteral("could not be read from the memo file")};
        return {std::move(data), {}};
    }
    if (m_memoFormat == DbaseMemoFormat::DbaseIV && size - start >= 8 && readAt(start, 8, head) &&
        head.compare(0, 4, "\xFF\xFF\x08\x00", 4) == 0) {
        const std::uint32_t length = le32(head.data() + 4); // counting these 8 bytes
        // The length includes the 8 bytes before the text: 108 means 100 bytes of text and 8 an
        // empty memo. Less than 8 would wrap around in the subtraction, so it is tested first.
        if (length < 8 || length - 8 > size - start - 8)
            return {{},
                    QStringLiteral("has a memo of %1 bytes that does not fit the memo file")
                        .arg(length)};
        std::string data;
        if (!readAt(start + 8, length - 8, data))
            return {{}, QStringLiteral("could not be read from the memo file")};
        return {std::move(data), {}};
    }
    // dBase III: the text runs to the end mark 0x1A (or the end of the file).
    std::string data;
    std::uint64_t at = start;
    std::string chunk;
    while (at < size) {
        // The last piece may be shorter, since readAt takes fewer bytes than asked for as an
        // error.
        const std::uint64_t count = std::min<std::uint64_t>(512, size - at);
        if (!readAt(at, count, chunk))
            return {{}, QStringLiteral("could not be read from the memo file")};
        const std::size_t end = chunk.find('\x1A');
        // If the mark is not in this piece, end is npos and the whole piece is added; otherwise
        // only the part before the mark.
        data.append(chunk, 0, end);
        if (end != std::string::npos)
            return {std::move(data), {}};
        at += count;
    }
    return {{}, QStringLiteral("has a memo without its end mark (block %1)").arg(block)};
}
