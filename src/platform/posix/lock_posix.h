#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace swf::posix {

// Exclusive use of the file at `path` against every other run, on this machine or on any other
// that reaches the file through a network file system, and against the Windows build on the
// same share: a byte-range lock on byte 0 of the hidden lock file ".<name>.swfhelper-lock"
// beside the file (after following links). Waits up to 5 s, then throws Failure::Locked().
//
// Returns no lock, and the run goes on unlocked, only where nothing may be made (a read-only
// folder or medium: a run that writes fails there anyway) or where the file system has no
// byte-range locks. While it holds the lock it removes temporary files that killed runs on this
// file left.
std::unique_ptr<Platform::Lock> LockFileOf(const std::string& path);

}  // namespace swf::posix
