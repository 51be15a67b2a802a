/*
 * Picks the reader for a disc image or archive by its extension and maps paths at or below an
 * attached image to a tree and a path inside it. An image is opened with OpenImage and then handed
 * to AttachImage, after which InImage finds it. The ImagePlace that InImage returns is what the
 * last three functions take. The table of attached images is shared by the whole process and
 * guarded by one mutex, which is released before a tree is asked or read.
 */
#include "play/movie/image/image_files.h"

#include <filesystem>
#include <mutex>
#include <utility>

#include "play/movie/image/archive_tree.h"
#include "play/movie/image/iso_tree.h"

namespace swf::play {
namespace {

// Changes ASCII letters only, byte by byte, so a UTF-8 "Ü" and "ü" stay different.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/cds.old/Quiz" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return Lower(path.substr(dot));
}

// Hold this for every use of Attached(), which does not lock by itself.
std::mutex attached_mutex;
std::vector<std::pair<std::string, std::shared_ptr<const Tree>>>& Attached() {
  static std::vector<std::pair<std::string, std::shared_ptr<const Tree>>> attached;
  return attached;
}

// The .cue beside the .bin at `path` whose name is the .bin's with ".cue" (any case).
std::optional<std::string> CueBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  // The 4 is the length of ".bin", which the caller has checked: "/cds/Quiz.BIN" gives "quiz". The
  // path must contain a slash.
  const std::string stem = Lower(path.substr(slash + 1, path.size() - slash - 1 - 4));
  std::optional<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    // Directory order is not fixed, so of "Quiz.cue" and "QUIZ.CUE" the first in byte order,
    // "QUIZ.CUE", is taken.
    if (Lower(name) == stem + ".cue" && (!found || name < *found)) found = std::move(name);
  }
  if (!found) return std::nullopt;
  return (folder == "/" ? "" : folder) + "/" + *found;
}

}  // namespace

bool IsImageFileName(std::string_view path) {
  const std::string extension = Extension(path);
  for (const char* known : {".iso", ".cue", ".bin", ".nrg", ".zip", ".7z"}) {
    if (extension == known) return true;
  }
  return false;
}

std::unique_ptr<Tree> OpenImage(const std::string& path, std::string& error) {
  const std::string extension = Extension(path);
  if (extension == ".zip" || extension == ".7z") return OpenArchiveTree(path, error);
  if (extension == ".bin") {
    const std::optional<std::string> cue = CueBeside(path);
    if (!cue) {
      error = "Zum Abbild " + path +
              " fehlt die .cue-Datei gleichen Namens daneben: bitte die .cue-Datei angeben.";
      return nullptr;
    }
    return OpenIsoTree(*cue, error);
  }
  return OpenIsoTree(path, error);
}

void AttachImage(const std::string& root, std::shared_ptr<const Tree> tree) {
  std::lock_guard<std::mutex> hold(attached_mutex);
  for (auto& [attached_root, attached_tree] : Attached()) {
    if (attached_root == root) {
      // An ImagePlace handed out earlier keeps the old tree alive through its shared_ptr.
      attached_tree = std::move(tree);
      return;
    }
  }
  Attached().emplace_back(root, std::move(tree));
}

std::optional<ImagePlace> InImage(std::string_view path) {
  std::lock_guard<std::mutex> hold(attached_mutex);
  for (const auto& [root, tree] : Attached()) {
    if (path.substr(0, root.size()) != root) continue;
    std::string_view rest = path.substr(root.size());
    // Without this, "/cds/Quiz.iso2" would count as lying in "/cds/Quiz.iso".
    if (!rest.empty() && rest[0] != '/') continue;
    // "." and ".." and empty parts are no names in a tree: such a path names nothing there.
    std::string inside;
    // Here rest starts with a slash in each round; one trailing slash is dropped, so "/DATEN/"
    // gives "DATEN".
    while (!rest.empty()) {
      rest.remove_prefix(1);
      const size_t end = std::min(rest.find('/'), rest.size());
      const std::string_view part = rest.substr(0, end);
      if (part.empty() && end == rest.size()) break;
      // SafeEntryName refuses control bytes, so "\x01" matches no entry, while the caller still
      // learns that the path belongs to an image.
      if (part.empty() || part == "." || part == "..") return ImagePlace{tree, "\x01", root};
      if (!inside.empty()) inside += '/';
      inside.append(part);
      rest.remove_prefix(end);
    }
    return ImagePlace{tree, inside, root};
  }
  return std::nullopt;
}

bool ImageIsFolder(const ImagePlace& place) {
  const std::optional<Tree::Entry> entry = place.tree->Stat(place.inside);
  return entry && entry->kind == Tree::Kind::kFolder;
}

bool ImageIsFile(const ImagePlace& place) {
  const std::optional<Tree::Entry> entry = place.tree->Stat(place.inside);
  return entry && entry->kind == Tree::Kind::kFile;
}

std::optional<std::string> ImageReadFile(const ImagePlace& place, std::string& error) {
  const std::optional<Tree::Entry> entry = place.tree->Stat(place.inside);
  // Read stops at its limit, so without this check a larger file could come back cut short as if
  // whole. A missing file or a folder is left to Read, which sets the error.
  if (entry && entry->kind == Tree::Kind::kFile && entry->size > kLargestImageFile) {
    error = "Die Datei " + place.inside + " ist zu groß, um sie aus dem Abbild zu spielen.";
    return std::nullopt;
  }
  return place.tree->Read(place.inside, 0, kLargestImageFile, error);
}

}  // namespace swf::play
