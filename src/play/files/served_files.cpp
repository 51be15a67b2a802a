#include "play/files/served_files.h"

#include <algorithm>
#include <vector>

#include "bridge/write_rule.h"
#include "play/movie/image/image_files.h"

namespace swf::play {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> DecodeSegment(std::string_view segment) {
  std::string out;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      out += segment[i];
      continue;
    }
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
  if (!IsRegularFile(path)) return std::nullopt;
  const std::optional<std::string> real = RealPath(path);
  if (!real) return std::nullopt;
  if (beside ? FolderOf(*real) != real_dir : !IsUnder(*real, real_dir)) return std::nullopt;
  return path;
}

}  // namespace

std::string MovieFolderUrl(const Places& places) {
  std::string url = "files/" + PercentEncode(places.folder_name, "~") + "/";
  size_t begin = 0;
  while (begin < places.movie_below.size()) {
    const size_t end = std::min(places.movie_below.find('/', begin), places.movie_below.size());
    url +=
        PercentEncode(std::string_view(places.movie_below).substr(begin, end - begin), "~") + "/";
    begin = end + 1;
  }
  return url;
}

std::optional<std::string> FileForUrl(const Places& places, std::string_view encoded) {
  // The root's own name and those of the folders down to the movie's may begin with a dot: the
  // user chose them. No other hidden file or folder (".ssh" of a movie in the home folder,
  // ".git", the helper's side files, "." and "..").
  std::vector<std::string> own_names = {places.folder_name};
  for (size_t begin = 0; begin < places.movie_below.size();) {
    const size_t end = std::min(places.movie_below.find('/', begin), places.movie_below.size());
    own_names.push_back(places.movie_below.substr(begin, end - begin));
    begin = end + 1;
  }
  std::vector<std::string> segments;
  size_t begin = 0;
  while (begin <= encoded.size()) {
    size_t end = encoded.find('/', begin);
    if (end == std::string_view::npos) end = encoded.size();
    std::optional<std::string> segment = DecodeSegment(encoded.substr(begin, end - begin));
    if (!segment || segment->empty() ||
        segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
      return std::nullopt;
    }
    const size_t at = segments.size();
    const bool own_folder = end < encoded.size() && at < own_names.size() &&
                            *segment == own_names[at] &&
                            std::equal(segments.begin(), segments.end(), own_names.begin());
    if ((*segment)[0] == '.' && !own_folder) return std::nullopt;
    segments.push_back(std::move(*segment));
    begin = end + 1;
  }
  std::string asked;
  bool beside = false;
  if (segments.size() >= 2 && segments[0] == places.folder_name) {
    asked = places.Folder();
    for (size_t i = 1; i < segments.size(); ++i) asked += "/" + segments[i];
  } else if (segments.size() == 1 && segments[0].size() > places.folder_name.size() &&
             segments[0].compare(0, places.folder_name.size(), places.folder_name) == 0) {
    asked = places.parent + "/" + segments[0];
    beside = true;
  } else {
    return std::nullopt;
  }
  const std::string original = SpeltAsOnDisk(places.Folder(), asked);

  // The mirror holds only what an exec wrote: never a copy in place of the movie or of another
  // file the helper may not replace (an older version could have made one).
  if (const std::optional<std::string> copy = places.MirrorOf(original)) {
    const std::string mirror = places.MirrorFolder();
    const std::string spelt = SpeltAsOnDisk(mirror, *copy);
    const bool copy_beside = !IsUnder(spelt, mirror);
    const std::optional<std::string> real_dir = RealPath(copy_beside ? places.mirror_root : mirror);
    if (real_dir && WritableName(BaseName(spelt)) && HoldsWritableContent(original)) {
      if (auto file = ServableFile(spelt, *real_dir, copy_beside)) return file;
    }
  }
  const std::optional<std::string> real_dir =
      RealPath(beside ? (places.parent.empty() ? "/" : places.parent) : places.Folder());
  if (!real_dir) return std::nullopt;
  return ServableFile(original, *real_dir, beside);
}

}  // namespace swf::play
