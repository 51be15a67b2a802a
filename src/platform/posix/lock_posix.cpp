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
#include "platform/posix/side_files_posix.h"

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

// Opens the lock file, making it when missing. Returns no descriptor when nothing may be made
// here or the folder is not there (the file operation that follows says why).
Descriptor OpenLockFile(const std::string& lock_path, const std::string& target) {
  struct stat list;
  const bool list_exists = stat(target.c_str(), &list) == 0;
  const mode_t wanted = LockModeFor(list_exists ? list.st_mode : 0666 & ~CurrentUmask());
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  for (;;) {
    Descriptor fd(open(lock_path.c_str(), kFlags));
    bool created = false;
    if (!fd.valid() && errno == ENOENT) {
      fd = Descriptor(open(lock_path.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
      if (!fd.valid() && errno == EEXIST) continue;  // another run made it meanwhile
      created = fd.valid();
    }
    if (!fd.valid()) {
      const int error = errno;
      if (NothingMayBeMade(error) || error == ENOENT || error == ENOTDIR) return Descriptor();
      if (error == ELOOP || error == EMLINK) Fail(target, Side::kWrite, EACCES);  // a link
      Fail(target, Side::kWrite, error);
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) Fail(target, Side::kWrite);
    if (!S_ISREG(st.st_mode)) Fail(target, Side::kWrite, EACCES);
    if (created) {
      if (list_exists && !TakeOwnerOf(fd.get(), list)) Fail(target, Side::kWrite);
      if (fchmod(fd.get(), wanted) != 0) Fail(target, Side::kWrite);
    } else if (list_exists && st.st_uid == geteuid() && (st.st_mode & 07777) != wanted) {
      // The list's mode was changed since: who may write it now may lock it, and only they.
      fchmod(fd.get(), wanted);
    }
    return fd;
  }
}

// Takes the byte-range lock, waiting a bounded time. False when the file system has none.
bool TakeByteLock(int fd, const std::string& target) {
#ifdef F_OFD_SETLK
  int command = F_OFD_SETLK;  // belongs to the open file, not the process
#else
  int command = F_SETLK;
#endif
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    if (fcntl(fd, command, &range) == 0) return true;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EACCES) {
      if (std::chrono::steady_clock::now() >= deadline) throw Failure::Locked();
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
    if (!IsTempNameFor(base, entry->d_name)) continue;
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
  Descriptor fd = OpenLockFile(directory + "/" + LockFileName(base), target);
  if (!fd.valid()) return nullptr;
  if (!TakeByteLock(fd.get(), target)) return nullptr;
  RemoveLeftTempFiles(directory, base);
  return std::make_unique<HeldLock>(std::move(fd));
}

}  // namespace swf::posix
