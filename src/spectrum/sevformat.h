#pragma once
// SevenUp pictures (".sev"): a 14-byte header ("Sev" and a zero byte, version,
// map kinds, frame count - 1, width, height; 16-bit numbers little-endian), then
// per frame a colour map of 9 bytes per character cell and, with map kinds 2, a
// transparency map of 8 bytes per cell.

#include <QIODevice>

class TSpectrumFile;

enum SevenUpResult : int {
    kSevenUpOk = 0,
    kSevenUpShort = 1,      // fewer bytes than the header or a map needs
    kSevenUpIdentifier = 2, // not "Sev" and a zero byte
    kSevenUpVersion = 3,    // a version other than 0.0, 0.6 and 0.8
    kSevenUpHeader = 4,     // map kinds, frame count or size out of range
};

// Adds an "IMAGE FORMAT" block (width, height), then per frame n a colour map
// block (type 155, "n", columns, rows) and, with map kinds 2, a transparency map
// block (type 156). A version 0.0 file is checked and read but has no colour map
// block, so it gives no picture. Blocks added before a failure stay in the list.
int ReadSevenUpFile(TSpectrumFile& list, QIODevice& stream);
