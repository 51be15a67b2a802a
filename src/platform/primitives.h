#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace swf {

// An open file of the system. Destroying it closes it and so drops every byte lock taken
// through it, as the system also does when the process ends in any way.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
};

// The system operations the lock-and-replace protocol (platform/protocol.h, which states what
// they add up to) is built from; one implementation per system. Each does one system thing and
// decides nothing both systems must agree on.
//
// Paths are argument text (UTF-8 on Windows). Every failure is thrown as a swf::Failure with the
// program's code for the system error, unless a result below names the case.
class Primitives {
 public:
  virtual ~Primitives() = default;

  // --- Names and places

  // Where the file `path` finally names lies: `path` is its full path with every link followed
  // (a link is written at its target, so it stays a link; a dangling one names the file it
  // points at), `folder` the folder holding it, `name` its name as that folder holds it. A link
  // anywhere on the way that another user planted in a sticky folder everyone may write is
  // refused with Failure::File(5), before anything is made.
  struct Place {
    std::string path;
    std::string folder;
    std::string name;
  };
  virtual Place PlaceOf(const std::string& path) = 0;

  // The path of the file called `name` in the folder of `place`.
  virtual std::string PathBeside(const Place& place, std::string_view name) = 0;

  // --- Looking and reading

  enum class Kind { kMissing, kRegular, kOther };
  // What `path` is (after links). kOther: a directory, pipe, device or anything not a plain
  // file. A path that cannot be examined is thrown, never taken for a missing one.
  virtual Kind KindOf(const std::string& path) = 0;

  // True when this run may write the existing file at `path` (its permissions allow it).
  virtual bool MayWrite(const std::string& path) = 0;

  // The whole content of the regular file at `path`. Never waits for a writer of a pipe or a
  // device: what is not a regular file is refused with Failure::File(5).
  virtual std::string ReadFile(const std::string& path) = 0;

  // --- The lock file

  enum class LockFileState {
    kOpened,        // it was there and is open
    kMade,          // this run made it (mode and owner follow the target file)
    kCannotBeMade,  // it is missing and nothing may be made in the folder (read-only, refused,
                    // or no room left for one more file)
    kNotOpenable,   // it is there, but this user may not open it
  };
  struct LockFile {
    std::unique_ptr<OpenFile> file;  // set for kOpened and kMade
    LockFileState state = LockFileState::kCannotBeMade;
  };
  // Opens the lock file at `lock_path` for reading and writing, or makes it, with the mode and
  // owner protocol.h gives it; never follows a link, never waits; refuses (Failure::File(5))
  // what protocol.h does not trust as the lock of `target`.
  virtual LockFile OpenLockFile(const std::string& lock_path, const Place& target) = 0;

  // The target file opened to carry the target lock: for writing when `write`, else for reading
  // (enough for a shared lock). Null when it is missing, not a regular file or may not be
  // opened so by this user.
  virtual std::unique_ptr<OpenFile> OpenTargetForLock(const std::string& target, bool write) = 0;

  // --- Byte locks

  enum class ByteLock { kTaken, kBusy, kUnsupported };
  // Tries once, without waiting, to lock the one byte at `offset` of `file`: exclusive, or
  // shared (which only exclusive locks stand against). kUnsupported: the file system has no
  // byte-range locks.
  virtual ByteLock TryByteLock(OpenFile& file, uint64_t offset, bool shared) = 0;

  // True when the name `path` still names the file `file` is open on (not one moved there
  // since, nor nothing).
  virtual bool IsFileAt(OpenFile& file, const std::string& path) = 0;

  // A steady clock in milliseconds, and a pause of `milliseconds`.
  virtual uint64_t NowMilliseconds() = 0;
  virtual void Pause(unsigned milliseconds) = 0;

  // --- Leftovers

  // Calls `visit` with the name of each entry in `folder`. A folder that cannot be listed visits
  // nothing.
  virtual void ForEachNameIn(const std::string& folder,
                             const std::function<void(const std::string& name)>& visit) = 0;
  // Removes the regular file at `path` (never a link, nor what it leads to, nor a folder); a
  // failure leaves it where it is, unreported.
  virtual void RemoveLeftover(const std::string& path) = 0;
  // Renames the leftover at `path` to `target` where nothing has that name; false when it could
  // not (the leftover then stays). A system whose replace never moves the old file aside keeps
  // such names as they are.
  virtual bool PutBack(const std::string& path, const std::string& target) {
    (void)path;
    (void)target;
    return false;
  }

  // --- Replace by rename

  // Makes a new, empty temporary file in the folder of `target`, named by TempFileName with
  // this run's own unique part, with the target file's mode and owner as far as this user may
  // (a new target: the mode new files get). Null when the folder refuses new files to this user.
  struct TempFile {
    std::unique_ptr<OpenFile> file;
    std::string path;
  };
  virtual TempFile MakeTempFile(const Place& target, bool target_exists) = 0;

  // Closes `file`, reporting a failure that shows only now (a delayed write error).
  virtual void Close(std::unique_ptr<OpenFile> file) = 0;

  // Puts the closed temporary file at `temp` in place of the target file by renaming it, so
  // that a reader sees the old or the new file whole. On failure the target file is as it was
  // (the temporary file may remain, for the caller to remove).
  virtual void PutInPlace(const std::string& temp, const Place& target, bool target_exists) = 0;

  // --- Pieces of the write in place

  // The existing target file opened for reading and writing where it is.
  virtual std::unique_ptr<OpenFile> OpenInPlace(const std::string& target) = 0;
  // Makes sure `file` can grow to `size` bytes before any of its bytes are overwritten: the
  // room on the disk and the process's file size limit. Throws when it cannot; a file grown by
  // this is cut back by the caller.
  virtual void Reserve(OpenFile& file, uint64_t size) = 0;
  virtual uint64_t SizeOf(OpenFile& file) = 0;
  virtual std::string ReadAll(OpenFile& file) = 0;
  virtual void WriteAt(OpenFile& file, uint64_t offset, std::string_view bytes) = 0;
  virtual void Cut(OpenFile& file, uint64_t size) = 0;
  // Writes what the system still holds of `file` to the disk.
  virtual void Flush(OpenFile& file) = 0;
};

}  // namespace swf
