#include "platform/posix/files_posix.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/posix/descriptor_posix.h"
#include "platform/posix/errors_posix.h"
#include "platform/posix/links_posix.h"
#include "platform/side_file_names.h"

namespace swf::posix {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// A command on a large file holds about three copies of it at once: the content, the table
// read from it and the new content. Faulting their memory in 4 KiB at a time then costs more
// than all the reading, copying and writing (measured in bench/README.md), so before such a
// file is read, the heap gets room for the three copies, advised to use transparent huge
// pages, and big blocks come from that room and go back to it when freed.
void PrepareMemoryFor(size_t file_size) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLargeFile = 16 << 20;
  constexpr uintptr_t kHugePage = 2 << 20;
  if (file_size < kLargeFile || file_size > SIZE_MAX / 4) return;
  mallopt(M_MMAP_THRESHOLD, INT_MAX);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  const size_t room_size = 3 * file_size + 2 * kHugePage;
  void* room = std::malloc(room_size);
  if (room == nullptr) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(room) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(room) + room_size) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(room);
#else
  (void)file_size;
#endif
}

// Writes `content` over the file at `target`, cuts it to the new length and flushes it. Used only
// where the folder refuses a temporary file: a crash in the middle can leave a torn file.
void WriteInPlace(const std::string& target, const std::string& content) {
  Descriptor file(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) Fail(target, Side::kWrite);
  if (!WriteAll(file.get(), content)) Fail(target, Side::kWrite);
  if (ftruncate(file.get(), static_cast<off_t>(content.size())) != 0) Fail(target, Side::kWrite);
  if (fsync(file.get()) != 0) Fail(target, Side::kWrite);
  if (!file.Close()) Fail(target, Side::kWrite);
}

}  // namespace

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool TakeOwnerOf(int fd, const struct stat& model) {
  if (geteuid() == 0) return fchown(fd, model.st_uid, model.st_gid) == 0;
  if (fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) {
    // not a member of the file's group: the new file has ours
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return false;
  Fail(path, Side::kRead);
}

std::string ReadFile(const std::string& path) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) Fail(path, Side::kRead);
  struct stat st;
  if (fstat(file.get(), &st) != 0) Fail(path, Side::kRead);
  if (S_ISDIR(st.st_mode)) Fail(path, Side::kRead, EISDIR);
  PrepareMemoryFor(static_cast<size_t>(st.st_size));
  // One byte more than the file holds, so that the read that finds the end needs no larger
  // buffer (growing would copy the whole content once more).
  std::string content;
  content.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 0);
  size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(content.size() + 4096);
    const ssize_t got = read(file.get(), content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, Side::kRead);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  content.resize(filled);
  return content;
}

void ReplaceFile(const std::string& path, const std::string& content) {
  const std::string target = WriteTarget(path);
  const std::string directory = DirectoryOf(target);
  struct stat old_file;
  const bool existed = stat(target.c_str(), &old_file) == 0;
  if (!existed && errno != ENOENT) Fail(target, Side::kWrite);
  if (existed) {
    // Only a regular file is replaced: never a directory, a device or a pipe a link leads to.
    if (!S_ISREG(old_file.st_mode)) Fail(target, Side::kWrite, EISDIR);
    // A file we may not write stays as it is, although the directory would let us replace it.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(target, Side::kWrite);
  }

  std::string temp = directory + "/" + TempFileName(BaseNameOf(target), "XXXXXX");
  Descriptor file(mkstemps(temp.data(), static_cast<int>(kTempFileSuffix.size())));
  if (!file.valid()) {
    // A list the user may write in a folder that refuses new files: write it in place.
    if (existed && (errno == EACCES || errno == EPERM)) return WriteInPlace(target, content);
    Fail(target, Side::kWrite);
  }

  auto fail = [&](int error) {
    file.Close();
    unlink(temp.c_str());
    Fail(target, Side::kWrite, error);
  };
  // Owner first: changing it may clear mode bits, which are set after.
  if (existed && !TakeOwnerOf(file.get(), old_file)) fail(errno);
  const mode_t mode = existed ? old_file.st_mode & 07777 : 0666 & ~CurrentUmask();
  if (fchmod(file.get(), mode) != 0) fail(errno);
  if (!WriteAll(file.get(), content)) fail(errno);
  if (fsync(file.get()) != 0) fail(errno);
  if (!file.Close()) fail(errno);
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    Fail(target, Side::kWrite, error);
  }
  // Makes the rename itself durable. The new file is in place and readers see it; a failure
  // here cannot be undone or reported as "nothing changed", so it is left unreported.
  Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
}

}  // namespace swf::posix
