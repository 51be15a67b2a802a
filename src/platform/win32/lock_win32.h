#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace swf::win32 {

// Exclusive use of the file at `path` against other runs, waited for a bounded time.
std::unique_ptr<Platform::Lock> LockFileAt(const std::string& path);

}  // namespace swf::win32
