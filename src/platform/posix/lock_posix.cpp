#include "platform/posix/lock_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/descriptor_posix.h"
#include "platform/posix/errors_posix.h"
#include "platform/posix/files_posix.h"
#include "platform/posix/links_posix.h"
#include "platform/side_file_names.h"

namespace swf::posix {
namespace {

constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

class HeldLock : public Platform::Lock {
 public:
  explicit HeldLock(Descriptor fd) : fd_(std::move(fd)) {}

 private:
  Descriptor fd_;  // closing it releases the lock
};

// The mode a lock file gets: the list's read and write bits, but read only for those who may
// also write. A user who may only read the list cannot open the lock file, so cannot hold the
// lock and make the writers wait.
mode_t LockModeFor(mode_t list_mode) {
  mode_t mode = list_mode & 0666;
  for (const mode_t write_bit : {S_IWUSR, S_IWGRP, S_IWOTH}) {
    if ((mode & write_bit) == 0) mode &= ~(write_bit << 1);  // the read bit of the same class
  }
  return mode;
}

bool NothingMayBeMade(int error) { return error == EACCES || error == EPERM || error == EROFS; }

struct OpenedLockFile {
  Descriptor fd;
  bool created = false;  // this run made it
  bool refused = false;  // nothing may be made here (and it is not there, or not for us)
};

// Opens the lock file, making it when missing. Returns no descriptor when nothing may be made
// here or the folder is not there (the file operation that follows says why).
OpenedLockFile OpenLockFile(const std::string& lock_path, const std::string& target) {
  struct stat list;
  const bool list_exists = stat(target.c_str(), &list) == 0;
  const mode_t wanted = LockModeFor(list_exists ? list.st_mode : 0666 & ~CurrentUmask());
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  for (;;) {
    OpenedLockFile opened;
    opened.fd = Descriptor(open(lock_path.c_str(), kFlags));
    if (!opened.fd.valid() && errno == ENOENT) {
      opened.fd = Descriptor(open(lock_path.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
      if (!opened.fd.valid() && errno == EEXIST) continue;  // another run made it meanwhile
      opened.created = opened.fd.valid();
    }
    if (!opened.fd.valid()) {
      const int error = errno;
      if (NothingMayBeMade(error)) {
        opened.refused = true;
        return opened;
      }
      if (error == ENOENT || error == ENOTDIR) return opened;
      if (error == ELOOP || error == EMLINK) Fail(target, Side::kWrite, EACCES);  // a link
      Fail(target, Side::kWrite, error);
    }
    struct stat st;
    if (fstat(opened.fd.get(), &st) != 0) Fail(target, Side::kWrite);
    if (!S_ISREG(st.st_mode)) Fail(target, Side::kWrite, EACCES);
    if (opened.created) {
      if (list_exists && !TakeOwnerOf(opened.fd.get(), list)) Fail(target, Side::kWrite);
      if (fchmod(opened.fd.get(), wanted) != 0) Fail(target, Side::kWrite);
    } else if (list_exists && st.st_uid == geteuid() && (st.st_mode & 07777) != wanted) {
      // The list's mode was changed since: who may write it now may lock it, and only they.
      fchmod(opened.fd.get(), wanted);
    }
    return opened;
  }
}

using Clock = std::chrono::steady_clock;

// Takes a write lock on the byte at `offset`, waiting until `deadline`. False when the file
// system has no byte-range locks.
bool TakeByteLock(int fd, off_t offset, Clock::time_point deadline, const std::string& target) {
#ifdef F_OFD_SETLK
  int command = F_OFD_SETLK;  // belongs to the open file, not the process
#else
  int command = F_SETLK;
#endif
  for (;;) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = 1;
    if (fcntl(fd, command, &range) == 0) return true;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EACCES) {
      if (Clock::now() >= deadline) throw Failure::Locked();
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
#ifdef F_OFD_SETLK
    if (error == EINVAL && command == F_OFD_SETLK) {
      command = F_SETLK;  // a kernel older than open file description locks
      continue;
    }
#endif
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL) return false;
    Fail(target, Side::kWrite, error);
  }
}

// Where no lock file can be made, runs that write the list in place lock the list itself, on a
// byte far beyond any data (readers of the list are never in its way, on Windows either).
constexpr off_t kListLockOffset = off_t{1} << 62;

// The list at `target` opened so that it can carry the list lock, or nothing when this user may
// not write it.
Descriptor OpenListForLock(const std::string& target) {
  Descriptor list(open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (list.valid() && (fstat(list.get(), &st) != 0 || !S_ISREG(st.st_mode))) return Descriptor();
  return list;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of runs on `base` that ended early (killed, or the machine went
// down). Only called while holding the lock of `base`: every run writes there only while it holds
// that lock, so no such file found now is still in use. Files of other lists are not touched.
void RemoveLeftTempFiles(const std::string& directory, const std::string& base) {
  Descriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return;
  DIR* dir = fdopendir(fd.get());
  if (dir == nullptr) return;
  fd.Release();
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTempFileName(entry->d_name, base)) continue;
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dir_fd, entry->d_name, 0);  // a failure only leaves the hidden file where it is
  }
  closedir(dir);
}

}  // namespace

std::unique_ptr<Platform::Lock> LockFileOf(const std::string& path) {
  const std::string target = WriteTarget(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // Only a regular file is ever replaced: refused here, before anything is made beside it.
    if (!S_ISREG(st.st_mode)) Fail(target, Side::kWrite, EISDIR);
  } else if (errno != ENOENT) {
    Fail(target, Side::kRead);
  }
  const std::string directory = DirectoryOf(target);
  const std::string base = BaseNameOf(target);
  const std::string lock_path = directory + "/" + LockFileName(base);
  const auto deadline = Clock::now() + kLockWait;
  for (;;) {
    OpenedLockFile opened = OpenLockFile(lock_path, target);
    if (opened.fd.valid()) {
      if (!TakeByteLock(opened.fd.get(), 0, deadline, target)) return nullptr;
      if (opened.created) {
        // Runs that write in place and started before the lock file was there lock the list
        // itself: wait for them once. Every later run finds the lock file.
        Descriptor list = OpenListForLock(target);
        if (list.valid()) TakeByteLock(list.get(), kListLockOffset, deadline, target);
      }
      RemoveLeftTempFiles(directory, base);
      return std::make_unique<HeldLock>(std::move(opened.fd));
    }
    if (!opened.refused) return nullptr;

    // Nothing may be made here, so no lock file: lock the list itself, if this user may write
    // it (one who may not goes on without a lock: a command that writes fails anyway).
    Descriptor list = OpenListForLock(target);
    if (!list.valid()) return nullptr;
    struct stat held;
    if (fstat(list.get(), &held) != 0) Fail(target, Side::kRead);
    if (!TakeByteLock(list.get(), kListLockOffset, deadline, target)) return nullptr;
    struct stat now;
    if (stat(target.c_str(), &now) != 0 || !SameFile(now, held)) continue;  // replaced meanwhile
    // A run that may make files could have made the lock file meanwhile: when this run can use
    // it, it takes that lock instead (that run waits for the list lock once, after its own).
    Descriptor appeared(open(lock_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (appeared.valid()) continue;
    return std::make_unique<HeldLock>(std::move(list));
  }
}

}  // namespace swf::posix
