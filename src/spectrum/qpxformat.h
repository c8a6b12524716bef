#pragma once
// The text picture format "QPX": a header ("Chromadel image" or "Chromadel
// extended image"), pixel lines of "1" (ink) and "0" (paper) with optional "*"
// margins, attribute lines of hexadecimal bytes and an optional 64-byte ULAplus
// palette, the sections separated by empty lines.

#include "spectrum/pixelbuffer.h"

#include <string>
#include <vector>

enum QpxResult : int {
    kQpxOk = 0,
    kQpxHeader = 1,     // a header line of another text
    kQpxPixels = 2,     // pixel lines of different lengths, margins or other characters
    kQpxAttributes = 3, // a bad hexadecimal byte or lines of different byte counts
    kQpxPalette = 4,    // a palette that is not 64 bytes
    kQpxGeometry = 5,   // attribute rows that do not fit the pixel lines
    kQpxNotShown = 6,   // monochrome or with transparent areas
};

// Decodes the lines into target (line length x pixel line count); kQpxOk on
// success. The lines come from splitLines (engine/asciitext.h), which takes
// CR, LF and CR LF alike: the files come from both worlds.
int ParseQpxText(const std::vector<std::string>& lines, PixelBuffer& target);
