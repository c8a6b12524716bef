#pragma once
// Inlay card pictures: Windows bitmaps, GIF, JPEG and PNG (decoded from memory by
// Qt's image readers), QPX text pictures and SevenUp pictures. A file is read into
// a block list first; its picture block then becomes a pixel buffer.

#include "spectrum/pixelbuffer.h"

#include <QIODevice>

#include <string>

class TSpectrumFile;

enum PictureResult : int {
    kPictureOk = 0,
    kPictureUnsupported = 10, // a format without a picture reader here
    kPictureShortRead = 11,   // not all bytes of the file arrived
};

// The formats the inlay card pane loads: 13 SEV, 33 BMP, 34 GIF, 35 JPG, 36 PNG, 57 QPX.
bool isInlayPictureFormat(int format);

// Reads the picture file into a block list: SevenUp files as their map blocks,
// the others as one picture block (type 64) holding the whole file. 0 on success,
// else a failure code (a SevenUp or picture result).
int ReadPictureFile(TSpectrumFile& list, QIODevice& stream, int format);

// Decodes a picture or character map block. With naturalSize the target gets the
// picture's own size; without, the picture is reduced into the target's present
// size by Downscale. False for an undecodable block or a picture of one pixel
// width or height.
bool BlockToBitmap(PixelBuffer& target, const TSpectrumFile& list, int index, bool naturalSize);

// The picture of a file at its natural size; false (nothing shown to the user)
// when the file cannot be read or gives no picture.
bool LoadPictureFile(const std::string& fileName, PixelBuffer& target);
