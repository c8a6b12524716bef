// The clrmamepro text DAT reader over any bytes (datfuzz.h says what is checked).
#include "datfuzz.h"
#include "fuzztarget.h"

#include <string_view>

SHELVIO_FUZZ_TARGET(fuzzClrMameProDat) {
    return checkDatRead(
        readClrMameProDat(std::string_view(reinterpret_cast<const char*>(data), size)));
}
