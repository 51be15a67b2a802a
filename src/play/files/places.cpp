/*
 * Translates paths between the movie's folder and its mirror. Both directions take the rest of the
 * path after one folder and append it to the other; that rest keeps its leading "/" for files
 * below and has none for files beside, so plain joining fits both. On the way back to the
 * original, SpeltAsOnDisk then looks up the real spelling.
 */
#include "play/files/places.h"

#include "bridge/code_page.h"
#include "play/files/windows_names.h"

namespace swf::play {
namespace {

// RestAfter, and for a file beside `folder` whose name starts with the folder's in another case
// ("QUIZCONFIG.DAT" beside "Quiz"), the rest of its name.
std::optional<std::string> RestAfterAsWindows(std::string_view path, const std::string& folder) {
  if (const std::optional<std::string_view> rest = RestAfter(path, folder)) {
    return std::string(*rest);
  }
  const std::string parent = FolderOf(folder);
  const std::string prefix = parent == "/" ? "/" : parent + "/";
  // An empty folder must be refused here: its parent comes out as "/" and its name as empty, so
  // every name in the root would match.
  if (folder.empty() || path.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view name = path.substr(prefix.size());
  const std::string_view own = BaseName(folder);
  // Only names directly in the parent and longer than the folder's own get the case-blind match; a
  // path below a folder spelt in another case does not.
  if (name.find('/') != std::string_view::npos || name.size() <= own.size() ||
      FoldCase(name.substr(0, own.size())) != FoldCase(own)) {
    return std::nullopt;
  }
  return std::string(name.substr(own.size()));
}

}  // namespace

std::string SpeltAsOnDisk(const std::string& folder, const std::string& path) {
  const std::optional<std::string_view> rest = RestAfter(path, folder);
  if (!rest || rest->empty()) return path;
  std::string base = folder;
  std::string relative(rest->substr(1));
  // A beside-file is looked up from the parent: "/cd/Quiz" and "/cd/Quizconfig.dat" give base
  // "/cd" and relative "Quizconfig.dat".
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

std::optional<std::string> Places::OriginalOf(std::string_view path) const {
  // Without a mirror MirrorFolder is empty, which matches no path, so the result is nullopt.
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

}  // namespace swf::play
