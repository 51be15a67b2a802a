#include "platform/posix/paths_posix.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/errors_posix.h"
#include "platform/system_primitives.h"

namespace swf::posix {
namespace {

constexpr int kMaxHops = 40;  // as many as the kernel follows

// Adds the parts of `path` to the parts still to walk, `rest`, whose next part is its last.
void PushParts(const std::string& path, std::vector<std::string>& rest) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) rest.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

std::string ReadLink(const std::string& link, const struct stat& st) {
  for (;;) {
    std::string target(std::max<size_t>(static_cast<size_t>(st.st_size), PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0) Fail(link, Side::kRead);
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
  }
}

}  // namespace

bool TrustedIn(const std::string& folder, uid_t owner) {
  struct stat dir;
  if (stat(folder.c_str(), &dir) != 0) Fail(folder, Side::kRead);
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || owner == geteuid() || owner == dir.st_uid;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathIn(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

std::string WriteTarget(const std::string& path) {
  std::vector<std::string> rest;
  PushParts(path, rest);
  // The part walked so far, free of links ("" is the root).
  std::string done = path.starts_with('/') ? "" : ".";
  int hops = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    if (part == ".") continue;
    std::string next = done + "/" + part;
    if (part == "..") {  // `done` holds no link, so its ".." is its real parent
      done = std::move(next);
      continue;
    }
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) Fail(next, Side::kRead);
      // Nothing more to follow: the file is made here, or the operation on it says what is wrong.
      while (!rest.empty()) {
        next += "/" + rest.back();
        rest.pop_back();
      }
      return next;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = std::move(next);
      continue;
    }
    if (++hops > kMaxHops) Fail(path, Side::kWrite, ELOOP);
    if (!TrustedIn(done.empty() ? "/" : done, st.st_uid)) throw Failure::AccessDenied();
    const std::string link = ReadLink(next, st);
    PushParts(link, rest);
    if (link.starts_with('/')) done.clear();
  }
  return done.empty() ? "/" : done;
}

}  // namespace swf::posix

namespace swf {

using namespace posix;

Primitives::Place SystemPrimitives::PlaceOf(const std::string& path) {
  Place place;
  place.path = WriteTarget(path);
  place.folder = DirectoryOf(place.path);
  place.name = BaseNameOf(place.path);
  return place;
}

std::string SystemPrimitives::PathBeside(const Place& place, std::string_view name) {
  return PathIn(place.folder, std::string(name));
}

}  // namespace swf
