#include "platform/protocol.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/side_file_names.h"

namespace swf::protocol {
namespace {

using Kind = Primitives::Kind;
using LockFileState = Primitives::LockFileState;
using Place = Primitives::Place;

// A lock this run holds: the open file its byte lock was taken through.
class HeldLock : public Platform::Lock {
 public:
  explicit HeldLock(std::unique_ptr<OpenFile> file) : file_(std::move(file)) {}

 private:
  std::unique_ptr<OpenFile> file_;
};

// What one try at the lock ended in: a lock, none (the run goes on unlocked), or another try,
// after one that found a lock file this user may not open (`refused`) or after another cause.
struct Tried {
  std::unique_ptr<Platform::Lock> lock;
  bool again = false;
  bool refused = false;
};

Tried Held(std::unique_ptr<OpenFile> file) { return {std::make_unique<HeldLock>(std::move(file))}; }
Tried Unlocked() { return {}; }
Tried Again(bool refused = false) { return {nullptr, true, refused}; }

// Takes the byte lock at `offset` of `file`, trying again until `deadline`, then throwing
// Failure::Locked().
ByteLock Take(Primitives& system, OpenFile& file, uint64_t offset, bool shared, uint64_t deadline) {
  for (;;) {
    const ByteLock result = file.TryByteLock(offset, shared);
    if (result != ByteLock::kBusy) return result;
    if (system.NowMilliseconds() >= deadline) throw Failure::Locked();
    system.Pause(kLockPollMs);
  }
}

// Waits for the runs that hold the target lock (not only the run that made the lock file waits:
// one that stopped waiting would leave the next run to meet them).
void WaitForTargetLockHolders(Primitives& system, const std::string& target, uint64_t deadline) {
  const std::unique_ptr<OpenFile> file = system.OpenTargetForLock(target, false);
  if (file) Take(system, *file, kTargetLockOffset, true, deadline);
}

// The temporary files of killed runs on `target` go; a backup while the target is missing is
// the target, put back (protocol.h, step 4).
void RemoveLeftovers(Primitives& system, const Place& target) {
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

// The lock file is open: its byte 0, then the target lock's holders, then the leftovers.
Tried TryLockFile(Primitives& system, std::unique_ptr<OpenFile> file, const std::string& lock_path,
                  const Place& target, uint64_t deadline) {
  if (Take(system, *file, 0, false, deadline) == ByteLock::kUnsupported) return Unlocked();
  // Another file may have been renamed over the name while this run waited.
  if (!file->IsAt(lock_path)) return Again();
  WaitForTargetLockHolders(system, target.path, deadline);
  RemoveLeftovers(system, target);
  return Held(std::move(file));
}

// The lock file is there and this user may not open it: a reader goes on unlocked, a writer is
// refused at the end of the wait (a lock file just made may not have its final owner yet).
Tried LockFileRefused(Primitives& system, const Place& target, uint64_t deadline) {
  if (system.KindOf(target.path) == Kind::kRegular && !system.MayWrite(target.path))
    return Unlocked();
  if (system.NowMilliseconds() + kLockPollMs >= deadline) throw Failure::AccessDenied();
  system.Pause(kLockPollMs);
  return Again(true);
}

// No lock file, and none can be made: the target lock, by one who may write the target.
Tried TryTargetLock(Primitives& system, const Place& target, const std::string& lock_path,
                    uint64_t deadline) {
  std::unique_ptr<OpenFile> file = system.OpenTargetForLock(target.path, true);
  if (!file || Take(system, *file, kTargetLockOffset, false, deadline) == ByteLock::kUnsupported)
    return Unlocked();
  if (!file->IsAt(target.path)) return Again();
  // A lock file made meanwhile is the lock from now on (its maker waits for this run).
  if (system.KindOf(lock_path) != Kind::kMissing) return Again();
  return Held(std::move(file));
}

// Writes `content` over the target file where it is (protocol.h, step 6).
void WriteInPlace(Primitives& system, const std::string& target, std::string_view content) {
  const std::unique_ptr<OpenFile> file = system.OpenInPlace(target);
  const std::string old = file->ReadAll();
  const size_t kept = std::min(old.size(), content.size());
  // Until an old byte is overwritten, cutting the file back undoes any failure.
  if (content.size() > old.size()) {
    try {
      file->Reserve(content.size());
      file->WriteAt(old.size(), content.substr(kept));
    } catch (const Failure&) {
      try {
        file->Cut(old.size());
      } catch (const Failure&) {
        // The first failure is the one to report; the file holds its old bytes and some more.
      }
      throw;
    }
  }
  try {
    file->WriteAt(0, content.substr(0, kept));
    if (content.size() < old.size()) file->Cut(content.size());
    file->Flush();
  } catch (const Failure&) {
    try {
      file->WriteAt(0, old);
      file->Cut(old.size());
      file->Flush();
    } catch (const Failure&) {
      // Nothing more can be done; the first failure is the one to report.
    }
    throw;
  }
}

// Puts the temporary file in the target's place, trying again while a reader holds the target.
void PutInPlace(Primitives& system, const std::string& temp, const Place& target, bool exists) {
  const uint64_t deadline = system.NowMilliseconds() + kReplaceWaitMs;
  while (system.PutInPlace(temp, target, exists) == Primitives::Put::kBusy) {
    if (system.NowMilliseconds() >= deadline) throw Failure::AccessDenied();
    system.Pause(kReplacePollMs);
  }
}

}  // namespace

std::unique_ptr<Platform::Lock> LockTarget(Primitives& system, const std::string& path) {
  const Place target = system.PlaceOf(path);
  if (system.KindOf(target.path) == Kind::kOther) throw Failure::AccessDenied();
  const std::string lock_path = system.PathBeside(target, LockFileName(target.name));
  const uint64_t deadline = system.NowMilliseconds() + kLockWaitMs;
  for (;;) {
    Primitives::LockFile lock_file = system.OpenLockFile(lock_path, target);
    Tried tried;
    switch (lock_file.state) {
      case LockFileState::kOpened:
      case LockFileState::kMade:
        tried = TryLockFile(system, std::move(lock_file.file), lock_path, target, deadline);
        break;
      case LockFileState::kNotOpenable:
        tried = LockFileRefused(system, target, deadline);
        break;
      case LockFileState::kCannotBeMade:
        tried = TryTargetLock(system, target, lock_path, deadline);
        break;
    }
    if (!tried.again) return std::move(tried.lock);
    // A refused writer is told so, however long the last pause took.
    if (system.NowMilliseconds() >= deadline)
      throw tried.refused ? Failure::AccessDenied() : Failure::Locked();
  }
}

void ReplaceTarget(Primitives& system, const std::string& path, const std::string& content) {
  const Place target = system.PlaceOf(path);
  const Kind kind = system.KindOf(target.path);
  if (kind == Kind::kOther) throw Failure::AccessDenied();
  const bool exists = kind == Kind::kRegular;
  // A file this user may not write stays as it is, although the folder would let it be replaced.
  if (exists && !system.MayWrite(target.path)) throw Failure::AccessDenied();
  Primitives::TempFile temp = system.MakeTempFile(target, exists);
  if (!temp.file) {
    if (exists) return WriteInPlace(system, target.path, content);
    throw Failure::AccessDenied();
  }
  try {
    temp.file->WriteAt(0, content);
    temp.file->Flush();
    temp.file->Close();
    PutInPlace(system, temp.path, target, exists);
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
