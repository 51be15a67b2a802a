#pragma once

// The lock-and-replace protocol: how every run of either build (Linux, Windows, on one machine
// or on many that share a folder) reads and rewrites a target file (a score list or config.dat)
// without losing what another run wrote. Written once, here, over the system operations of
// platform/primitives.h.
//
// Calling sequence of one command:
//
//   auto lock = LockTarget(system, path);   // waits up to kLockWaitMs, else Failure::Locked()
//   ... read the file (Primitives::ReadFile) ...
//   ReplaceTarget(system, path, content);   // any number of times while the lock is held
//   lock.reset();                           // or the process ends: the system drops the lock
//
// The two kinds of lock (byte-range locks: fcntl open file description locks on POSIX,
// LockFileEx on Windows; file servers pass both on, so they meet across machines and builds):
// - The lock file: an exclusive lock on byte 0 of ".<name>.swfhelper-lock" (LockFileName)
//   beside the target file. Every run that finds it, or may make it, takes this lock; the file is
//   kept for good (removing it would race with a run waiting on it). Its mode follows the target
//   file's, without the read bits of those who may not write, so a reader cannot hold it.
// - The target lock: an exclusive lock on byte kTargetLockOffset of the target file itself, far
//   beyond any data, so readers never meet it. Taken only where no lock file exists and none can
//   be made (a folder that refuses new files, a read-only medium, no inode left).
//
// Who takes which is decided by the files alone, never by who runs: where the lock file exists,
// it is the lock; a run that may write the target but may not open the lock file fails with
// "Dateizugriff verweigert" at the end of the wait (a lock file just made may not have its final
// owner yet) instead of going on under another lock. A run that may write nothing there goes on
// without a lock (any write it tries fails).
//
// Who waits for whom: runs wait up to kLockWaitMs for the lock, polling every kLockPollMs. A run
// holding the lock file waits once more, within the same time, for a shared lock on the target
// lock byte: runs that began before the lock file existed hold the target lock, and must end
// first (a reader's shared lock does not stand in the way). After taking a
// lock, a run checks that the name still names the file it locked (another may have renamed a
// file over it); if not, it lets go and starts again. Only then, still holding the real lock,
// does it remove the temporary files that killed runs on this target left.
//
// What each write mode promises:
// - Replace (the usual mode): the content goes to a temporary file beside the target, is flushed
//   and renamed over it. A reader sees the whole old or the whole new file, also after a crash at
//   any point; any failure leaves the old file byte for byte.
// - In place (only where the folder refuses the temporary file but the target may be written):
//   room for the new length is reserved and the part beyond the old length written first, then
//   the old bytes are overwritten, the file cut to length and flushed. A failure leaves the file
//   as it was (the old bytes, kept in memory, are put back). A crash or kill in the middle can
//   leave a torn file; nothing else is possible where no new file may be made.
//
// The values below are shared by both builds: changing one breaks runs of the other build on a
// shared folder.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/primitives.h"

namespace swf::protocol {

// The byte of the target file that the target lock covers: 2^62.
inline constexpr uint64_t kTargetLockOffset = uint64_t{1} << 62;
// How long a run waits for a lock, and how often it tries again meanwhile.
inline constexpr unsigned kLockWaitMs = 5000;
inline constexpr unsigned kLockPollMs = 5;

// Takes the lock of the target file `path` names (see above); null when the run goes on without
// one (nothing may be written there, or the file system has no byte-range locks). Refuses a
// target that is not a regular file before anything is made beside it.
std::unique_ptr<Platform::Lock> LockTarget(Primitives& system, const std::string& path);

// Puts `content` in place of the target file `path` names (made when missing), by replace or,
// where the folder refuses a temporary file, in place; see the promises above.
void ReplaceTarget(Primitives& system, const std::string& path, const std::string& content);

// True when `path` names an existing regular file (see Platform::FileExists).
bool TargetExists(Primitives& system, const std::string& path);

}  // namespace swf::protocol
