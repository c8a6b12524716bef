/*
 * Flattens a tape or snapshot into one string of bytes. readSpectrumContent has the library
 * identify the file, and the class it finds selects readTape or readSnapshot, which append to the
 * result's bytes. The kind is set only after a successful read.
 */
#include "spectrum/libspectrumcontent.h"

#include <libspectrum.h>

#include <cstdarg>
#include <mutex>

namespace {

// libspectrum reports damaged files on stderr by default; here a damaged file
// just has no content of its own.
libspectrum_error quietError(libspectrum_error error, const char*, va_list) {
    return error;
}

void initLibspectrum() {
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the library is set up.
    std::call_once(once, [] {
        libspectrum_error_function = quietError;
        libspectrum_init();
    });
}

const libspectrum_byte* byteData(std::string_view bytes) {
    return reinterpret_cast<const libspectrum_byte*>(bytes.data());
}

bool readTape(const std::string& name, std::string_view bytes, std::string& out) {
    libspectrum_tape* tape = libspectrum_tape_alloc();
    bool ok = libspectrum_tape_read(tape, byteData(bytes), bytes.size(), LIBSPECTRUM_ID_UNKNOWN,
                                    name.c_str()) == LIBSPECTRUM_ERROR_NONE;
    if (ok) {
        libspectrum_tape_iterator it;
        for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&it, tape); block;
             block = libspectrum_tape_iterator_next(&it)) {
            // Only these three block types add bytes. Pauses, pulses and descriptions are passed
            // over, so the same data recorded at another speed gives the same result.
            switch (libspectrum_tape_block_type(block)) {
            case LIBSPECTRUM_TAPE_BLOCK_ROM:
            case LIBSPECTRUM_TAPE_BLOCK_TURBO:
            case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA: {
                const libspectrum_byte* data = libspectrum_tape_block_data(block);
                const std::size_t length = libspectrum_tape_block_data_length(block);
                if (data && length > 0)
                    out.append(reinterpret_cast<const char*>(data), length);
                break;
            }
            default:
                break;
            }
        }
    }
    // The block data belongs to the tape, so it is copied out before this; a failed read comes
    // through here as well.
    libspectrum_tape_free(tape);
    return ok;
}

bool readSnapshot(const std::string& name, std::string_view bytes, std::string& out) {
    libspectrum_snap* snap = libspectrum_snap_alloc();
    const bool ok =
        libspectrum_snap_read(snap, byteData(bytes), bytes.size(), LIBSPECTRUM_ID_UNKNOWN,
                              name.c_str()) == LIBSPECTRUM_ERROR_NONE;
    if (ok) {
        // Pages of 16 KiB; a 48K machine's are 5, 2 and 0, whatever the file form.
        constexpr int kPages = 64;
        constexpr std::size_t kPageSize = 0x4000;
        // A page the snapshot lacks is null and is skipped without a gap. A 48K machine gives
        // pages 0, 2 and 5 in that order, 3 x 16384 = 49152 bytes.
        for (int page = 0; page < kPages; ++page)
            if (const libspectrum_byte* data = libspectrum_snap_pages(snap, page))
                out.append(reinterpret_cast<const char*>(data), kPageSize);
    }
    libspectrum_snap_free(snap);
    return ok;
}

} // namespace

SpectrumContent readSpectrumContent(std::string_view fileName, std::string_view bytes) {
    initLibspectrum();
    SpectrumContent content;
    if (bytes.empty())
        return content;
    const std::string name(fileName);
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    if (libspectrum_identify_file_with_class(&type, &kind, name.c_str(), byteData(bytes),
                                             bytes.size()) != LIBSPECTRUM_ERROR_NONE)
        return content;
    // A failed read makes its condition false and ends in the last branch, which leaves the kind
    // at Other with no bytes. A tape that reads well but has no data blocks is still Tape, with
    // empty bytes.
    if (kind == LIBSPECTRUM_CLASS_TAPE && readTape(name, bytes, content.bytes))
        content.kind = SpectrumContentKind::Tape;
    else if (kind == LIBSPECTRUM_CLASS_SNAPSHOT && readSnapshot(name, bytes, content.bytes))
        content.kind = SpectrumContentKind::Snapshot;
    else
        content.bytes.clear();
    return content;
}
