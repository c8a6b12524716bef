/*
 * Classifies, compares, trims, parses and splits byte strings without asking the locale. Letter
 * case is folded through upCaseChar alone, so bytes above 0x7F pass unchanged and UTF-8 text stays
 * intact. Number parsing builds on the trimming and digit helpers, and the equality test on the
 * folded comparison. No function keeps state, and results that are text are returned as copies, so
 * they may outlive the views passed in.
 */
#include "engine/asciitext.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and would
// count as blanks.
bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

namespace {

int hexDigitValue(char c) {
    if (isAsciiDigit(c)) {
        return c - '0';
    }
    const char upper = upCaseChar(c);
    if (upper >= 'A' && upper <= 'F') {
        return upper - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string upperCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = upCaseChar(c);
    }
    return result;
}

// Folding goes to upper case, which decides where "_" (95) sorts: after "B" (66) here, but before
// "b" (98) in compareStrAscii.
int compareTextAscii(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int left = static_cast<unsigned char>(upCaseChar(a[i]));
        const int right = static_cast<unsigned char>(upCaseChar(b[i]));
        if (left != right) {
            return left - right;
        }
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int compareStrAscii(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int left = static_cast<unsigned char>(a[i]);
        const int right = static_cast<unsigned char>(b[i]);
        if (left != right) {
            return left - right;
        }
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool sameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareTextAscii(a, b) == 0;
}

// The sign comes before the base prefix: "-$10" gives -16, while "$-10" gives the default because
// "-" is no digit.
int StrToIntDefTrim(std::string_view text, int defaultValue) {
    const std::string trimmed = trimBlanks(text);
    std::string_view rest(trimmed);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    // Reached by blank text and also by a lone sign or prefix, such as "+" or "0x".
    if (rest.empty()) {
        return defaultValue;
    }
    // The magnitude may reach 2^31 for a negative number only.
    const std::int64_t limit = negative ? std::int64_t(INT_MAX) + 1 : std::int64_t(INT_MAX);
    std::int64_t magnitude = 0;
    for (const char c : rest) {
        const int digit = base == 16 ? hexDigitValue(c) : (isAsciiDigit(c) ? c - '0' : -1);
        if (digit < 0) {
            return defaultValue;
        }
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is. "$FFFFFFFF" gives the default, not -1.
        if (magnitude > limit) {
            return defaultValue;
        }
    }
    // Negated while still 64 bits wide, as 2147483648 does not fit in an int but its negative
    // does.
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int LastPos(std::string_view substring, std::string_view text) {
    if (substring.empty() || text.empty()) {
        return 0;
    }
    const std::size_t position = text.rfind(substring);
    return position == std::string_view::npos ? 0 : static_cast<int>(position) + 1;
}

// "Side 1 (B)" becomes "Side_1_B". The result may be empty or start with a digit, and different
// names may meet: "a-b" and "ab" both give "ab".
std::string IdentifierFromName(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
        if (c == ' ') {
            result.push_back('_');
        } else if (isAsciiLetter(c) || isAsciiDigit(c)) {
            result.push_back(c);
        }
    }
    return result;
}

std::string trimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlankOrControl(text[begin])) {
        ++begin;
    }
    // Stopping at begin makes a text of blanks only come out empty.
    while (end > begin && isBlankOrControl(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // The next CR and the next LF are each looked for once, whichever comes
    // first: one pass over the text, not a search for either at every byte.
    std::size_t cr = text.find('\r');
    std::size_t lf = text.find('\n');
    while (begin < text.size()) {
        // A position is looked up again only once begin has passed it. npos is the largest value,
        // so a kind that has run out is not searched for again.
        if (cr < begin)
            cr = text.find('\r', begin);
        if (lf < begin)
            lf = text.find('\n', begin);
        const std::size_t end = std::min(cr, lf);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(begin));
            break;
        }
        lines.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
        // CR LF ends one line, but LF CR ends two: "a\n\rb" gives "a", "" and "b".
        if (text[end] == '\r' && begin < text.size() && text[begin] == '\n')
            ++begin;
    }
    return lines;
}
