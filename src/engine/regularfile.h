#pragma once
// Opening a file to read it whole without waiting on something that is no file:
// a named pipe blocks an ordinary open until a writer comes, and a device may
// never end. The file is opened without blocking and its type checked on the
// open descriptor, so a file swapped for a pipe after it was listed is refused
// as well.

#include "engine/result.h"

#include <cstdint>
#include <string>

// The descriptor (blocking again, close-on-exec) of a regular file opened for
// reading, or the reason there is none: "not a regular file", "is a folder" or
// the system's own text.
Result<int> openRegularFile(const std::string& path);

// The whole content of a regular file, refused above maxBytes.
Result<std::string> readRegularFile(const std::string& path, std::int64_t maxBytes = std::int64_t(1)
                                                                                     << 30);
