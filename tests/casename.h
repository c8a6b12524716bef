#pragma once
// Readable, stable names for parameterised test cases, one generator for all:
//
//   INSTANTIATE_TEST_SUITE_P(Runs, MatchPatternTest, ::testing::ValuesIn(kRunCases), CaseName());
//
// A case is named by its `name` member when it has one, else by its printed form
// (operator<< or PrintTo) made into an identifier: "pattern \"jet*\" on \"Jetpac\"" becomes
// PatternJetOnJetpac. Two cases of one suite that come out alike get their index
// appended, so the names stay unique and the same on every run.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace casename_detail {

// Symbols that tell cases apart (wildcards, paths) become words of their own.
inline const char* symbolWord(char c) {
    switch (c) {
    case '?':
        return "Qm";
    case '*':
        return "Star";
    case '#':
        return "Hash";
    case '&':
        return "Amp";
    case '%':
        return "Pct";
    case '$':
        return "Dollar";
    case '=':
        return "Eq";
    case '/':
        return "Slash";
    case '\\':
        return "Bs";
    case '-':
        return "Dash";
    case '.':
        return "Dot";
    case '|':
        return "Bar";
    default:
        return nullptr;
    }
}

// The words of text as one identifier, each word starting with a capital; blanks,
// quotes and other bytes only separate words.
inline std::string identifier(std::string_view text) {
    constexpr std::size_t kMaxLength = 80;
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (const char* word = symbolWord(c)) {
            name += word;
            wordStart = true;
            continue;
        }
        if (byte >= 0x80 || !std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        // Numbers side by side stay apart: formats 1 2 is not formats 12.
        if (wordStart && std::isdigit(byte) && !name.empty() &&
            std::isdigit(static_cast<unsigned char>(name.back())))
            name += '_';
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
        if (name.size() >= kMaxLength)
            break;
    }
    return name.empty() ? std::string("Empty") : name;
}

template <class T>
concept HasName = requires(const T& value) {
    std::string_view(value.name);
};

// A case that prints as itself: an operator<< or a PrintTo found next to its type.
template <class T>
concept printable = requires(std::ostream& out, const T& value) {
    out << value;
}
|| requires(std::ostream* out, const T& value) {
    PrintTo(value, out);
};

} // namespace casename_detail

struct CaseName {
    template <class T> std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        using namespace casename_detail;
        std::string name;
        if constexpr (HasName<T>) {
            name = identifier(std::string_view(info.param.name));
        } else {
            static_assert(printable<T>, "give the case a name member or an operator<<");
            name = identifier(::testing::PrintToString(info.param));
        }
        // Cases of one instantiation are named in order, starting at index 0.
        static std::set<std::string> taken;
        if (info.index == 0)
            taken.clear();
        if (!taken.insert(name).second) {
            name += '_' + std::to_string(info.index);
            taken.insert(name);
        }
        return name;
    }
};
