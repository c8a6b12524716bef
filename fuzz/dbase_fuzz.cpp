// The dBase reader over any bytes: a table and its memo file in one input,
// the first four bytes (little-endian) giving the table's length; every field
// of every record is read as text and as a number.
#include "fuzztarget.h"

#include "importers/dbasetable.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>

SHELVIO_FUZZ_TARGET(fuzzDbaseTable) {
    std::size_t tableSize = size;
    std::size_t start = 0;
    if (size >= 4) {
        tableSize = std::size_t(data[0]) | std::size_t(data[1]) << 8 | std::size_t(data[2]) << 16 |
                    std::size_t(data[3]) << 24;
        start = 4;
        tableSize = std::min(tableSize, size - start);
    }
    QByteArray tableBytes(reinterpret_cast<const char*>(data + start), qsizetype(tableSize));
    QByteArray memoBytes(reinterpret_cast<const char*>(data + start + tableSize),
                         qsizetype(size - start - tableSize));
    QBuffer table(&tableBytes);
    QBuffer memo(&memoBytes);
    table.open(QIODevice::ReadOnly);
    memo.open(QIODevice::ReadOnly);

    DbaseTable reader;
    if (!reader.open(table, size >= 4 ? &memo : nullptr))
        return 0;
    for (reader.first(); !reader.atEnd(); reader.next()) {
        for (int f = 0; f < reader.fieldCount(); ++f) {
            reader.text(f);
            reader.integer(f);
            reader.isBlank(f);
        }
    }
    return 0;
}
