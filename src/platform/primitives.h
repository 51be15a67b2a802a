#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace swf {

// What one try at a byte lock found. kUnsupported: the file system has no byte-range locks.
enum class ByteLock { kTaken, kBusy, kUnsupported };

// An open file of the system, with the operations the protocol needs of it. Destroying it closes
// it and so drops every byte lock taken through it, as the system does when the process ends.
// Every failure is thrown as a swf::Failure with the program's code for the system error.
class OpenFile {
 public:
  virtual ~OpenFile() = default;

  // Tries once, without waiting, to lock the byte at `offset`: exclusive, or shared (which only
  // exclusive locks stand against).
  virtual ByteLock TryByteLock(uint64_t offset, bool shared) = 0;
  // True when the name `path` still names this file (not one moved there since, nor nothing).
  virtual bool IsAt(const std::string& path) = 0;

  virtual std::string ReadAll() = 0;
  virtual void WriteAt(uint64_t offset, std::string_view bytes) = 0;
  // Makes sure the file can grow to `size` bytes (room on the disk, the file size limit) before
  // any old byte is overwritten; what it grew is the caller's to cut back.
  virtual void Reserve(uint64_t size) = 0;
  virtual void Cut(uint64_t size) = 0;
  // Writes what the system still holds of the file to the disk.
  virtual void Flush() = 0;
  // Closes now, reporting a failure that shows only then (a delayed write error).
  virtual void Close() = 0;
};

// The system operations the lock-and-replace protocol (platform/protocol.h, which states what
// they add up to) is built from; one implementation per system. Each does one system thing and
// decides nothing both systems must agree on: how long to wait and when to try again are the
// protocol's. Paths are argument text (UTF-8 on Windows). Every failure is thrown as a
// swf::Failure, unless a result below names the case.
class Primitives {
 public:
  virtual ~Primitives() = default;

  // Where the file `path` finally names lies: its full path with every link followed (a dangling
  // link names the file it points at), its folder and its name as the folder holds it. Refuses
  // (Failure::AccessDenied()) a link that protocol.h does not follow.
  struct Place {
    std::string path;
    std::string folder;
    std::string name;
  };
  virtual Place PlaceOf(const std::string& path) = 0;
  // The path of the file called `name` in the folder of `place`.
  virtual std::string PathBeside(const Place& place, std::string_view name) = 0;

  // What `path` is after links; a path that cannot be examined is thrown, never kMissing.
  enum class Kind { kMissing, kRegular, kOther };
  virtual Kind KindOf(const std::string& path) = 0;
  // True when this run may write the existing file at `path` (its permissions allow it).
  virtual bool MayWrite(const std::string& path) = 0;
  // The whole regular file at `path`; never waits on a pipe or device (Failure::AccessDenied()).
  virtual std::string ReadFile(const std::string& path) = 0;

  enum class LockFileState {
    kOpened,        // it was there and is open
    kMade,          // this run made it
    kCannotBeMade,  // it is missing and the folder takes no new file (read-only, refused, full)
    kNotOpenable,   // it is there, but this user may not open it
  };
  struct LockFile {
    std::unique_ptr<OpenFile> file;  // set for kOpened and kMade
    LockFileState state = LockFileState::kCannotBeMade;
  };
  // Opens the lock file at `lock_path` for reading and writing, or makes it, with the mode and
  // owner protocol.h gives it; never follows a link, never waits; refuses (Failure::AccessDenied())
  // what protocol.h does not trust as the lock of `target`.
  virtual LockFile OpenLockFile(const std::string& lock_path, const Place& target) = 0;
  // The target opened to carry the target lock, for writing or only reading (enough for a shared
  // lock); null when it is missing, not a regular file or may not be opened so.
  virtual std::unique_ptr<OpenFile> OpenTargetForLock(const std::string& target, bool write) = 0;

  // A steady clock in milliseconds, and a pause of `milliseconds`.
  virtual uint64_t NowMilliseconds() = 0;
  virtual void Pause(unsigned milliseconds) = 0;

  // Calls `visit` with each name in `folder`; a folder that cannot be listed visits nothing.
  virtual void ForEachNameIn(const std::string& folder,
                             const std::function<void(const std::string& name)>& visit) = 0;
  // Removes the regular file at `path` (never a link, nor a folder); a failure leaves it there.
  virtual void RemoveLeftover(const std::string& path) = 0;
  // Renames the file at `path` to `target` where nothing answers to that name; false otherwise.
  virtual bool PutBack(const std::string& path, const std::string& target) = 0;

  // A new, empty temporary file beside `target` (TempFileName with this run's unique part) with
  // the target's mode and owner as far as this user may; null when the folder refuses new files.
  struct TempFile {
    std::unique_ptr<OpenFile> file;
    std::string path;
  };
  virtual TempFile MakeTempFile(const Place& target, bool target_exists) = 0;
  // What one try of putting the closed temporary file in the target's place found. kBusy: a
  // reader holds the target open; the target is as it was (or in its backup, see protocol.h).
  enum class Put { kDone, kBusy };
  virtual Put PutInPlace(const std::string& temp, const Place& target, bool target_exists) = 0;
  // The existing target opened for reading and writing where it is.
  virtual std::unique_ptr<OpenFile> OpenInPlace(const std::string& target) = 0;
};

}  // namespace swf
