#pragma once

// The lock-and-replace protocol: how every run of either build (Linux, Windows, on one machine
// or on many that share a folder) reads and rewrites a target file (a score list or config.dat)
// without losing what another run wrote. Written once (protocol.cpp) over the system operations of
// platform/primitives.h; this header is its one statement.
//
// Calling sequence of one command:
//
//   auto lock = LockTarget(system, path);   // waits up to kLockWaitMs, else Failure::Locked()
//   ... read the file (Primitives::ReadFile) ...
//   ReplaceTarget(system, path, content);   // any number of times while the lock is held
//   lock.reset();                           // or the process ends: the system drops the lock
//
// 1. Where the target lies. A link is written at its target and stays a link; in a sticky folder
//    everyone may write, another user's link anywhere on the path is refused. What is not a
//    regular file is refused (Failure::AccessDenied()) before anything is made beside it.
// 2. Which lock. Byte-range locks (fcntl open file description locks on POSIX, LockFileEx on
//    Windows), which file servers pass on, so they meet across machines and builds:
//    - The lock file: byte 0 of ".<name>.swfhelper-lock" (LockFileName) beside the target, kept
//      for good (removing it would race with a run waiting on it). Every run that finds it, or
//      may make it, takes this lock. Its mode follows the target's, without the read bits of
//      those who may not write, so a reader cannot hold it; in a sticky folder everyone may
//      write, only a lock file of this user, the folder's owner or the target's is trusted.
//    - The target lock: byte kTargetLockOffset of the target itself, far beyond any data, so
//      readers never meet it. Taken only where no lock file exists and none can be made (a
//      folder that refuses new files, a read-only medium, no inode left). A lock file that
//      appears while a run takes it is the lock from then on: the run lets go and starts again.
//    The files decide, never who runs: a run that may write the target but may not open the lock
//    file is refused ("Dateizugriff verweigert", at the end of the wait: a lock file just made
//    may not have its final owner yet); one that may write nothing there, or a file system
//    without byte-range locks, goes on with no lock (any write it tries fails).
// 3. Who waits for whom. Runs try every kLockPollMs for up to kLockWaitMs. A run holding the lock
//    file waits, within the same time, for a shared lock on the target lock byte: runs that began
//    before the lock file existed hold the target lock and end first (a reader's shared lock is
//    no obstacle). After taking a lock, a run checks that the name still names the file it locked
//    (another may have renamed a file over it); if not, it starts again.
// 4. Leftovers. Only then, holding the real lock, it removes the temporary files of killed runs
//    on this target; a backup a stopped Windows replace left while the target is missing is the
//    target, and is put back under its name, never removed.
// 5. Replace (the usual write): the content goes to a temporary file beside the target, is
//    flushed and renamed over it; where a reader holds the target open and the system will not
//    replace it (Windows), tried again for up to kReplaceWaitMs. A reader sees the whole old or the
//    whole new file, also after a crash. A reported failure leaves the old content at the target's
//    name, or, where a Windows replace stopped halfway and could not undo it, in its backup, which
//    step 4 puts back.
// 6. In place (only where the folder refuses the temporary file but the target may be written):
//    room for the new length is reserved and the part beyond the old end written first, then the
//    old bytes are overwritten, the file cut to length and flushed. A reported failure leaves the
//    file as it was (the old bytes, kept in memory, are put back). A crash in the middle can tear
//    the file; nothing better is possible where no new file may be made.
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
// How long a replace waits for a reader that holds the target open (where the system will not
// replace an open file), and how often it tries again meanwhile. This build's own.
inline constexpr unsigned kReplaceWaitMs = 2000;
inline constexpr unsigned kReplacePollMs = 25;

// Steps 1 to 4: the lock of the target `path` names; null where the run goes on without one.
std::unique_ptr<Platform::Lock> LockTarget(Primitives& system, const std::string& path);

// Steps 5 and 6: `content` in place of the target `path` names (made when missing).
void ReplaceTarget(Primitives& system, const std::string& path, const std::string& content);

// True when `path` names an existing regular file (see Platform::FileExists).
bool TargetExists(Primitives& system, const std::string& path);

}  // namespace swf::protocol
