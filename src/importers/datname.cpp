/*
 * Takes a game's name apart into title, year, publisher and tags, and joins the result with the
 * DAT's own fields. parseDatName cuts the bracketed groups off the end of the name, then picks one
 * of two layouts by whether the first parenthesised group is a year. datIdentity sits on top and
 * decides which source wins for each field. No name is refused: what fits no pattern stays in the
 * title or the tags.
 */
#include "importers/datname.h"

#include "engine/asciitext.h"
#include "importers/datfile.h"

#include <algorithm>

namespace {

// One group cut from a name. The text is a view into the name, without its brackets.
struct Group {
    char kind; // '(' or '['
    std::string_view text;
};

bool isYearDigit(char c) {
    return isAsciiDigit(c) || c == 'x' || c == 'X';
}

// "1987", "198x", "19xx", or a date "1987-05", "1987-05-12" (the parts may
// be "xx"): the year, else empty.
std::string_view yearOf(std::string_view tag) {
    // The first character must be a real digit, so a tag like "xxxx" is no year while "19xx" is.
    if (tag.size() < 4 || !isAsciiDigit(tag[0]) ||
        !std::all_of(tag.begin(), tag.begin() + 4, isYearDigit))
        return {};
    std::string_view rest = tag.substr(4);
    // Takes up to two parts of a dash and two characters. "1987-05-12" leaves "-05-12", then
    // "-12", then nothing, and gives "1987"; "1987-5" leaves too little and gives none.
    for (int part = 0; part < 2 && !rest.empty(); ++part) {
        if (rest.size() < 3 || rest[0] != '-' || !isYearDigit(rest[1]) || !isYearDigit(rest[2]))
            return {};
        rest.remove_prefix(3);
    }
    return rest.empty() ? tag.substr(0, 4) : std::string_view();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameTextAscii(text.substr(0, prefix.size()), prefix);
}

// Spectrum models as TOSEC names them.
bool isMachine(std::string_view tag) {
    // Looks for a K after a digit that ends the tag or is followed by a separator: "48K" and
    // "48K-128K" match, "48Kb" does not.
    for (std::size_t i = 1; i < tag.size(); ++i)
        if ((tag[i] == 'K' || tag[i] == 'k') && isAsciiDigit(tag[i - 1]) &&
            (i + 1 == tag.size() || tag[i + 1] == '-' || tag[i + 1] == ' ' || tag[i + 1] == '+'))
            return true;
    for (std::string_view model :
         {"+2", "+3", "Pentagon", "Scorpion", "Timex", "TC2048", "TC2068", "TS2068", "TS1000",
          "ZX81", "Spectrum Next", "SAM Coupe", "ZX-Uno", "Didaktik", "Inves", "Byte"})
        if (startsWith(tag, model))
            return true;
    return false;
}

// "en", "es", "en-de-fr": ISO 639 codes in lower case.
bool isLanguage(std::string_view tag) {
    // Codes of two letters joined by dashes have the length 2, 5, 8 and so on, so the length plus
    // one divides by three.
    if (tag.size() < 2 || (tag.size() + 1) % 3 != 0)
        return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const bool dash = i % 3 == 2;
        if (dash ? tag[i] != '-' : !(tag[i] >= 'a' && tag[i] <= 'z'))
            return false;
    }
    return true;
}

bool isSide(std::string_view tag) {
    for (std::string_view word : {"Side ", "Tape ", "Disk ", "Part "})
        if (startsWith(tag, word))
            return true;
    return false;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

DatName parseDatName(std::string_view name) {
    DatName parsed;
    // The groups are taken from the end backwards; the title is what is left.
    std::string_view rest = trimmed(name);
    std::vector<Group> groups;
    for (;;) {
        if (rest.empty() || (rest.back() != ')' && rest.back() != ']'))
            break;
        const char open = rest.back() == ')' ? '(' : '[';
        const std::size_t at = rest.rfind(open);
        // A group at the very start is left alone, as taking it would leave no title: "(1987)"
        // stays a title.
        if (at == std::string_view::npos || at == 0)
            break;
        // Leaves out both brackets: the text starts after the opening one and is two characters
        // shorter than the piece cut off.
        groups.push_back({open, rest.substr(at + 1, rest.size() - at - 2)});
        rest = trimmed(rest.substr(0, at));
    }
    // The groups were collected from the last to the first; what follows relies on their order in
    // the name.
    std::reverse(groups.begin(), groups.end());

    // The index of the first group of parentheses, and whether it is a year.
    std::size_t first = 0;
    while (first < groups.size() && groups[first].kind != '(')
        ++first;
    const bool tosec = first < groups.size() && !yearOf(groups[first].text).empty();
    if (!tosec) {
        // "Title (Publisher)[flags]": the last parenthesised group names the
        // publisher; anything in parentheses before it belongs to the title.
        std::size_t last = groups.size();
        // Counts down with the test before the decrement, because the index is unsigned. Without
        // parentheses last stays past the end, and the groups all return to the title.
        for (std::size_t i = groups.size(); i-- > 0;)
            if (groups[i].kind == '(') {
                last = i;
                break;
            }
        std::string title(rest);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const Group& group = groups[i];
            // "Foo (Part 1) (Bar)[a]" gives the title "Foo (Part 1)", the publisher "Bar" and the
            // flag "a".
            if (i < last) {
                title += group.kind == '(' ? " (" : " [";
                title += group.text;
                title += group.kind == '(' ? ")" : "]";
            } else if (i == last) {
                parsed.publisher = trimmed(group.text);
            } else {
                parsed.flags.emplace_back(group.text);
            }
        }
        parsed.title = title;
        if (parsed.publisher == "-")
            parsed.publisher.clear();
        return parsed;
    }

    parsed.title = rest;
    // Brackets before the year belong to the title as well.
    for (std::size_t i = 0; i < first; ++i)
        parsed.title += " [" + std::string(groups[i].text) + "]";
    parsed.year = yearOf(groups[first].text);
    std::size_t i = first + 1;
    // Directly after the year a parenthesised group is the publisher by position, whatever it
    // says; "-" stands for none.
    if (i < groups.size() && groups[i].kind == '(') {
        parsed.publisher = trimmed(groups[i].text);
        if (parsed.publisher == "-")
            parsed.publisher.clear();
        ++i;
    }
    for (; i < groups.size(); ++i) {
        const std::string tag(groups[i].text);
        if (groups[i].kind == '[')
            parsed.flags.push_back(tag);
        else if (parsed.machine.empty() && isMachine(tag))
            parsed.machine = tag;
        else if (parsed.language.empty() && isLanguage(tag))
            parsed.language = tag;
        else if (parsed.side.empty() && isSide(tag))
            parsed.side = tag;
        else
            parsed.tags.push_back(tag);
    }
    return parsed;
}

DatIdentity datIdentity(const DatFile& dat, const DatGame& game) {
    DatIdentity identity;
    identity.fullName = datFullName(dat, game);
    // The name is only a key here, so it is not parsed, and the machine stays empty.
    if (dat.format == DatFormat::SoftwareList) {
        identity.title = identity.fullName;
        identity.year = game.year;
        identity.publisher = game.manufacturer;
        return identity;
    }
    DatName parsed = parseDatName(game.name);
    identity.title = std::move(parsed.title);
    identity.year = !game.year.empty() ? game.year : parsed.year;
    identity.publisher = !parsed.publisher.empty() ? parsed.publisher : game.manufacturer;
    identity.machine = std::move(parsed.machine);
    return identity;
}
