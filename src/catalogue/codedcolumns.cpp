/*
 * Converts the coded cells of the games table to dialog ticks and back, and to icons and tooltip
 * text. Ticks are matched to items by position, so the order of each item list is shared by the
 * dialogs, the exclusive pairs and the icon numbers. Letter cells go through a search for each
 * item's letter, problem cells through the bits of a number.
 */
#include "catalogue/codedcolumns.h"

#include "engine/velmora.h"

#include <cstdint>

// The positions matter: flagExclusivePartner and flagIconIndex use the same numbers 0 to 4, so a
// reordering here has to be made there too.
const std::vector<CodedItem>& flagItems() {
    static const std::vector<CodedItem> items = {{'N', "New record"},
                                                 {'L', "Locked line"},
                                                 {'V', "Validated file (found)"},
                                                 {'I', "Illegal file (not found)"},
                                                 {'U', "Updated record"}};
    return items;
}

const std::vector<CodedItem>& joystickItems() {
    static const std::vector<CodedItem> items = {{'K', "Kempston Joystick"},
                                                 {'1', "Sinclair 1 Joystick"},
                                                 {'2', "Sinclair 2 Joystick"},
                                                 {'C', "Cursor Joystick"},
                                                 {'R', "Redefine Joystick"}};
    return items;
}

// An item's position is its bit in stored cells, so entries must not be moved or removed; the
// reserved ones keep those around them in place. Item 13, "Flickering", is 2^13 = 8192.
const std::vector<CodedItem>& problemItems() {
    static const std::vector<CodedItem> items = [] {
        static const char* const known[] = {"00 - Cannot work theoretically",
                                            "01 - Problems not listed here",
                                            "02 - Exits with message",
                                            "03 - Interface emulation problems",
                                            "04 - Tape emulation problems",
                                            "05 - Border flickers too much",
                                            "06 - If hangs, no help available",
                                            "07 - Hangs or resets even with chg. int. freq.",
                                            "08 - Hangs or resets without chg. int. freq.",
                                            "09 - Sound unrecognizable",
                                            "10 - Bad Herc/CGA/EGAmono shades",
                                            "11 - Too slow on EGA/VGA cards",
                                            "12 - Too slow on Herc/CGA/EGAmono",
                                            "13 - Flickering",
                                            "14 - reserved",
                                            "15 - reserved",
                                            "16 - reserved",
                                            "17 - reserved",
                                            "18 - Cracked program version",
                                            "19 - Only audio file (VOC, etc.)",
                                            "20 - Multi level loading program",
                                            "21 - Damaged intro screen",
                                            "22 - reserved",
                                            "23 - reserved",
                                            "24 - reserved",
                                            "25 - reserved",
                                            "26 - reserved",
                                            "27 - reserved",
                                            "28 - reserved",
                                            "29 - reserved",
                                            "30 - reserved"};
        std::vector<CodedItem> list;
        // Letter 0 marks these as items without a letter; their ticks go through ticksFromProblems
        // and problemsFromTicks instead.
        for (const char* text : known)
            list.push_back({0, text});
        return list;
    }();
    return items;
}

// The search is case-sensitive and ignores order and repeats: with the flag items, "VN" and "NVV"
// both tick items 0 and 2.
std::vector<bool> ticksFromLetters(const std::vector<CodedItem>& items, const std::string& text) {
    std::vector<bool> ticks;
    for (const CodedItem& item : items)
        ticks.push_back(text.find(item.letter) != std::string::npos);
    return ticks;
}

// Writes the letters anew in item order, so a cell "VN" comes back from its ticks as "NV". A
// character that belongs to no item has no tick and is not written back.
std::string lettersFromTicks(const std::vector<CodedItem>& items, const std::vector<bool>& ticks) {
    std::string letters;
    // Stops at the shorter list; items beyond the end of ticks count as unticked.
    for (std::size_t i = 0; i < items.size() && i < ticks.size(); ++i)
        if (ticks[i])
            letters += items[i].letter;
    return letters;
}

// The numbers are positions in flagItems(). Each pair is listed in both directions; "Locked line"
// (1) has no partner and gives -1.
int flagExclusivePartner(int item) {
    switch (item) {
    case 0: // New record
        return 4;
    case 4: // Updated record
        return 0;
    case 2: // Validated file
        return 3;
    case 3: // Illegal file
        return 2;
    default:
        return -1;
    }
}

std::vector<bool> ticksFromProblems(const std::string& text) {
    // Unsigned, so that the shifts below work on plain bits. Text that is no number becomes 0 and
    // ticks nothing; "5" is binary 101 and ticks items 0 and 2.
    const auto bits = static_cast<std::uint32_t>(StrToIntDefTrim(text, 0));
    std::vector<bool> ticks;
    for (std::size_t i = 0; i < problemItems().size(); ++i)
        ticks.push_back(((bits >> i) & 1U) != 0);
    return ticks;
}

// The reverse of ticksFromProblems: ticks 0, 2 and 13 give 1 + 4 + 8192, so "8197".
std::string problemsFromTicks(const std::vector<bool>& ticks) {
    std::int64_t sum = 0;
    // With bits 0 to 30 the sum is at most 2147483647, which still fits a signed 32-bit number;
    // further ticks are ignored.
    for (std::size_t i = 0; i < ticks.size() && i < 31; ++i)
        if (ticks[i])
            sum += std::int64_t{1} << i;
    return std::to_string(sum);
}

// The numbers equal the letters' positions in flagItems(). Lower-case letters get no icon.
int flagIconIndex(char letter) {
    switch (letter) {
    case 'N':
        return 0;
    case 'L':
        return 1;
    case 'V':
        return 2;
    case 'I':
        return 3;
    case 'U':
        return 4;
    default:
        return -1;
    }
}

// For a cell "NV" the advances add up to 32 + 16 = 48 pixels; a letter without an icon adds 0.
int flagIconAdvance(char letter) {
    // "N" leaves room for a second icon; the others are one icon wide.
    return letter == 'N' ? 32 : flagIconIndex(letter) >= 0 ? 16 : 0;
}

// Same order as joystickItems().
int joystickIconIndex(char letter) {
    switch (letter) {
    case 'K':
        return 0;
    case '1':
        return 1;
    case '2':
        return 2;
    case 'C':
        return 3;
    case 'R':
        return 4;
    default:
        return -1;
    }
}

// Follows the order of the cell, not of the items, and names a repeated letter again: "VN" gives
// "Validated file (found)" and then "New record". Unknown characters add nothing, so the result
// may be empty.
std::string codedCellDescription(const std::vector<CodedItem>& items, const std::string& text) {
    std::string description;
    for (const char c : text)
        for (const CodedItem& item : items)
            if (item.letter == c) {
                // The break goes before every name but the first, which leaves no blank line at
                // the end.
                if (!description.empty())
                    description += '\n';
                description += item.text;
            }
    return description;
}
