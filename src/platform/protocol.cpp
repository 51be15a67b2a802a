#include "platform/protocol.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/side_file_names.h"

namespace swf::protocol {
namespace {

using Kind = Primitives::Kind;
using ByteLock = Primitives::ByteLock;
using LockFileState = Primitives::LockFileState;

// A lock this run holds: the open file its byte lock was taken through.
class HeldLock : public Platform::Lock {
 public:
  explicit HeldLock(std::unique_ptr<OpenFile> file) : file_(std::move(file)) {}

 private:
  std::unique_ptr<OpenFile> file_;
};

// Takes the byte lock at `offset` of `file`, trying again until `deadline`, then throwing
// Failure::Locked(). kUnsupported: the file system has no byte-range locks.
ByteLock Take(Primitives& system, OpenFile& file, uint64_t offset, bool shared, uint64_t deadline) {
  for (;;) {
    const ByteLock result = system.TryByteLock(file, offset, shared);
    if (result != ByteLock::kBusy) return result;
    if (system.NowMilliseconds() >= deadline) throw Failure::Locked();
    system.Pause(kLockPollMs);
  }
}

// Runs that began before the lock file existed hold the target lock: a run holding the lock file
// waits until they are done (not only the run that made it: one that stopped waiting would leave
// the next run to meet them). A shared lock is enough to wait for them, and a reader's lock
// (which can only be shared) does not stand in its way.
void WaitForTargetLockHolders(Primitives& system, const std::string& target, uint64_t deadline) {
  const std::unique_ptr<OpenFile> file = system.OpenTargetForLock(target, false);
  if (file) Take(system, *file, kTargetLockOffset, true, deadline);
}

// Removes the temporary files of runs on the target that ended early (killed, or the machine
// went down). Only while holding the target's real lock: every run writes there only while it
// holds that lock, so no such file found now is still in use. Files of other targets stay. The
// old target that a replace moved aside is the target while the target is missing (by its exact
// name): it is put back, never removed.
void RemoveLeftovers(Primitives& system, const Primitives::Place& target) {
  std::vector<std::string> leftovers;
  bool target_there = false;
  system.ForEachNameIn(target.folder, [&](const std::string& name) {
    if (name == target.name) {
      target_there = true;
    } else if (IsTempFileName(name, target.name)) {
      leftovers.push_back(name);
    }
  });
  for (const std::string& name : leftovers) {
    const std::string path = system.PathBeside(target, name);
    if (IsBackupFileName(name, target.name) && !target_there) {
      target_there = system.PutBack(path, target.path);
    } else {
      system.RemoveLeftover(path);
    }
  }
}

// Writes `content` over the target file where it is (see the header for what this promises).
void WriteInPlace(Primitives& system, const std::string& target, std::string_view content) {
  const std::unique_ptr<OpenFile> file = system.OpenInPlace(target);
  const std::string old = system.ReadAll(*file);
  const size_t kept = std::min(old.size(), content.size());
  // First what lies beyond the old end: until an old byte is overwritten, cutting the file back
  // undoes any failure.
  if (content.size() > old.size()) {
    try {
      system.Reserve(*file, content.size());
      system.WriteAt(*file, old.size(), content.substr(kept));
    } catch (const Failure&) {
      try {
        system.Cut(*file, old.size());
      } catch (const Failure&) {
        // The first failure is the one to report; the file holds its old bytes and some more.
      }
      throw;
    }
  }
  try {
    system.WriteAt(*file, 0, content.substr(0, kept));
    if (content.size() < old.size()) system.Cut(*file, content.size());
    system.Flush(*file);
  } catch (const Failure&) {
    try {
      system.WriteAt(*file, 0, old);
      system.Cut(*file, old.size());
      system.Flush(*file);
    } catch (const Failure&) {
      // Nothing more can be done; the first failure is the one to report.
    }
    throw;
  }
}

}  // namespace

std::unique_ptr<Platform::Lock> LockTarget(Primitives& system, const std::string& path) {
  const Primitives::Place target = system.PlaceOf(path);
  // Only a regular file is ever replaced: refused here, before anything is made beside it.
  if (system.KindOf(target.path) == Kind::kOther) throw Failure::File(5);
  const std::string lock_path = system.PathBeside(target, LockFileName(target.name));
  const uint64_t deadline = system.NowMilliseconds() + kLockWaitMs;
  bool refused = false;  // the last look found a lock file this user may not open
  for (bool again = false;; again = true) {
    if (again && system.NowMilliseconds() >= deadline) {
      if (refused) throw Failure::File(5);  // however long the last pause took
      throw Failure::Locked();
    }
    refused = false;
    Primitives::LockFile lock_file = system.OpenLockFile(lock_path, target);
    switch (lock_file.state) {
      case LockFileState::kOpened:
      case LockFileState::kMade: {
        if (Take(system, *lock_file.file, 0, false, deadline) == ByteLock::kUnsupported)
          return nullptr;
        // Another file may have been renamed over the name while this run waited.
        if (!system.IsFileAt(*lock_file.file, lock_path)) continue;
        WaitForTargetLockHolders(system, target.path, deadline);
        RemoveLeftovers(system, target);
        return std::make_unique<HeldLock>(std::move(lock_file.file));
      }
      case LockFileState::kNotOpenable:
        // The lock file is the lock. One who may write nothing there goes on without a lock (a
        // write fails anyway); a writer may not go on under any other lock. One another run has
        // just made may not have its final owner and mode yet: so only at the end of the wait.
        if (system.KindOf(target.path) == Kind::kRegular && !system.MayWrite(target.path))
          return nullptr;
        if (system.NowMilliseconds() + kLockPollMs >= deadline) throw Failure::File(5);
        refused = true;
        system.Pause(kLockPollMs);
        continue;
      case LockFileState::kCannotBeMade: {
        // No lock file, and none can be made: the target lock, by one who may write the target.
        std::unique_ptr<OpenFile> file = system.OpenTargetForLock(target.path, true);
        if (!file) return nullptr;
        if (Take(system, *file, kTargetLockOffset, false, deadline) == ByteLock::kUnsupported)
          return nullptr;
        if (!system.IsFileAt(*file, target.path)) continue;  // replaced meanwhile
        // A lock file made meanwhile is the lock from now on (its maker waits for this run).
        if (system.KindOf(lock_path) != Kind::kMissing) continue;
        return std::make_unique<HeldLock>(std::move(file));
      }
    }
  }
}

void ReplaceTarget(Primitives& system, const std::string& path, const std::string& content) {
  const Primitives::Place target = system.PlaceOf(path);
  const Kind kind = system.KindOf(target.path);
  // Only a regular file is replaced: never a directory, a device or a pipe a link leads to.
  if (kind == Kind::kOther) throw Failure::File(5);
  const bool exists = kind == Kind::kRegular;
  // A file this user may not write stays as it is, although the folder would let it be replaced.
  if (exists && !system.MayWrite(target.path)) throw Failure::File(5);
  Primitives::TempFile temp = system.MakeTempFile(target, exists);
  if (!temp.file) {
    // The folder refuses new files: an existing target this user may write is written in place.
    if (exists) return WriteInPlace(system, target.path, content);
    throw Failure::File(5);
  }
  try {
    system.WriteAt(*temp.file, 0, content);
    system.Flush(*temp.file);
    system.Close(std::move(temp.file));
    system.PutInPlace(temp.path, target, exists);
  } catch (const Failure&) {
    temp.file.reset();
    system.RemoveLeftover(temp.path);
    throw;
  }
}

bool TargetExists(Primitives& system, const std::string& path) {
  return system.KindOf(path) == Kind::kRegular;
}

}  // namespace swf::protocol
