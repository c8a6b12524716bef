// The Logiqx XML DAT reader over any bytes (datfuzz.h says what is checked).
#include "datfuzz.h"
#include "fuzztarget.h"

#include <string_view>

SHELVIO_FUZZ_TARGET(fuzzLogiqxDat) {
    return checkDatRead(readLogiqxDat(std::string_view(reinterpret_cast<const char*>(data), size)));
}
