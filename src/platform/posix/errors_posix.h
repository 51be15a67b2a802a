#pragma once

#include <cerrno>
#include <string>

#include "platform/failure.h"

namespace swf::posix {

// Which way data was moving when an operation failed: a failing device is reported as a read
// or a write fault.
enum class Side { kRead, kWrite };

// The program's failure (see FileErrorMessage) for errno `error` after an operation on `path`:
// the path tells a missing file (2) from a missing folder (3), the side a device's read fault from
// its write fault.
Failure FailureFor(int error, const std::string& path, Side side);

[[noreturn]] inline void Fail(const std::string& path, Side side, int error = errno) {
  throw FailureFor(error, path, side);
}

// The same after an operation on an open file, which has no name that could be missing.
[[noreturn]] inline void FailOnFile(Side side, int error = errno) {
  throw FailureFor(error, ".", side);
}

}  // namespace swf::posix
