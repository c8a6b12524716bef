#pragma once
// The seam to libspectrum, for the readers of this folder only: the library is
// set up once per process, and what it reports as an error goes into the
// calling thread's own text instead of onto stderr.

#include <string>

namespace libspectrumcalls {

// Sets the library up on first use; safe from any thread.
void ensureReady();
// Forgets what the library reported on this thread so far.
void clearReport();
// The first thing the library reported on this thread since clearReport();
// empty when it said nothing.
std::string report();

} // namespace libspectrumcalls
