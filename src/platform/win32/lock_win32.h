#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace swf::win32 {

// Exclusive use of the file at `path` against other runs on this or any other machine that
// shares the folder, waited for a bounded time. Null when the folder or its file system allows
// no lock (a read-only folder, a file system without byte-range locks): the run goes on
// unlocked, and a write then fails as it would anyway.
std::unique_ptr<Platform::Lock> LockFileAt(const std::string& path);

}  // namespace swf::win32
