/*
 * Restarts the running program once with a changed environment, using a marker variable to tell
 * the second start from the first and to carry the old tunables across.
 */
#include "engine/heaptuning.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
constexpr const char* kMarker = "SHELVIO_HEAP_PREPARED";
constexpr const char* kTunable = "glibc.malloc.hugetlb=1";
}  // namespace

void PrepareHeapForLargeTables(char** argv) {
#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    // Without this check, each start would execute the program again without end.
    if (const char* previous = std::getenv(kMarker)) {
        // The second start: restore the environment the program was given.
        const std::string original = previous;
        if (original == "-")
            unsetenv("GLIBC_TUNABLES");
        else
            setenv("GLIBC_TUNABLES", original.c_str(), 1);
        unsetenv(kMarker);
        return;
    }
    if (std::getenv("SHELVIO_PLAIN_HEAP"))
        return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::string value = tunables ? std::string(tunables) + ":" + kTunable : kTunable;
    // The marker holds the old value, or "-" when the variable was unset, so the second start
    // knows whether to restore or remove it.
    setenv(kMarker, tunables ? tunables : "-", 1);
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    // On success execv doesn't return.
    execv("/proc/self/exe", argv);
    // Could not start again: go on as we are.
    unsetenv(kMarker);
    if (tunables)
        setenv("GLIBC_TUNABLES", tunables, 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}
