#pragma once
// The coded columns of the games table: "Flags" and "Joysticks" hold letters,
// "Coded problems" a number whose bits are problems. These are the items of
// their selection dialogs and the conversions between a cell and the dialog's
// ticks. (The letter operations of "Flags" are in flags.h.)

#include <string>
#include <vector>

struct CodedItem {
    char letter; // 0 for the problems, which are bits
    const char* text;
};

// "N", "L", "V", "I", "U" in dialog order.
const std::vector<CodedItem>& flagItems();
// "K", "1", "2", "C", "R" in dialog order.
const std::vector<CodedItem>& joystickItems();
// The 31 problems; item i is bit i.
const std::vector<CodedItem>& problemItems();

// The ticks of a letter dialog: item i ticked when its letter occurs in text.
std::vector<bool> ticksFromLetters(const std::vector<CodedItem>& items, const std::string& text);
// The letters of the ticked items, in item order.
std::string lettersFromTicks(const std::vector<CodedItem>& items, const std::vector<bool>& ticks);

// The flags dialog's exclusive pairs: ticking "Illegal file" unticks
// "Validated file" and conversely; "New record" and "Updated record" likewise.
// Returns the item to untick when item is ticked; -1 when none.
int flagExclusivePartner(int item);

// The ticks of the problem dialog: the cell read as a number (default 0), item
// i ticked when bit i is set.
std::vector<bool> ticksFromProblems(const std::string& text);
// The sum of 2^i over the ticked items, in decimal ("0" when none).
std::string problemsFromTicks(const std::vector<bool>& ticks);

// The flag letters a "Flags" cell shows as icons, with the pixels each icon
// advances; other characters are skipped.
int flagIconIndex(char letter); // -1 for no icon
int flagIconAdvance(char letter);
// The joystick letters a "Joysticks" cell shows as icons; -1 for no icon.
int joystickIconIndex(char letter);
// The names of the flags or joysticks of a cell, one per line, for a tooltip.
std::string codedCellDescription(const std::vector<CodedItem>& items, const std::string& text);
