#pragma once

#include <cerrno>
#include <string>

#include "platform/failure.h"

namespace swf::posix {

// Which way data was moving when an operation failed: a failing device is reported as a read
// or a write fault.
enum class Side { kRead, kWrite };

// The program's failure (see FileErrorMessage) for errno `error` after an operation on `path`.
Failure FailureFor(int error, const std::string& path, Side side);

[[noreturn]] inline void Fail(const std::string& path, Side side, int error = errno) {
  throw FailureFor(error, path, side);
}

}  // namespace swf::posix
