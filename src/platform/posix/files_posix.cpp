// Looking at, reading and writing files: the replace and in-place primitives.
#include "platform/posix/files_posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/posix/errors_posix.h"
#include "platform/posix/handle_posix.h"
#include "platform/posix/paths_posix.h"
#include "platform/side_file_names.h"
#include "platform/system_primitives.h"

namespace swf::posix {
namespace {

// Opens `path` without waiting (a pipe or device put in its place must not hang the run) and
// refuses what is not a regular file.
Handle OpenRegular(const std::string& path, int flags, Side side) {
  Handle file(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) Fail(path, side);
  struct stat st;
  if (fstat(file.get(), &st) != 0) Fail(path, side);
  if (!S_ISREG(st.st_mode)) throw Failure::AccessDenied();
  return file;
}

uint64_t SizeOfFd(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) FailOnFile(Side::kRead);
  return static_cast<uint64_t>(st.st_size);
}

// Everything from byte 0 of the file at `fd`.
std::string ReadFrom(int fd) {
  const uint64_t size = SizeOfFd(fd);
  // One byte more than the file holds, so that the read that finds the end needs no larger
  // buffer (growing would copy the whole content once more).
  std::string content;
  content.resize(size > 0 ? static_cast<size_t>(size) + 1 : 0);
  size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(content.size() + 4096);
    const ssize_t got =
        pread(fd, content.data() + filled, content.size() - filled, static_cast<off_t>(filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      FailOnFile(Side::kRead);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  content.resize(filled);
  return content;
}

}  // namespace

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool TakeOwnerOf(int fd, const struct stat& model) {
  if (geteuid() == 0) return fchown(fd, model.st_uid, model.st_gid) == 0;
  // One who is not a member of the file's group keeps their own group for the new file.
  (void)!fchown(fd, static_cast<uid_t>(-1), model.st_gid);
  return true;
}

}  // namespace swf::posix

namespace swf {

using namespace posix;

Primitives::Kind SystemPrimitives::KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? Kind::kRegular : Kind::kOther;
  if (errno == ENOENT || errno == ENOTDIR) return Kind::kMissing;
  Fail(path, Side::kRead);
}

bool SystemPrimitives::MayWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string SystemPrimitives::ReadFile(const std::string& path) {
  const Handle file = OpenRegular(path, O_RDONLY, Side::kRead);
  return ReadFrom(file.get());
}

Primitives::TempFile SystemPrimitives::MakeTempFile(const Place& target, bool target_exists) {
  struct stat model;
  if (target_exists && stat(target.path.c_str(), &model) != 0) Fail(target.path, Side::kWrite);
  TempFile temp;
  temp.path = PathIn(target.folder, TempFileName(target.name, "XXXXXX"));
  Handle file(mkstemps(temp.path.data(), static_cast<int>(kTempFileSuffix.size())));
  if (!file.valid()) {
    if (errno == EACCES || errno == EPERM) return {};
    Fail(target.path, Side::kWrite);
  }
  // Owner first: changing it may clear mode bits, which are set after.
  const mode_t mode = target_exists ? model.st_mode & 07777 : 0666 & ~CurrentUmask();
  if ((target_exists && !TakeOwnerOf(file.get(), model)) || fchmod(file.get(), mode) != 0) {
    const int error = errno;
    file.Close();
    unlink(temp.path.c_str());
    Fail(target.path, Side::kWrite, error);
  }
  temp.file = FileOf(std::move(file));
  return temp;
}

Primitives::Put SystemPrimitives::PutInPlace(const std::string& temp, const Place& target, bool) {
  if (rename(temp.c_str(), target.path.c_str()) != 0) Fail(target.path, Side::kWrite);
  // Makes the rename itself durable. The new file is in place and readers see it; a failure
  // here cannot be undone or reported as "nothing changed", so it is left unreported.
  const Handle dir(open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
  return Put::kDone;
}

std::unique_ptr<OpenFile> SystemPrimitives::OpenInPlace(const std::string& target) {
  return FileOf(OpenRegular(target, O_RDWR | O_NOFOLLOW, Side::kWrite));
}

SystemFile::~SystemFile() { const Handle closing(static_cast<int>(native_)); }

std::string SystemFile::ReadAll() { return ReadFrom(static_cast<int>(native_)); }

void SystemFile::WriteAt(uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        pwrite(static_cast<int>(native_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      FailOnFile(Side::kWrite);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += static_cast<uint64_t>(written);
  }
}

void SystemFile::Reserve(uint64_t size) {
  // SIGXFSZ is ignored, so a write beyond the limit would fail only once it is made.
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    FailOnFile(Side::kWrite, EFBIG);
  }
  const uint64_t now = SizeOfFd(static_cast<int>(native_));
  if (size <= now) return;
  const int error = posix_fallocate(static_cast<int>(native_), static_cast<off_t>(now),
                                    static_cast<off_t>(size - now));
  // A file system that cannot reserve room still gets the new bytes written before any old one.
  if (error != 0 && error != EOPNOTSUPP && error != EINVAL && error != ENOSYS)
    FailOnFile(Side::kWrite, error);
}

void SystemFile::Cut(uint64_t size) {
  if (ftruncate(static_cast<int>(native_), static_cast<off_t>(size)) != 0) FailOnFile(Side::kWrite);
}

void SystemFile::Flush() {
  if (fsync(static_cast<int>(native_)) != 0) FailOnFile(Side::kWrite);
}

void SystemFile::Close() {
  Handle file(static_cast<int>(std::exchange(native_, -1)));
  if (!file.Close()) FailOnFile(Side::kWrite);
}

}  // namespace swf
