// Sorting records by the sort columns. Each key column has a kind: "P" for the
// primary key, "L" for a lookup column, else the first letter of its type.

#include "engine/databasegrid.h"
#include "engine/velmora.h"

#include <algorithm>
#include <utility>

namespace {

struct SortKey {
    char kind;
    std::vector<std::string_view> text; // by original record index
    std::vector<std::string> letters;   // "P"/"L": the text without digits
    std::vector<int> number;            // "P"/"L"/"N": the text as a number
};

std::string withoutDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c < '0' || c > '9')
            out += c;
    return out;
}

std::string digitsOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

int compareKeys(const SortKey& key, int a, int b) {
    switch (key.kind) {
    case 'P':
    case 'L':
        if (sameTextAscii(key.letters[a], key.letters[b]))
            return (key.number[a] > key.number[b]) - (key.number[a] < key.number[b]);
        return compareTextAscii(key.text[a], key.text[b]);
    case 'N':
        return (key.number[a] > key.number[b]) - (key.number[a] < key.number[b]);
    default:
        return compareTextAscii(key.text[a], key.text[b]);
    }
}

} // namespace

void TDatabaseGrid::Sort(bool descending) {
    if (m_readOnly && m_sortingModifies)
        return;
    const int records = RecordCount();
    if (m_sortColumns.empty() || records <= 1)
        return;
    ResetScope reset(*this);

    std::vector<SortKey> keys;
    const int keyCount = FieldCount(m_sortColumns, '|');
    for (int i = 1; i <= keyCount; ++i) {
        const std::string name = GetField(m_sortColumns, i, '|');
        const int col = ColumnIndex(name);
        if (col < 0)
            continue;
        SortKey key;
        if (col == m_keyCol)
            key.kind = 'P';
        else if (ColumnInList(name, m_lookupColumns))
            key.kind = 'L';
        else
            key.kind = ColumnType(col).empty() ? 'T' : ColumnType(col)[0];
        key.text.reserve(static_cast<std::size_t>(records));
        for (int row = 0; row < records; ++row) {
            const std::string_view text = m_cells.get(col, row);
            key.text.push_back(text);
            if (key.kind == 'P' || key.kind == 'L') {
                // Keys with the same letters compare by number: the text's own
                // value, or for a text such as "A10" the number its digits make.
                key.letters.push_back(withoutDigits(text));
                key.number.push_back(StrToIntDefTrim(text, StrToIntDefTrim(digitsOnly(text), 0)));
            } else if (key.kind != 'T' && key.kind != 'F') {
                key.number.push_back(StrToIntDefTrim(text, 0));
            }
        }
        keys.push_back(std::move(key));
    }

    auto compare = [&keys](int a, int b) {
        for (const SortKey& key : keys)
            if (const int c = compareKeys(key, a, b))
                return c;
        return 0;
    };

    // A stable sort over a permutation of the records; the records move once at the end.
    std::vector<int> order(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&compare, descending](int a, int b) {
        return descending ? compare(a, b) > 0 : compare(a, b) < 0;
    });
    bool swapped = false;
    for (int i = 0; i < records && !swapped; ++i)
        swapped = order[static_cast<std::size_t>(i)] != i;

    keys.clear(); // the views go before the cells move
    m_cells.permute(order);
    // Sorted records lie in order in a fresh arena, which also folds in the edits.
    m_cells.compact();
    invalidateKeyIndex();
    if (swapped && m_sortingModifies)
        setHasChanged(true);
    SelectCell(m_col, m_row);
}
