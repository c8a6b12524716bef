/*
 * Works on separator-delimited texts and string lists by scanning bytes; no index or state is kept
 * between calls. The numbered-field functions reach a field through locateField, which walks from
 * the start of the text, so a loop over n rescans it each time, whereas splitFields and FindField
 * make one pass. An empty text has no fields, but a non-empty one has one more field than
 * separators, so a trailing separator ends in an empty field.
 */
#include "engine/fieldlist.h"

#include "engine/asciitext.h"

#include <cstring>

namespace {

// Finds the next separator at or after from; npos when there is none. memchr is
// the fastest scan the C library offers, and these functions run once per cell.
std::size_t findSeparator(std::string_view text, std::size_t from, char separator) {
    // A trailing separator leaves the caller's position at text.size(), so this means "no more
    // separators" and also keeps the subtraction below from wrapping.
    if (from >= text.size()) {
        return std::string_view::npos;
    }
    const void* hit =
        std::memchr(text.data() + from, static_cast<unsigned char>(separator), text.size() - from);
    if (hit == nullptr) {
        return std::string_view::npos;
    }
    return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// 0-based offset and length of field n; false when it does not exist.
bool locateField(std::string_view text, int n, char separator, std::size_t& offset,
                 std::size_t& length) {
    if (n < 1 || text.empty()) {
        return false;
    }
    std::size_t begin = 0;
    // Steps over n - 1 separators. For "a||c" and n = 3, begin goes 0, 2, 3, giving offset 3 and
    // length 1.
    for (int k = 1; k < n; ++k) {
        const std::size_t next = findSeparator(text, begin, separator);
        if (next == std::string_view::npos) {
            return false;
        }
        begin = next + 1;
    }
    const std::size_t end = findSeparator(text, begin, separator);
    offset = begin;
    // In "a|", field 2 begins at 2, the text's size, and gets length 0: it exists, though empty.
    length = (end == std::string_view::npos ? text.size() : end) - begin;
    return true;
}

} // namespace

int FieldCount(std::string_view text, char separator) {
    if (text.empty()) {
        return 0;
    }
    int count = 1;
    std::size_t from = 0;
    while ((from = findSeparator(text, from, separator)) != std::string_view::npos) {
        ++count;
        // Steps past the separator just counted; otherwise the same one would be found forever.
        ++from;
    }
    return count;
}

std::string GetField(std::string_view text, int n, char separator) {
    std::size_t offset = 0;
    std::size_t length = 0;
    if (!locateField(text, n, separator, offset, length)) {
        return {};
    }
    return std::string(text.substr(offset, length));
}

void FieldPosition(std::string_view text, int n, char separator, int& start, int& length) {
    std::size_t offset = 0;
    std::size_t size = 0;
    if (!locateField(text, n, separator, offset, size)) {
        start = 0;
        length = 0;
        return;
    }
    // A start of 0 therefore means a missing field, while an existing empty one has length 0 and a
    // start of at least 1. FieldLength alone can't tell them apart.
    start = static_cast<int>(offset) + 1;
    length = static_cast<int>(size);
}

int FieldLength(std::string_view text, int n, char separator) {
    int start = 0;
    int length = 0;
    FieldPosition(text, n, separator, start, length);
    return length;
}

bool SetField(std::string& text, int n, char separator, std::string_view value) {
    std::size_t offset = 0;
    std::size_t length = 0;
    if (!locateField(text, n, separator, offset, length)) {
        return false;
    }
    // The value goes in as it is: separators inside it become real ones and renumber the later
    // fields.
    text.replace(offset, length, value);
    return true;
}

std::string WithField(std::string_view text, int n, char separator, std::string_view value) {
    std::string result(text);
    // The result is dropped on purpose: when field n doesn't exist, the caller gets an unchanged
    // copy.
    SetField(result, n, separator, value);
    return result;
}

bool FindField(std::string_view text, std::string_view value, int& index, bool caseSensitive,
               char separator) {
    if (text.empty()) {
        return false;
    }
    std::size_t begin = 0;
    for (int k = 1;; ++k) {
        const std::size_t end = findSeparator(text, begin, separator);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        const std::string_view field = text.substr(begin, stop - begin);
        // An empty value matches the first empty field, so "a||b" gives index 2.
        if (caseSensitive ? field == value : sameTextAscii(field, value)) {
            index = k;
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        begin = end + 1;
    }
}

void RemoveEmptyFields(std::string& text, char separator) {
    // Collapsing each run of separators into one leaves the same text as deleting
    // one of two adjacent separators until no pair is left.
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Comparing with the last byte kept reduces "||a||b|" to "|a|b|"; the two trims below then
        // leave "a|b".
        if (c == separator && !result.empty() && result.back() == separator) {
            continue;
        }
        result.push_back(c);
    }
    if (!result.empty() && result.front() == separator) {
        result.erase(0, 1);
    }
    // Text made only of separators is already empty after the first trim, hence the second check
    // for empty.
    if (!result.empty() && result.back() == separator) {
        result.pop_back();
    }
    text = std::move(result);
}

std::size_t JoinedLength(const StringList& list, std::size_t separatorLength) {
    if (list.empty()) {
        return 0;
    }
    // The early return for an empty list keeps size() - 1 from wrapping.
    std::size_t length = separatorLength * (list.size() - 1);
    for (const std::string& item : list) {
        length += item.size();
    }
    return length;
}

std::string JoinStrings(const StringList& list, std::string_view separator) {
    const std::size_t length = JoinedLength(list, separator.size());
    std::string result;
    if (length == 0) {
        return result;
    }
    try {
        // Reserving the exact length puts the one large allocation here, where a failure turns
        // into an empty result.
        result.reserve(length);
    } catch (const std::exception&) {
        return {};
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            result.append(separator);
        }
        result.append(list[i]);
    }
    return result;
}

std::string JoinStringsChar(const StringList& list, char separator) {
    return JoinStrings(list, std::string_view(&separator, 1));
}

void SplitLines(StringList& list, std::string_view text) {
    // Clearing comes first, so text must not view a string held in this list.
    list.clear();
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    std::size_t begin = 0;
    // A CR at the very end adds no empty line: "a\r\n" gives one line, "a\r\r" gives "a" and an
    // empty one. An LF without a CR before it stays in its line.
    while (begin < text.size()) {
        const std::size_t end = findSeparator(text, begin, '\r');
        if (end == std::string_view::npos) {
            list.emplace_back(text.substr(begin));
            break;
        }
        list.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
        if (begin < text.size() && text[begin] == '\n') {
            ++begin;
        }
    }
}

std::vector<std::string> splitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            // The rest after the last separator is always added, even when empty, so the number of
            // fields agrees with FieldCount.
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}
