#include "engine/megawildcard.h"

#include "engine/bytepieces.h"

#include <cstddef>

namespace {

// ---- Compiling -------------------------------------------------------------

bool singleCode(char c, PatternCode& code) {
    switch (c) {
    case '?':
        code = PatternCode::AnyChar;
        return true;
    case '&':
        code = PatternCode::Letter;
        return true;
    case '%':
        code = PatternCode::AlphaNumeric;
        return true;
    case '#':
        code = PatternCode::Digit;
        return true;
    case '$':
        code = PatternCode::HexDigit;
        return true;
    case '=':
        code = PatternCode::Dash;
        return true;
    case '*':
        code = PatternCode::AnyRun;
        return true;
    default:
        return false;
    }
}

// The run named by the character after a "/".
bool runCode(char c, PatternCode& code) {
    switch (c) {
    case '?':
        code = PatternCode::AnyRun;
        return true;
    case '&':
        code = PatternCode::LetterRun;
        return true;
    case '%':
        code = PatternCode::AlphaNumericRun;
        return true;
    case '#':
        code = PatternCode::DigitRun;
        return true;
    case '$':
        code = PatternCode::HexDigitRun;
        return true;
    case '=':
        code = PatternCode::DashRun;
        return true;
    default:
        return false;
    }
}

bool escapable(char c) {
    switch (c) {
    case '#':
    case '$':
    case '%':
    case '&':
    case '*':
    case '/':
    case '=':
    case '?':
    case '\\':
        return true;
    default:
        return false;
    }
}

// ---- Matching --------------------------------------------------------------

char upAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isUpLetter(char u) {
    return u >= 'A' && u <= 'Z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isRun(PatternCode code) {
    switch (code) {
    case PatternCode::AnyRun:
    case PatternCode::LetterRun:
    case PatternCode::AlphaNumericRun:
    case PatternCode::DigitRun:
    case PatternCode::HexDigitRun:
    case PatternCode::DashRun:
        return true;
    default:
        return false;
    }
}

// Whether c belongs to the class of a single-character code or of a run.
bool inClass(PatternCode code, char c) {
    const char u = upAscii(c);
    switch (code) {
    case PatternCode::AnyChar:
    case PatternCode::AnyRun:
        return true;
    case PatternCode::Letter:
    case PatternCode::LetterRun:
        return isUpLetter(u);
    case PatternCode::AlphaNumeric:
    case PatternCode::AlphaNumericRun:
        return isUpLetter(u) || isDigit(u);
    case PatternCode::Digit:
    case PatternCode::DigitRun:
        return isDigit(u);
    case PatternCode::HexDigit:
    case PatternCode::HexDigitRun:
        return isDigit(u) || (u >= 'A' && u <= 'F');
    case PatternCode::Dash:
    case PatternCode::DashRun:
        return c == '-' || c == '_';
    case PatternCode::Literal:
        return false;
    }
    return false;
}

bool itemMatches(const PatternItem& item, char c, bool caseSensitive) {
    if (item.code == PatternCode::Literal) {
        return caseSensitive ? item.literal == c : upAscii(item.literal) == upAscii(c);
    }
    return inClass(item.code, c);
}

// Whether the items [first, last) match text from position at; the caller ensures
// that the text is long enough.
bool segmentMatchesAt(const CompiledPattern& pattern, std::size_t first, std::size_t last,
                      std::string_view text, std::size_t at, bool caseSensitive) {
    for (std::size_t i = first; i < last; ++i) {
        if (!itemMatches(pattern[i], text[at + (i - first)], caseSensitive)) {
            return false;
        }
    }
    return true;
}

// End of the segment (maximal run-free sequence of items) starting at first.
std::size_t segmentEnd(const CompiledPattern& pattern, std::size_t first) {
    std::size_t last = first;
    while (last < pattern.size() && !isRun(pattern[last].code)) {
        ++last;
    }
    return last;
}

bool matchWithRuns(const CompiledPattern& pattern, std::string_view text, bool caseSensitive) {
    const std::size_t itemCount = pattern.size();
    std::size_t item = 0;
    std::size_t pos = 0;

    if (!isRun(pattern[0].code)) {
        const std::size_t last = segmentEnd(pattern, 0);
        const std::size_t length = last;
        if (length > text.size() || !segmentMatchesAt(pattern, 0, last, text, 0, caseSensitive)) {
            return false;
        }
        pos = length;
        item = last;
    }

    while (item < itemCount) {
        // Here item is a run; the runs directly after it are absorbed by it.
        const PatternCode run = pattern[item].code;
        while (item < itemCount && isRun(pattern[item].code)) {
            ++item;
        }
        if (item == itemCount) {
            break; // the text after the last segment is never examined
        }
        const std::size_t first = item;
        const std::size_t last = segmentEnd(pattern, first);
        const std::size_t length = last - first;

        // Look for the leftmost place of the segment. Once a skipped character falls
        // outside the run's class every later place would skip it too, so stop there.
        std::size_t at = pos;
        bool found = false;
        while (at + length <= text.size()) {
            if (segmentMatchesAt(pattern, first, last, text, at, caseSensitive)) {
                found = true;
                break;
            }
            if (!inClass(run, text[at])) {
                return false;
            }
            ++at;
        }
        if (!found) {
            return false;
        }
        pos = at + length;
        item = last;
    }
    return true;
}

} // namespace

CompiledPattern CompilePattern(std::string_view text) {
    CompiledPattern pattern;
    pattern.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        PatternCode code{};
        if (c == '/') {
            if (i + 1 < text.size() && runCode(text[i + 1], code)) {
                pattern.push_back({code, 0});
                i += 2;
            } else {
                // Folder paths are full of "/": one that starts no run is itself.
                pattern.push_back({PatternCode::Literal, c});
                ++i;
            }
        } else if (c == '\\') {
            if (i + 1 < text.size() && escapable(text[i + 1])) {
                pattern.push_back({PatternCode::Literal, text[i + 1]});
                i += 2;
            } else {
                ++i; // dropped; the next character is read normally
            }
        } else if (singleCode(c, code)) {
            pattern.push_back({code, 0});
            ++i;
        } else {
            pattern.push_back({PatternCode::Literal, c});
            ++i;
        }
    }
    return pattern;
}

bool MatchPattern(const CompiledPattern& pattern, std::string_view text, bool caseSensitive) {
    if (text.empty()) {
        return false;
    }

    for (const PatternItem& item : pattern) {
        if (isRun(item.code)) {
            return matchWithRuns(pattern, text, caseSensitive);
        }
    }

    // Without runs every item stands for exactly one character: a pattern of literals
    // alone is a whole-text comparison, and single-character codes keep the length.
    if (pattern.size() != text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!itemMatches(pattern[i], text[i], caseSensitive)) {
            return false;
        }
    }
    return true;
}

// ---- PatternMatcher --------------------------------------------------------

namespace {

// ASCII upper case of every byte, by table.
struct UpperTable {
    unsigned char up[256];
    constexpr UpperTable() : up() {
        for (int c = 0; c < 256; ++c)
            up[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
};
constexpr UpperTable kUpper;

// Whether text from at on starts with segment (already upper case), letter case
// ignored; the caller ensures that the text is long enough.
bool segmentAt(std::string_view text, std::size_t at, const std::string& segment) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data()) + at;
    for (std::size_t i = 0; i < segment.size(); ++i)
        if (kUpper.up[in[i]] != static_cast<unsigned char>(segment[i]))
            return false;
    return true;
}

// The byte c, and its other letter case for an ASCII letter.
unsigned char otherCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c - 'A' + 'a');
    return c;
}

// The first place from `from` on where the text holds segment (upper case, and
// not longer than the text), letter case ignored; npos when there is none.
// 16-byte pieces give the places where the segment's first and last letters
// both stand, which are then compared.
std::size_t findSegment(std::string_view text, std::size_t from, const std::string& segment) {
    const auto lead = static_cast<unsigned char>(segment.front());
    const unsigned char leadOther = otherCase(lead);
    const std::size_t last = text.size() - segment.size();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = from;
#if SHELVIO_BYTE_PIECES
    const std::size_t tail = segment.size() - 1;
    const auto end = static_cast<unsigned char>(segment.back());
    const __m128i leadUpper = _mm_set1_epi8(static_cast<char>(lead));
    const __m128i leadLower = _mm_set1_epi8(static_cast<char>(leadOther));
    const __m128i endUpper = _mm_set1_epi8(static_cast<char>(end));
    const __m128i endLower = _mm_set1_epi8(static_cast<char>(otherCase(end)));
    for (; pos <= last; pos += 16) {
        // Places past the last one are never taken, so the zeros of a short
        // last piece do no harm.
        const __m128i first = loadPiece(in + pos, text.size() - pos);
        const __m128i closing = loadPiece(in + pos + tail, text.size() - pos - tail);
        const __m128i both = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(first, leadUpper), _mm_cmpeq_epi8(first, leadLower)),
            _mm_or_si128(_mm_cmpeq_epi8(closing, endUpper), _mm_cmpeq_epi8(closing, endLower)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0;
             mask &= mask - 1) {
            const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctz(mask));
            if (at > last)
                return std::string_view::npos;
            if (segmentAt(text, at, segment))
                return at;
        }
    }
#endif
    for (; pos <= last; ++pos)
        if ((in[pos] == lead || in[pos] == leadOther) && segmentAt(text, pos, segment))
            return pos;
    return std::string_view::npos;
}

} // namespace

PatternMatcher::PatternMatcher(std::string_view text) : m_pattern(CompilePattern(text)) {
    bool runs = false;
    std::vector<std::string> segments(1);
    for (const PatternItem& item : m_pattern) {
        if (item.code == PatternCode::AnyRun) {
            runs = true;
            if (!segments.back().empty() || segments.size() == 1)
                segments.emplace_back();
        } else if (item.code == PatternCode::Literal) {
            segments.back() +=
                static_cast<char>(kUpper.up[static_cast<unsigned char>(item.literal)]);
        } else {
            return; // a character class: matched item by item
        }
    }
    if (!segments.empty() && segments.back().empty() && segments.size() > 1)
        segments.pop_back(); // the text after the last segment is never examined
    m_shape = runs ? Shape::Segments : Shape::Whole;
    m_segments = std::move(segments);
}

bool PatternMatcher::matches(std::string_view text) const {
    if (text.empty())
        return false;
    switch (m_shape) {
    case Shape::General:
        return MatchPattern(m_pattern, text, false);
    case Shape::Whole:
        return text.size() == m_segments.front().size() && segmentAt(text, 0, m_segments.front());
    case Shape::Segments:
        break;
    }
    // The first segment stands at the start; every later one at its leftmost place
    // after the one before, which is where MatchPattern's "*" finds it.
    const std::string& first = m_segments.front();
    if (first.size() > text.size() || !segmentAt(text, 0, first))
        return false;
    std::size_t pos = first.size();
    for (std::size_t k = 1; k < m_segments.size(); ++k) {
        const std::string& segment = m_segments[k];
        if (pos + segment.size() > text.size())
            return false;
        pos = findSegment(text, pos, segment);
        if (pos == std::string_view::npos)
            return false;
        pos += segment.size();
    }
    return true;
}
