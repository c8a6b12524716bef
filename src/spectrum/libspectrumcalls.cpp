/*
 * Collects libspectrum's error text in a string of the calling thread. The order is ensureReady,
 * clearReport, the library calls, then report, all on one thread.
 */
#include "spectrum/libspectrumcalls.h"

#include <libspectrum.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace libspectrumcalls {
namespace {

thread_local std::string t_report;

libspectrum_error keepReport(libspectrum_error error, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string message = text;
    // The library names its own functions first ("tzx_read_hardware: ..."): the
    // reader's words are what follows.
    const std::size_t colon = message.find(": ");
    // Only a prefix without spaces is cut: "tzx_read_hardware: bad" has its colon at 17 and first
    // space at 18, while "cannot read: bad" stays whole.
    if (colon != std::string::npos && message.find(' ') > colon)
        message.erase(0, colon + 2);
    if (t_report.empty())
        t_report = message;
    return error;
}

} // namespace

void ensureReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        libspectrum_error_function = keepReport;
        libspectrum_init();
    });
}

void clearReport() {
    t_report.clear();
}

std::string report() {
    return t_report;
}

} // namespace libspectrumcalls
