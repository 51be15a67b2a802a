// The lock primitives: the lock file, byte locks, the same-file check, leftovers and the clock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/errors_posix.h"
#include "platform/posix/files_posix.h"
#include "platform/posix/handle_posix.h"
#include "platform/posix/paths_posix.h"
#include "platform/system_primitives.h"

namespace swf::posix {
namespace {

// The mode a lock file gets: the target file's read and write bits, but read only for those
// who may also write. A user who may only read the target cannot open the lock file, so cannot
// hold the lock and make the writers wait.
mode_t LockModeFor(mode_t target_mode) {
  mode_t mode = target_mode & 0666;
  for (const mode_t write_bit : {S_IWUSR, S_IWGRP, S_IWOTH}) {
    if ((mode & write_bit) == 0) mode &= ~(write_bit << 1);  // the read bit of the same class
  }
  return mode;
}

// Whether an existing lock file (`lock`) may serve as the lock of the target. In a sticky
// folder everyone may write, anyone can put a file under the lock file's name and keep it
// locked: besides whom that folder trusts, only a file of the target's owner, or of the
// target's group where that group may write the target, is trusted there.
bool Trusted(const struct stat& lock, const std::string& folder, const struct stat* target) {
  if (TrustedIn(folder, lock.st_uid)) return true;
  if (target == nullptr) return false;
  return lock.st_uid == target->st_uid || (target->st_mode & S_IWOTH) != 0 ||
         (lock.st_gid == target->st_gid && (target->st_mode & S_IWGRP) != 0);
}

using State = Primitives::LockFileState;

// What a failure to open the lock file says.
State StateAfterOpen(int error, const std::string& target) {
  if (error == EACCES || error == EPERM) return State::kNotOpenable;
  // A read-only medium, or no folder there (the file operation that follows says why).
  if (error == EROFS || error == ENOENT || error == ENOTDIR) return State::kCannotBeMade;
  if (error == ELOOP || error == EMLINK) throw Failure::AccessDenied();  // a link
  Fail(target, Side::kWrite, error);
}

// What a failure to make the missing lock file says.
State StateAfterMake(int error, const std::string& target) {
  const bool refused = error == EACCES || error == EPERM || error == EROFS || error == ENOSPC
#ifdef EDQUOT
                       || error == EDQUOT
#endif
      ;
  return refused ? State::kCannotBeMade : StateAfterOpen(error, target);
}

struct Opened {
  Handle fd;    // valid for kOpened and kMade
  State state;  // else why neither
};

// Opens the lock file, or makes it where it is missing, never following a link. It is made with
// its final mode at once (owner and group follow), so that those it is meant for can open it as
// soon as it is there.
Opened OpenOrMake(const std::string& lock_path, mode_t mode, const std::string& target) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  for (;;) {
    Handle fd(open(lock_path.c_str(), kFlags));
    if (fd.valid()) return {std::move(fd), State::kOpened};
    if (errno != ENOENT) return {Handle(), StateAfterOpen(errno, target)};
    const mode_t mask = umask(0);
    fd = Handle(open(lock_path.c_str(), kFlags | O_CREAT | O_EXCL, mode));
    const int error = errno;
    umask(mask);
    if (fd.valid()) return {std::move(fd), State::kMade};
    if (error != EEXIST) return {Handle(), StateAfterMake(error, target)};
    // Another run made it meanwhile: open that one.
  }
}

// An existing lock file (`st`) serves only where trusted; where the target's mode changed since,
// its mode follows, so that who may write the target now may lock it, and only they.
void Adopt(int fd, const struct stat& st, const std::string& folder, const struct stat* target,
           mode_t mode) {
  if (!Trusted(st, folder, target)) throw Failure::AccessDenied();
  if (target != nullptr && (st.st_mode & 07777) != mode &&
      (st.st_uid == geteuid() || geteuid() == 0)) {
    (void)!fchmod(fd, mode);
  }
}

}  // namespace

}  // namespace swf::posix

namespace swf {

using namespace posix;

Primitives::LockFile SystemPrimitives::OpenLockFile(const std::string& lock_path,
                                                    const Place& target) {
  struct stat target_st;
  const bool target_exists = stat(target.path.c_str(), &target_st) == 0;
  const mode_t mode = LockModeFor(target_exists ? target_st.st_mode : 0666 & ~CurrentUmask());
  Opened opened = OpenOrMake(lock_path, mode, target.path);
  if (!opened.fd.valid()) return {nullptr, opened.state};
  const int fd = opened.fd.get();
  struct stat st;
  if (fstat(fd, &st) != 0) Fail(target.path, Side::kWrite);
  if (!S_ISREG(st.st_mode)) throw Failure::AccessDenied();
  if (opened.state == State::kOpened) {
    Adopt(fd, st, target.folder, target_exists ? &target_st : nullptr, mode);
  } else if ((target_exists && !TakeOwnerOf(fd, target_st)) || fchmod(fd, mode) != 0) {
    Fail(target.path, Side::kWrite);
  }
  return {FileOf(std::move(opened.fd)), opened.state};
}

std::unique_ptr<OpenFile> SystemPrimitives::OpenTargetForLock(const std::string& target,
                                                              bool write) {
  Handle file(
      open(target.c_str(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return FileOf(std::move(file));
}

uint64_t SystemPrimitives::NowMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void SystemPrimitives::Pause(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SystemPrimitives::ForEachNameIn(const std::string& folder,
                                     const std::function<void(const std::string& name)>& visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) visit(entry->d_name);
  closedir(dir);
}

void SystemPrimitives::RemoveLeftover(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
}

// A second name first, which fails where the target's name is taken: nothing is replaced. Where
// the file system has no hard links the leftover stays.
bool SystemPrimitives::PutBack(const std::string& path, const std::string& target) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (link(path.c_str(), target.c_str()) != 0) return false;
  unlink(path.c_str());
  return true;
}

ByteLock SystemFile::TryByteLock(uint64_t offset, bool shared) {
#ifdef F_OFD_SETLK
  int command = F_OFD_SETLK;  // belongs to the open file, not the process
#else
  int command = F_SETLK;
#endif
  for (;;) {
    struct flock range {};
    range.l_type = shared ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = 1;
    if (fcntl(static_cast<int>(native_), command, &range) == 0) return ByteLock::kTaken;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EACCES) return ByteLock::kBusy;
#ifdef F_OFD_SETLK
    if (error == EINVAL && command == F_OFD_SETLK) {
      command = F_SETLK;  // a kernel older than open file description locks
      continue;
    }
#endif
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL)
      return ByteLock::kUnsupported;
    FailOnFile(Side::kWrite, error);
  }
}

bool SystemFile::IsAt(const std::string& path) {
  struct stat open_file;
  struct stat named;
  return fstat(static_cast<int>(native_), &open_file) == 0 && lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace swf
