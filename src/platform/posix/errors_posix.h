#pragma once

#include <cerrno>
#include <string>

namespace swf::posix {

// Which way data was moving when an operation failed: a failing device is reported as a read
// or a write fault.
enum class Side { kRead, kWrite };

// The directory part of `path` ("." when there is none, "/" at the root).
std::string DirectoryOf(const std::string& path);

// The last component of `path`.
std::string BaseNameOf(const std::string& path);

// The program's error code (see FileErrorMessage) for errno `error` after an operation on `path`.
int ErrorCode(int error, const std::string& path, Side side);

[[noreturn]] void Fail(const std::string& path, Side side, int error = errno);

}  // namespace swf::posix
