#include "play/start/where_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "play/files/disk.h"
#include "play/files/windows_names.h"
#include "play/files/write_policy.h"

namespace swf::play {
namespace {

namespace fs = std::filesystem;

// A folder a movie writes in is small; a whole CD copied to disk is looked at this far, no more.
constexpr size_t kMostLookedAt = 20000;
// The files the lines name one by one (those the data folder holds already first); the rest are
// counted.
constexpr size_t kMostNamed = 10;

bool Hidden(const fs::path& path) { return path.filename().string().starts_with('.'); }

// The files below `dir` (no hidden ones, no links followed), added to `files`.
void FilesBelow(const std::string& dir, std::vector<std::string>& files) {
  std::error_code error;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
  for (size_t looked = 0;
       !error && it != fs::recursive_directory_iterator() && looked < kMostLookedAt;
       it.increment(error), ++looked) {
    if (Hidden(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path().string());
  }
}

// The files beside `folder`: in its parent, their names starting with the folder's without
// regard to case ("Quizconfig.dat" beside "Quiz"), added to `files`.
void FilesBeside(const std::string& folder, std::vector<std::string>& files) {
  const std::string own = FoldCase(BaseName(folder));
  std::error_code error;
  fs::directory_iterator it(FolderOf(folder), error);
  for (size_t looked = 0; !error && it != fs::directory_iterator() && looked < kMostLookedAt;
       it.increment(error), ++looked) {
    const std::string name = it->path().filename().string();
    if (Hidden(it->path()) || name.size() <= own.size() || !it->is_regular_file(error) ||
        it->is_symlink(error) || FoldCase(std::string_view(name).substr(0, own.size())) != own) {
      continue;
    }
    files.push_back(it->path().string());
  }
}

// A file of the movie's folder (or beside it) that is written in the data folder instead.
struct Elsewhere {
  std::string copy;  // where it is read and written
  bool kept;         // the data folder holds it already; else the user may not write it here
};

// Every file of an in-place movie that ExecTarget sends to the data folder, by its path in the
// movie's folder (or beside it), as the movie names it when it writes.
std::map<std::string, Elsewhere> WrittenElsewhere(const Places& places) {
  std::vector<std::string> originals;
  FilesBelow(places.MovieFolder(), originals);
  FilesBeside(places.MovieFolder(), originals);
  // Of the movie's own files only those the user may not write can go elsewhere (the others only
  // when the data folder holds them, found below); and only what an exec could write matters.
  // Sorted out first: a CD copied to disk may hold thousands of pictures, all read-only.
  std::erase_if(originals, [](const std::string& original) {
    return UserMayWrite(original) || !HoldsWritableContent(original);
  });
  std::vector<std::string> copies;
  FilesBelow(places.MirrorFolder(), copies);
  FilesBeside(places.MirrorFolder(), copies);
  for (const std::string& copy : copies) {
    // A copy without its original here is still what the movie gets under that name.
    if (const std::optional<std::string> original = places.OriginalOf(copy)) {
      originals.push_back(*original);
    }
  }
  // What an exec may write at all, read-only bits aside: the rules of the movie's own folder.
  Places own_folder = places;
  own_folder.mirror_root.clear();
  own_folder.in_place = false;
  std::map<std::string, Elsewhere> elsewhere;
  for (const std::string& original : originals) {
    const std::string target = ExecTarget(places, original);
    if (target == original || elsewhere.count(original) != 0) continue;
    const bool kept = Exists(target);
    const bool writable = kept ? ExecWriteFor(places, target) == ExecWrite::kAllowed
                               : ExecWriteFor(own_folder, original) == ExecWrite::kAllowed;
    if (writable) elsewhere.emplace(original, Elsewhere{target, kept});
  }
  return elsewhere;
}

std::string InPlaceText(const Places& places) {
  const std::string movie_folder = places.MovieFolder();
  std::string text = "Spielstände und Einstellungen schreibt der Film in seinen Ordner " +
                     movie_folder + "/ (Einstellungen neben ihn, als " + movie_folder +
                     "config.dat)";
  if (places.mirror_root.empty()) return text + ".\n";
  const std::map<std::string, Elsewhere> elsewhere = WrittenElsewhere(places);
  if (!elsewhere.empty()) {
    text += ", bis auf diese, die im Datenordner des Spiels " + places.mirror_root + "/ liegen:\n";
    std::vector<std::pair<std::string, Elsewhere>> in_order(elsewhere.begin(), elsewhere.end());
    std::stable_partition(in_order.begin(), in_order.end(),
                          [](const auto& entry) { return entry.second.kept; });
    size_t named = 0;
    for (const auto& [original, where] : in_order) {
      if (named++ == kMostNamed) break;
      text += "  statt " + original + ": " + where.copy +
              (where.kept ? " (liegt dort schon, etwa vom Spielen der CD)\n"
                          : " (hier schreibgeschützt, daher als Kopie)\n");
    }
    if (elsewhere.size() > kMostNamed) {
      text += "  und " + std::to_string(elsewhere.size() - kMostNamed) + " weitere dort.\n";
    }
  } else {
    text += ".\n";
  }
  const std::string mirror_folder = places.MirrorFolder();
  text +=
      "Dateien, die in seinem Ordner schreibgeschützt sind (etwa von einer CD kopiert), "
      "schreibt er als Kopie in " +
      mirror_folder + "/ (Einstellungen als " + mirror_folder + "config.dat).\n";
  if (!elsewhere.empty()) {
    text += "Zum Sichern auch den Ordner " + places.mirror_root + "/ kopieren.\n";
  }
  return text;
}

}  // namespace

std::string WhereFilesText(const Places& places) {
  std::string text = places.notes;
  if (!places.movie_below.empty()) {
    text += "Der Film darf alle Dateien unter " + places.Folder() + "/ laden.\n";
  }
  if (places.mirror_root.empty() || places.in_place) {
    text += InPlaceText(places);
  } else {
    const std::string mirror_folder = places.MirrorFolder();
    text += "Spielstände und Einstellungen dieses Spiels liegen in " + places.mirror_root +
            "/ (Spielstände in " + mirror_folder + "/, Einstellungen als " + mirror_folder +
            "config.dat; der Ordner des Films bleibt, wie er ist). Zum Sichern diesen Ordner "
            "kopieren.\n";
  }
  text += "Das Programm endet, wenn die Seite des Films geschlossen wird.\n";
  return text;
}

std::string ScoresFolder(const Places& places) {
  if (places.mirror_root.empty()) return places.MovieFolder() + "/";
  if (!places.in_place) return places.mirror_root + "/";
  if (WrittenElsewhere(places).empty()) return places.MovieFolder() + "/";
  return places.MovieFolder() + "/ und " + places.mirror_root + "/";
}

}  // namespace swf::play
