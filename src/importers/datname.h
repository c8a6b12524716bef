#pragma once
// The names DAT files give their games, taken apart. The TOSEC sets write
// "Title (Year)(Publisher)" followed by further tags in parentheses (machine,
// language, side or part, country, ...) and dump flags in brackets ("[a]",
// "[cr Team]", "[t +2]"); the World of Spectrum set writes "Title (Publisher)"
// and gives the year in a field of its own. "Name, The" stays as the DAT
// writes it.

#include <string>
#include <string_view>
#include <vector>

struct DatFile;
struct DatGame;

struct DatName {
    std::string title;
    std::string year; // as written: "1987", "198x"; the year of a date "1987-05-12"
    std::string publisher;
    std::string machine;            // "128K", "48K-128K", "+3", "Pentagon 128K"
    std::string language;           // "es", "en-de"
    std::string side;               // "Side A", "Tape 1 of 2", "Disk 2 of 2", "Part 1 of 3"
    std::vector<std::string> tags;  // the other parenthesised tags, in order
    std::vector<std::string> flags; // the bracketed flags without brackets, in order
};

DatName parseDatName(std::string_view name);

// What a games line takes from a DAT entry.
struct DatIdentity {
    std::string title;
    std::string year;
    std::string publisher;
    std::string machine;
    std::string fullName; // for the "DAT name" column
};

// The name parsed, the DAT's own year field before a year in the name and a
// publisher in the name before its manufacturer field; a software list's
// title is its description.
DatIdentity datIdentity(const DatFile& dat, const DatGame& game);
