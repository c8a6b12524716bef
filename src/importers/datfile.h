#pragma once
// DAT files: the lists of known files that preservation groups publish, each
// game with the files ("roms") it consists of by name, size and CRC-32. Three
// forms are read: Logiqx XML (<datafile> of <game> or <machine> elements, the
// form of the TOSEC sets), MAME software lists (<softwarelist> of <software>)
// and the clrmamepro text form ("game ( name ... rom ( ... ) )", the form of
// the World of Spectrum set). A damaged file gives "line N: reason".
//
// Only what identifying needs is kept (no MD5 or SHA-1), so a DAT in memory
// takes about as much room as its file.

#include "engine/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DatFormat { Logiqx, SoftwareList, ClrMamePro };

struct DatRom {
    std::string name;
    std::int64_t size = -1; // -1 when the DAT gives none
    std::uint32_t crc = 0;
    bool hasCrc = false;
};

struct DatGame {
    // The name as the DAT writes it: "Title (Year)(Publisher)[flags]" in TOSEC
    // sets, "Title (Publisher)" in the World of Spectrum set, a short key
    // ("qos") in software lists.
    std::string name;
    // The <description> where it differs from the name (a software list's
    // title; a Logiqx DAT's descriptions repeat its names and are not kept).
    std::string description;
    // Separate year and publisher fields ("year", "manufacturer"/"publisher").
    std::string year;
    std::string manufacturer;
    std::vector<DatRom> roms;
};

struct DatFile {
    DatFormat format = DatFormat::Logiqx;
    std::string name;        // the header's name ("Sinclair - ZX Spectrum")
    std::string description; // the header's description, where given
    std::vector<DatGame> games;
};

// The form of a DAT from its first bytes; a clrmamepro text file unless it
// begins (after blanks and an XML declaration) with "<".
DatFormat guessDatFormat(std::string_view bytes);

Result<DatFile> readLogiqxDat(std::string_view bytes);
Result<DatFile> readSoftwareList(std::string_view bytes);
Result<DatFile> readClrMameProDat(std::string_view bytes);
// Reads any of the three; an XML file by its root element.
Result<DatFile> readDat(std::string_view bytes);
// Reads a DAT file from disk; errors name no file (the caller does).
Result<DatFile> readDatFile(const std::string& path);

// The name a games line takes from a DAT entry as its "DAT name": the game's
// name, or a software list's description (its name is only a key).
const std::string& datFullName(const DatFile& dat, const DatGame& game);
