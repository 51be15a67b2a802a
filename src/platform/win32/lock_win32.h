#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace swf::win32 {

// Exclusive use of the file at `path` against other runs on this or any other machine that
// shares the folder, waited for a bounded time: a byte-range lock on the hidden lock file beside
// it or, where no lock file can be made, on the list itself (far beyond its data). Null when
// there is nothing to lock (nothing may be written there, or the file system has no byte-range
// locks): the run goes on unlocked, and a write then fails as it would anyway.
std::unique_ptr<Platform::Lock> LockFileAt(const std::string& path);

}  // namespace swf::win32
