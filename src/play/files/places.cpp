#include "play/files/places.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/side_file_names.h"
#include "play/files/windows_names.h"
#include "play/movie/image/image_files.h"

namespace swf::play {
namespace {

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace

bool IsUnder(std::string_view path, std::string_view dir) {
  if (dir == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > dir.size() + 1 && path.substr(0, dir.size()) == dir &&
         path[dir.size()] == '/';
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::optional<std::string> RealPath(const std::string& path) {
  // An image holds no links: a name in it is its own real path.
  if (const std::optional<ImagePlace> place = InImage(path)) {
    if (!place->tree->Stat(place->inside)) return std::nullopt;
    const std::string root = path.substr(0, path.size() - place->inside.size());
    return place->inside.empty() ? path : root + place->inside;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  free(real);
  return result;
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// The part of `path` after `folder` when `path` is the folder, below it or beside it (a name that
// starts with the folder's, no further "/").
std::optional<std::string_view> RestAfter(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.substr(0, folder.size()) != folder) return std::nullopt;
  const std::string_view rest = path.substr(folder.size());
  if (rest.empty() || rest[0] == '/' || rest.find('/') == std::string_view::npos) return rest;
  return std::nullopt;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool InUsersGroups(gid_t gid) {
  if (gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == gid) return true;
  }
  return false;
}

}  // namespace

// `path` (the folder, below it or beside it) with every part after `folder`'s parent spelt as on
// disk (FindWindowsName; a last part that does not exist stays as given); `path` itself when a
// part is hidden or a folder on the way is missing.
std::string SpeltAsOnDisk(const std::string& folder, const std::string& path) {
  const std::optional<std::string_view> rest = RestAfter(path, folder);
  if (!rest || rest->empty()) return path;
  std::string base = folder;
  std::string relative(rest->substr(1));
  if ((*rest)[0] != '/') {
    base = FolderOf(folder);
    relative = std::string(BaseName(folder)) + std::string(*rest);
  }
  const std::optional<std::string> found = FindWindowsName(base, relative, LastPart::kMayBeNew);
  if (!found) return path;
  return (base == "/" ? "" : base) + "/" + *found;
}

std::string Places::MirrorFolder() const {
  if (mirror_root.empty()) return "";
  return mirror_root + "/" +
         (mirror_name.empty() ? std::string(BaseName(MovieFolder())) : mirror_name);
}

namespace {

// RestAfter, and for a file beside `folder` whose name starts with the folder's in another case
// ("QUIZCONFIG.DAT" beside "Quiz"), the rest of its name.
std::optional<std::string> RestAfterAsWindows(std::string_view path, const std::string& folder) {
  if (const std::optional<std::string_view> rest = RestAfter(path, folder)) {
    return std::string(*rest);
  }
  const std::string parent = FolderOf(folder);
  const std::string prefix = parent == "/" ? "/" : parent + "/";
  if (folder.empty() || path.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view name = path.substr(prefix.size());
  const std::string_view own = BaseName(folder);
  if (name.find('/') != std::string_view::npos || name.size() <= own.size() ||
      FoldCase(name.substr(0, own.size())) != FoldCase(own)) {
    return std::nullopt;
  }
  return std::string(name.substr(own.size()));
}

}  // namespace

std::optional<std::string> Places::OriginalOf(std::string_view path) const {
  const std::optional<std::string> rest = RestAfterAsWindows(path, MirrorFolder());
  if (!rest) return std::nullopt;
  const std::string movie_folder = MovieFolder();
  return SpeltAsOnDisk(movie_folder, movie_folder + *rest);
}

std::optional<std::string> Places::MirrorOf(std::string_view path) const {
  if (mirror_root.empty()) return std::nullopt;
  const std::optional<std::string> rest = RestAfterAsWindows(path, MovieFolder());
  if (!rest) return std::nullopt;
  return MirrorFolder() + *rest;
}

bool UserMayWrite(const std::string& path) {
  if (InImage(path)) return false;  // an image is read-only by nature
  struct stat info {};
  std::string at = path;
  if (stat(at.c_str(), &info) != 0) {
    at = FolderOf(path);
    if (stat(at.c_str(), &info) != 0) return true;
  }
  mode_t bit = S_IWOTH;
  if (info.st_uid == geteuid()) {
    bit = S_IWUSR;
  } else if (InUsersGroups(info.st_gid)) {
    bit = S_IWGRP;
  }
  return (info.st_mode & bit) != 0 && access(at.c_str(), W_OK) == 0;
}

std::string ExecTarget(const Places& places, const std::string& path) {
  if (places.mirror_root.empty()) return SpeltAsOnDisk(places.MovieFolder(), path);
  if (!places.in_place) {
    // The movie's own spelling first: the copy and the shipped file are then one file.
    std::string copy = path;
    if (const std::optional<std::string> original = places.OriginalOf(path)) {
      if (auto spelt = places.MirrorOf(SpeltAsOnDisk(places.MovieFolder(), *original))) {
        copy = std::move(*spelt);
      }
    }
    return SpeltAsOnDisk(places.MirrorFolder(), copy);
  }
  const std::string own = SpeltAsOnDisk(places.MovieFolder(), path);
  const std::optional<std::string> copy = places.MirrorOf(own);
  if (!copy) return own;
  const std::string spelt = SpeltAsOnDisk(places.MirrorFolder(), *copy);
  return Exists(spelt) || !UserMayWrite(own) ? spelt : own;
}

std::string PercentEncode(std::string_view text, std::string_view also_plain) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' ||
                       also_plain.find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string MangleFolder(std::string_view folder) {
  if (!folder.empty() && folder[0] == '/') folder.remove_prefix(1);
  // Without "~": these names are kept in the data folder, so they stay as they were first made.
  std::string out = PercentEncode(folder);
  // "." and ".." are no names for a folder of its own.
  if (out.empty() || out == "." || out == "..") out = "%2E" + out;
  return out;
}

std::optional<std::string> DataHome() {
  if (std::optional<std::string> xdg = AbsoluteEnv("XDG_DATA_HOME")) return xdg;
  std::optional<std::string> home = AbsoluteEnv("HOME");
  if (!home) {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
      return std::nullopt;
    }
    home = entry->pw_dir;
  }
  return (*home == "/" ? "" : *home) + "/.local/share";
}

bool IsUsersPrivateGroup(gid_t gid) {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr || user->pw_gid != gid) return false;
  const std::string user_name = user->pw_name;
  const group* entry = getgrgid(gid);
  return entry != nullptr && user_name == entry->gr_name &&
         (entry->gr_mem == nullptr || entry->gr_mem[0] == nullptr);
}

bool FolderWritable(const std::string& dir) {
  if (access(dir.c_str(), W_OK) != 0) return false;
  const std::string probe = dir + "/.swfhelper-play-probe-" + std::to_string(getpid());
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool WriteStaysInside(const Places& places, const std::string& path) {
  const std::optional<std::string> work = RealPath(places.WorkFolder());
  if (!work) return false;
  const std::optional<std::string> parent = RealPath(FolderOf(*work));
  if (!parent) return false;
  const bool beside = !IsUnder(path, places.WorkFolder());
  const auto inside = [&](const std::string& real) {
    return beside ? real == *parent : (real == *work || IsUnder(real, *work));
  };
  // A folder that does not exist cannot lead anywhere: the command fails on it.
  if (const std::optional<std::string> dir = RealPath(FolderOf(path)); dir && !inside(*dir)) {
    return false;
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    const std::optional<std::string> target = RealPath(path);
    if (!target || !inside(FolderOf(*target))) return false;
  }
  return true;
}

bool HoldsWritableContent(const std::string& path) {
  if (const std::optional<ImagePlace> place = InImage(path)) {
    const std::optional<Tree::Entry> entry = place->tree->Stat(place->inside);
    if (!entry) return true;  // nothing there yet
    if (entry->kind != Tree::Kind::kFile) return false;
    std::string error;
    const std::optional<std::string> first = place->tree->Read(place->inside, 0, 1, error);
    return entry->size == 0 || (first && *first == "&");
  }
  // Non-blocking, so that a pipe put in the file's place cannot hold the server.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    struct stat info {};
    return errno == ENOENT && lstat(path.c_str(), &info) != 0;  // not a link to nothing
  }
  struct stat info {};
  char first = 0;
  // The first byte decides (IsVariableText); an empty file has none.
  const bool writable =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_size == 0 || (pread(fd, &first, 1, 0) == 1 && IsVariableText({&first, 1})));
  close(fd);
  return writable;
}

ExecWrite ExecWriteFor(const Places& places, const std::string& path) {
  if (places.in_place && !places.mirror_root.empty() && RestAfter(path, places.MirrorFolder())) {
    Places copies = places;  // the copy's rules are the mirror's
    copies.in_place = false;
    return ExecWriteFor(copies, path);
  }
  const std::string work = places.WorkFolder();
  if (path.compare(0, work.size(), work) != 0 || !ListNameAllowed(path.substr(work.size())) ||
      !WriteStaysInside(places, path)) {
    return ExecWrite::kOutside;
  }
  if (!MayWrite(path, std::nullopt)) return ExecWrite::kRefused;
  // The file the helper would replace: what is at `path` (a link: its target), or in a mirror
  // not written there yet, the movie's own copy.
  struct stat info {};
  const std::optional<std::string> original = places.OriginalOf(path);
  const std::string& replaced = original && lstat(path.c_str(), &info) != 0 ? *original : path;
  if (const std::optional<std::string> real = RealPath(replaced);
      real && !MayWrite(*real, std::nullopt)) {
    return ExecWrite::kRefused;
  }
  return HoldsWritableContent(replaced) ? ExecWrite::kAllowed : ExecWrite::kRefused;
}

}  // namespace swf::play
