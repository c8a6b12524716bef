/*
 * Gives the fuzz targets a scratch folder, a way to cut one input into several files and a
 * round-trip check of the catalogue. An import target typically writes its input under the folder,
 * runs the import and hands both resulting tables to the check. The folder stays the same between
 * inputs, so files written under a repeated name replace the earlier ones.
 */
#include "fuzztarget.h"

#include "catalogue/databasefile.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

const std::string& fuzzFolder() {
    // Made on the first call and reused for the life of the process. mkdtemp overwrites the X's in
    // place, so name has to be a writable array.
    static const std::string folder = [] {
        char name[] = "/tmp/shelvio-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

void writeFuzzFile(const std::string& path, std::string_view bytes) {
    // O_TRUNC keeps the tail of a longer earlier input out of this one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::vector<std::string_view> splitFuzzInput(const std::uint8_t* data, std::size_t size,
                                             int parts) {
    std::vector<std::string_view> pieces;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // With parts 2, the bytes 3, 0, 0, 0 and "abcde" give "abc" and "de". When fewer than 4 bytes
    // are left there is no length to read: the piece takes them all and the later pieces are
    // empty, so callers can still index every part.
    for (int i = 0; i + 1 < parts; ++i) {
        std::size_t length = rest.size();
        if (rest.size() >= 4) {
            length = std::size_t(std::uint8_t(rest[0])) | std::size_t(std::uint8_t(rest[1])) << 8 |
                     std::size_t(std::uint8_t(rest[2])) << 16 |
                     std::size_t(std::uint8_t(rest[3])) << 24;
            rest.remove_prefix(4);
        }
        length = std::min(length, rest.size());
        pieces.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    pieces.push_back(rest);
    return pieces;
}

void checkSavedAndReloaded(TDatabaseGrid& games, TDatabaseGrid& directories) {
    MemoryStream saved;
    if (!WriteDatabase(saved, games, directories))
        return;
    // Saving leaves the position at the end; loading has to start from the front.
    saved.seek(0);
    TDatabaseGrid reloadedGames;
    TDatabaseGrid reloadedDirectories;
    if (!readDatabase(saved, reloadedGames, reloadedDirectories))
        __builtin_trap(); // what was saved must load
    const TDatabaseGrid* pairs[2][2] = {{&games, &reloadedGames},
                                        {&directories, &reloadedDirectories}};
    for (const auto& pair : pairs) {
        const TDatabaseGrid& before = *pair[0];
        const TDatabaseGrid& after = *pair[1];
        if (before.RecordCount() != after.RecordCount() || before.ColCount() != after.ColCount())
            __builtin_trap();
        for (int row = 0; row <= before.RecordCount(); ++row)
            for (int col = 0; col < before.ColCount(); ++col) {
                const std::string_view cell = before.cell(col, row);
                // The file holds at most 65,535 bytes of a cell.
                if (cell.size() <= 65535 && cell != after.cell(col, row))
                    __builtin_trap();
            }
    }
}
