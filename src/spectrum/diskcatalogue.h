#pragma once
// The catalogues of TR-DOS disks (TRD images and SCL files) and of +3 disks
// (DSK images, plain and extended, with the +3DOS file system), read by this
// program itself: libspectrum only tells such disks apart. Each file of the
// catalogue comes with its bytes as the disk holds them.
//
// A catalogue entry that points outside the image is listed without its bytes
// and reported in `problem`; an image too short or of the wrong kind for any
// catalogue is a failure.

#include "engine/result.h"
#include "spectrum/tapereader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DiskFile {
    std::string name; // "GAME.B" style for TR-DOS, "GAME.BIN" for +3
    std::string kind; // "BASIC", "Code", "Data", "Print" (TR-DOS); "Program", "Bytes", ... (+3)
    int length = 0;   // the file's length as its entry or header gives it
    int start = -1;   // load address of a code file; -1 when it has none
    std::vector<std::uint8_t> data; // the file's bytes (without a +3DOS header)
};

struct DiskCatalogue {
    std::string format; // "TR-DOS", "SCL", "+3"
    std::string label;  // the disk's label where it has one
    std::vector<DiskFile> files;
    int freeSectors = -1; // TR-DOS: as the disk's own count says; -1 when unknown
    std::string problem;  // what could not be read; empty when all of it was
    // The loading screen: the first code file of 6912 bytes loaded at 16384.
    int screenFile = -1;
    std::optional<ScreenBytes> screen;
};

Result<DiskCatalogue> readTrdosDisk(const std::uint8_t* data, std::size_t size);
Result<DiskCatalogue> readSclFile(const std::uint8_t* data, std::size_t size);
Result<DiskCatalogue> readPlus3Disk(const std::uint8_t* data, std::size_t size);
// By the name's extension and the data's first bytes: an SCL file, a CPC/+3
// disk image or a TR-DOS image.
Result<DiskCatalogue> readDiskCatalogue(std::string_view name, const std::uint8_t* data,
                                        std::size_t size);
