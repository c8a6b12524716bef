// The tape reader over any bytes, named as each tape kind by the first byte
// (libspectrum tells some kinds by their names): the blocks before any damage,
// never a crash or an endless walk.
#include "fuzztarget.h"

#include "spectrum/spectrumcontents.h"
#include "spectrum/tapereader.h"

SHELVIO_FUZZ_TARGET(fuzzTapeReader) {
    if (size < 1)
        return 0;
    static const char* const names[] = {"fuzz.tap", "fuzz.tzx", "fuzz.pzx", "fuzz.csw"};
    const char* name = names[data[0] % 4];
    Result<TapeContents> tape = readTape(name, data + 1, size - 1);
    if (tape)
        for (const TapeBlock& block : tape->blocks)
            (void)block.data.size();
    Result<SpectrumContents> contents = readSpectrumContents(name, data + 1, size - 1);
    (void)contents.ok();
    return 0;
}
