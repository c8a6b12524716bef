#pragma once
// A reader for the freedesktop "key files": desktop entries, mimeapps.list and
// mimeinfo.cache. QSettings cannot read them: it takes "/" in a key (every MIME
// type has one) for a group separator and unescapes values its own way.
//
// The file is "[Group]" headers and "Key=Value" lines; "#" starts a comment
// line; blanks around the "=" are dropped. A group or key that appears twice
// keeps its first value, as the desktop entry rules ask.

#include <map>
#include <string>
#include <string_view>
#include <vector>

class TXdgKeyFile final {
public:
    // False when the file cannot be read; the file is then empty.
    bool Load(const std::string& fileName);
    void Parse(std::string_view text);

    bool HasGroup(const std::string& group) const;
    bool HasKey(const std::string& group, const std::string& key) const;
    // The value as written (no escapes undone); empty when missing.
    std::string Value(const std::string& group, const std::string& key) const;
    // The value with the string escapes \s \n \t \r \\ undone.
    std::string StringValue(const std::string& group, const std::string& key) const;
    // "true" (case-insensitively) counts as true; everything else as false.
    bool BoolValue(const std::string& group, const std::string& key) const;
    // The ";"-separated items of the value, "\;" kept as ";", blanks around
    // items dropped, empty items left out.
    std::vector<std::string> ListValue(const std::string& group, const std::string& key) const;
    // The keys of a group in file order.
    std::vector<std::string> Keys(const std::string& group) const;

private:
    struct TGroup {
        std::vector<std::string> order;
        std::map<std::string, std::string> values;
    };
    std::map<std::string, TGroup> m_groups;
};

// Undoes the string escapes of a key file value: \s \n \t \r \\ (an unknown
// escape keeps its backslash).
std::string UnescapeKeyFileString(std::string_view value);
