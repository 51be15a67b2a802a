#include "platform/posix/links_posix.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/posix/errors_posix.h"

namespace swf::posix {
namespace {

constexpr int kMaxHops = 40;  // as many as the kernel follows

// Whether the link `link` (its lstat in `st`) may be followed by this run.
bool MayFollow(const std::string& link, const struct stat& st) {
  const std::string directory = DirectoryOf(link);
  struct stat dir;
  if (stat(directory.c_str(), &dir) != 0) Fail(directory, Side::kRead);
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || st.st_uid == geteuid() || st.st_uid == dir.st_uid;
}

}  // namespace

std::string WriteTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < kMaxHops; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;  // the file is made there
      Fail(current, Side::kRead);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    if (!MayFollow(current, st)) throw Failure::File(5);
    std::string link(std::max<size_t>(static_cast<size_t>(st.st_size), PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0) Fail(current, Side::kRead);
    if (static_cast<size_t>(length) >= link.size()) continue;  // changed meanwhile: look again
    link.resize(static_cast<size_t>(length));
    if (link.starts_with('/')) {
      current = link;
    } else {
      const std::string directory = DirectoryOf(current);
      current = (directory == "/" ? "" : directory) + "/" + link;
    }
  }
  Fail(path, Side::kWrite, ELOOP);
}

}  // namespace swf::posix
