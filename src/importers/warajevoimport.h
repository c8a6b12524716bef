#pragma once
// Warajevo catalogues: the dBase table "software.dbf" (memo "software.dbt")
// and its lookup table "addition.dbf", whose "REDPODAT" texts hold the texts
// behind the short codes (entries "V", "J", "P") and where the files lie
// (entries "M", "O", "S", "T"). Positions in an entry count characters.

#include "engine/result.h"

#include <string>
#include <vector>

class DbaseTable;

// The text of a four-character code with the letter ('V' game type, 'J'
// language, 'P' author); the value itself when it is not four characters long
// or no entry has it.
std::string warajevoCode(const std::vector<std::string>& entries, char letter,
                         const std::string& value);

// Where the file of a "TRAKA" value lies.
struct WarajevoFile {
    std::string fileName;  // the key itself when no entry has it
    std::string number;    // for the column "#"
    std::string directory; // a DOS path, without trailing "\"
    std::string volumeId;
};
WarajevoFile warajevoFileEntry(const std::vector<std::string>& entries, const std::string& key);

// Reads the "REDPODAT" text of every record of an "addition.dbf"; a failure
// with the reader's error when it cannot be read. File entries ("M", "O", "S",
// "T") keep their trailing blanks up to the field's width.
Result<std::vector<std::string>> readWarajevoEntries(DbaseTable& table);
Result<std::vector<std::string>> readWarajevoEntries(const std::string& additionFile);
// The "addition.dbf" beside a "software.dbf" (found without regard to letter case).
std::string warajevoAdditionFile(const std::string& softwareFile);
// The folders the file entries of the "addition.dbf" beside softwareFile name.
std::vector<std::string> warajevoDosDirectories(const std::string& softwareFile);
