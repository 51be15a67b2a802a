/*
 * Relates the movie's folder, its optional mirror and the URLs and names that reach files in them.
 * FileForUrl finds the file for a URL path, in the mirror before the movie's parent folder, while
 * OriginalOf leads from a mirror path back to the movie's. ListNameAllowed judges a name by its
 * text alone; WriteStaysInside judges a path by where its links lead. IsUnder compares text only,
 * so where links matter both paths go through RealPath first.
 */
#include "play/places.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/side_file_names.h"

namespace swf::play {
namespace {

// Strictly below: `dir` itself does not count, and the slash at the boundary keeps "/cd/film2/a"
// out of "/cd/film". `dir` must come without a trailing slash.
bool IsUnder(std::string_view path, std::string_view dir) {
  return path.size() > dir.size() + 1 && path.substr(0, dir.size()) == dir &&
         path[dir.size()] == '/';
}

std::string DirName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once, so "%2541" becomes "%41" and stays that. One malformed escape fails the whole
// segment.
std::optional<std::string> DecodeSegment(std::string_view segment) {
  std::string out;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      out += segment[i];
      continue;
    }
    // Both digits must exist: in "%4" the index i + 2 is 2, which equals the size, so it is
    // refused.
    if (i + 2 >= segment.size()) return std::nullopt;
    const int high = HexValue(segment[i + 1]);
    const int low = HexValue(segment[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// `path` when it is a regular file whose real place is below `real_dir` (for a beside-file:
// directly in it).
std::optional<std::string> ServableFile(const std::string& path, const std::string& real_dir,
                                        bool beside) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const std::optional<std::string> real = RealPath(path);
  if (!real) return std::nullopt;
  // A beside-file's real folder must equal `real_dir`, while a file of the folder may lie at any
  // depth. The stat above followed links, so this is where a link leading elsewhere is turned
  // down.
  if (beside ? DirName(*real) != real_dir : !IsUnder(*real, real_dir)) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which has to be freed here after copying.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  free(real);
  return result;
}

// Works on text, so neither file need exist. With mirror root "/m" and parent "/cd",
// "/m/film/a.txt" gives "/cd/film/a.txt"; the mirror root itself has no original.
std::optional<std::string> Places::OriginalOf(std::string_view path) const {
  if (mirror_root.empty() || !IsUnder(path, mirror_root)) return std::nullopt;
  return parent + std::string(path.substr(mirror_root.size()));
}

std::string PercentEncode(std::string_view text, std::string_view also_plain) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // A plain char may be negative, and shifting it would index before kHex. As unsigned bytes,
    // "ä" in UTF-8 becomes "%C3%A4".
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

// Makes one folder name of a whole path, as slashes are encoded too: "/media/cd" becomes
// "media%2Fcd".
std::string MangleFolder(std::string_view folder) {
  if (!folder.empty() && folder[0] == '/') folder.remove_prefix(1);
  // Without "~": these names are kept in the data folder, so they stay as they were first made.
  std::string out = PercentEncode(folder);
  // "." and ".." are no names for a folder of its own.
  if (out.empty() || out == "." || out == "..") out = "%2E" + out;
  return out;
}

// Only builds the path and creates nothing. A relative XDG_DATA_HOME is passed over as if it were
// unset, and /tmp serves when HOME gives nothing either.
std::string DefaultMirrorRoot(std::string_view folder) {
  std::string home;
  if (const char* xdg = getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    home = xdg;
  } else if (const char* user_home = getenv("HOME"); user_home != nullptr && user_home[0] != 0) {
    home = std::string(user_home) + "/.local/share";
  } else {
    home = "/tmp";
  }
  return home + "/swfhelper/" + MangleFolder(folder);
}

bool FolderWritable(const std::string& dir) {
  if (access(dir.c_str(), W_OK) != 0) return false;
  const std::string probe = dir + "/.swfhelper-play-probe-" + std::to_string(getpid());
  // access() can say yes where creating a file still fails, so one is really made. O_EXCL keeps an
  // existing file of that name untouched, and the process id keeps two running programs apart.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// Accepts a plain name without separators, or a path that starts with a slash and has no ".."
// segment. Backslashes count as slashes, so "\daten\a.txt" is judged as "/daten/a.txt".
bool ListNameAllowed(std::string_view name) {
  if (name.empty()) return false;
  std::string native(name);
  for (char& c : native) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
  }
  if (native[0] != '/') return native.find('/') == std::string::npos && !IsSideFileName(native);
  size_t begin = 1;
  std::string_view last;
  while (begin <= native.size()) {
    size_t end = native.find('/', begin);
    if (end == std::string::npos) end = native.size();
    last = std::string_view(native).substr(begin, end - begin);
    if (last == "..") return false;
    begin = end + 1;
  }
  return !IsSideFileName(last);
}

// A path below the work folder must really end up at or below it; any other must lie directly in
// that folder's real parent. If either of those cannot be resolved, the answer is no.
bool WriteStaysInside(const Places& places, const std::string& path) {
  const std::optional<std::string> work = RealPath(places.WorkFolder());
  if (!work) return false;
  const std::optional<std::string> parent = RealPath(DirName(*work));
  if (!parent) return false;
  const bool beside = !IsUnder(path, places.WorkFolder());
  const auto inside = [&](const std::string& real) {
    return beside ? real == *parent : (real == *work || IsUnder(real, *work));
  };
  // A folder that does not exist cannot lead anywhere: the command fails on it.
  if (const std::optional<std::string> dir = RealPath(DirName(path)); dir && !inside(*dir)) {
    return false;
  }
  struct stat info {};
  // lstat sees the link itself, where stat would follow it. A link whose target does not resolve
  // is refused, because writing through it could create a file elsewhere.
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    const std::optional<std::string> target = RealPath(path);
    if (!target || !inside(DirName(*target))) return false;
  }
  return true;
}

std::optional<std::string> FileForUrl(const Places& places, std::string_view encoded) {
  std::vector<std::string> segments;
  size_t begin = 0;
  // Runs once more at the very end, so an empty path or a trailing slash yields an empty segment
  // and is refused.
  while (begin <= encoded.size()) {
    size_t end = encoded.find('/', begin);
    if (end == std::string_view::npos) end = encoded.size();
    std::optional<std::string> segment = DecodeSegment(encoded.substr(begin, end - begin));
    // Splitting comes before decoding and these tests after it, so "%2E%2E" is caught as ".." and
    // "%2F" as a slash inside a name. The explicit length 3 keeps the null byte in the set.
    if (!segment || segment->empty() || *segment == "." || *segment == ".." ||
        segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
        IsSideFileName(*segment)) {
      return std::nullopt;
    }
    segments.push_back(std::move(*segment));
    begin = end + 1;
  }
  std::string relative;
  bool beside = false;
  // With folder name "film", "film/a.txt" lies in the folder and "film.ini" beside it; "film"
  // alone or "other.txt" matches neither.
  if (segments.size() >= 2 && segments[0] == places.folder_name) {
    for (const std::string& segment : segments) relative += "/" + segment;
  } else if (segments.size() == 1 && segments[0].size() > places.folder_name.size() &&
             segments[0].compare(0, places.folder_name.size(), places.folder_name) == 0) {
    relative = "/" + segments[0];
    beside = true;
  } else {
    return std::nullopt;
  }
  std::vector<std::string> roots;
  // The mirror comes first, so a file written there hides the movie's own of the same name. A root
  // that does not resolve is skipped.
  if (!places.mirror_root.empty()) roots.push_back(places.mirror_root);
  roots.push_back(places.parent);
  for (const std::string& root : roots) {
    const std::optional<std::string> real_root = RealPath(root.empty() ? "/" : root);
    if (!real_root) continue;
    const std::string real_dir =
        beside ? *real_root : (*real_root == "/" ? "" : *real_root) + "/" + places.folder_name;
    const std::optional<std::string> real_folder = RealPath(real_dir);
    if (!real_folder) continue;
    if (auto file = ServableFile(root + relative, *real_folder, beside)) return file;
  }
  return std::nullopt;
}

}  // namespace swf::play
