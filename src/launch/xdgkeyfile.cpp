/*
 * Parses the grouped key=value text of desktop files into memory and answers lookups on it. Load()
 * reads a whole file and passes it to Parse(), which stores values with their escapes untouched.
 * Decoding happens on reading: Value() returns the stored text, StringValue() undoes string
 * escapes, and ListValue() splits at semicolons. A missing group or key reads as an empty result,
 * so callers that must tell missing from empty use HasKey().
 */
#include "launch/xdgkeyfile.h"

#include "engine/velmora.h"

#include <fstream>
#include <sstream>

namespace {

// Carriage returns count as blanks, so files with CRLF line ends parse the same. The result points
// into the caller's text and must not outlive it.
std::string_view TrimView(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool TXdgKeyFile::Load(const std::string& fileName) {
    // Cleared before opening, so a failed load leaves no groups from an earlier file.
    m_groups.clear();
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Only a read error on the file counts. An empty file sets a failure flag on the text stream
    // alone and loads as a file without groups.
    if (file.bad()) {
        return false;
    }
    Parse(text.str());
    return true;
}

void TXdgKeyFile::Parse(std::string_view text) {
    m_groups.clear();
    TGroup* group = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = TrimView(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                // Entries after a broken header are ignored until the next good one, so they do
                // not land in the group before it.
                group = nullptr;
                continue;
            }
            // A group that appears again keeps collecting into its first appearance.
            group = &m_groups[std::string(line.substr(1, close - 1))];
            continue;
        }
        // The first "=" splits the line, so a value may hold more: "Exec=run --size=2" has the
        // value "run --size=2".
        const std::size_t equals = line.find('=');
        if (group == nullptr || equals == std::string_view::npos) {
            continue;
        }
        std::string key(TrimView(line.substr(0, equals)));
        // The first of several equal keys wins, across repeated appearances of the group too.
        if (key.empty() || group->values.count(key) != 0) {
            continue;
        }
        // The key is copied into the order before the next line moves it away.
        group->order.push_back(key);
        group->values.emplace(std::move(key), std::string(TrimView(line.substr(equals + 1))));
    }
}

bool TXdgKeyFile::HasGroup(const std::string& group) const {
    return m_groups.count(group) != 0;
}

bool TXdgKeyFile::HasKey(const std::string& group, const std::string& key) const {
    const auto it = m_groups.find(group);
    return it != m_groups.end() && it->second.values.count(key) != 0;
}

std::string TXdgKeyFile::Value(const std::string& group, const std::string& key) const {
    const auto it = m_groups.find(group);
    if (it == m_groups.end()) {
        return {};
    }
    const auto value = it->second.values.find(key);
    return value == it->second.values.end() ? std::string() : value->second;
}

std::string TXdgKeyFile::StringValue(const std::string& group, const std::string& key) const {
    return UnescapeKeyFileString(Value(group, key));
}

bool TXdgKeyFile::BoolValue(const std::string& group, const std::string& key) const {
    // Ignores case, so "True" counts; a missing key or any other text, "1" included, is false.
    return SameTextAscii(Value(group, key), "true");
}

// Only an escaped semicolon is decoded here; other escapes stay as written. The value "a\;b; c;;"
// gives "a;b" and "c", since items are trimmed and empty ones dropped.
std::vector<std::string> TXdgKeyFile::ListValue(const std::string& group,
                                                const std::string& key) const {
    std::vector<std::string> items;
    const std::string value = Value(group, key);
    std::string item;
    const auto finish = [&] {
        std::string trimmed(TrimView(item));
        if (!trimmed.empty()) {
            items.push_back(std::move(trimmed));
        }
        item.clear();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (value[i] == ';') {
            finish();
        } else {
            item += value[i];
        }
    }
    finish();
    return items;
}

std::vector<std::string> TXdgKeyFile::Keys(const std::string& group) const {
    const auto it = m_groups.find(group);
    return it == m_groups.end() ? std::vector<std::string>() : it->second.order;
}

// A backslash is consumed together with the character after it, so an escaped backslash followed
// by "s" gives a backslash and "s", not a blank. A lone backslash at the end is kept.
std::string UnescapeKeyFileString(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            // Not a string escape: left for the next reader (the Exec quoting
            // rules have escapes of their own).
            result += '\\';
            result += value[i + 1];
            break;
        }
        ++i;
    }
    return result;
}
