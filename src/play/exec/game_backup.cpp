/*
 * Gathers a game's settings and score lists into a backup, and writes such a backup back.
 * Collecting walks the folders only for names; the contents are then read through a PlayPlatform,
 * which decides between the mirror's copy and the movie's own. Loading handles each file by itself
 * under its lock: read, merge, then replace. A file that fails is left out or listed as refused,
 * and the others still go on.
 */
#include "play/exec/game_backup.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "bridge/write_rule.h"
#include "play/exec/play_platform.h"
#include "vartext/var_line.h"

namespace swf::play {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxDepth = 4;
constexpr size_t kMaxVisited = 4096;

// The names ("/liste.txt", "/daten/liste.txt") of the regular files below `folder` that may hold
// a score list, bounded in depth and in entries looked at.
void FindCandidates(const fs::path& folder, const std::string& below, int depth, size_t& visited,
                    std::set<std::string>& names) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    // The counter is shared by all levels of the recursion and by both walks of CollectGameBackup,
    // so the bound holds for the whole search.
    if (++visited > kMaxVisited) return;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // symlink_status describes a link itself, so a linked folder is not entered and links cannot
    // lead the walk in circles.
    const fs::file_status status = entry.symlink_status(error);
    if (error) continue;
    const std::string path = below + "/" + name;
    if (fs::is_directory(status)) {
      // The walk starts at depth 1, so "/a/b/c/x.txt" is still found, while a folder "/a/b/c/d" is
      // not entered.
      if (depth < kMaxDepth) FindCandidates(entry.path(), path, depth + 1, visited, names);
    } else if (fs::is_regular_file(status) && entry.file_size(error) <= kMaxBackupFileSize &&
               !error && BackupNameAllowed(path) && WritableName(path)) {
      names.insert(path);
    }
  }
}

}  // namespace

Backup CollectGameBackup(Platform& system, const Places& places) {
  Backup backup{"swfhelper-play", places.MovieFolder(), {}};
  // A set, so a name found in both the work folder and the mirror is read and stored once.
  std::set<std::string> names;
  size_t visited = 0;
  FindCandidates(places.WorkFolder(), "", 1, visited, names);
  if (places.in_place && !places.mirror_root.empty()) {
    FindCandidates(places.MirrorFolder(), "", 1, visited, names);
  }
  PlayPlatform platform(system, places, {}, false);
  const auto read = [&](const std::string& name) -> std::optional<std::string> {
    const std::string path = BuildListPath(places.WorkFolder(), name);
    try {
      if (!platform.FileExists(path)) return std::nullopt;
      std::string content = platform.ReadFile(path);
      // The size is checked again here: config.dat did not pass FindCandidates, and the copy read
      // may be another one than the walk measured.
      if (content.size() > kMaxBackupFileSize) return std::nullopt;
      return content;
    } catch (const Failure&) {
      return std::nullopt;
    }
  };
  // Taken first, so that a large number of lists cannot use up its place; it counts towards
  // kMaxBackupFiles.
  if (std::optional<std::string> settings = read("config.dat")) {
    backup.files.push_back({"config.dat", std::move(*settings)});
  }
  for (const std::string& name : names) {
    if (backup.files.size() >= kMaxBackupFiles) break;
    std::optional<std::string> content = read(name);
    if (content && IsScoreList(*content)) backup.files.push_back({name, std::move(*content)});
  }
  return backup;
}

LoadedBackup LoadGameBackup(Platform& system, const Places& places, const Backup& backup,
                            bool replace) {
  LoadedBackup loaded;
  PlayPlatform platform(system, places, {}, false);
  for (const BackupFile& file : backup.files) {
    const std::string path = BuildListPath(places.WorkFolder(), file.name);
    try {
      // Held until this turn of the loop ends, so the content merged is still the content
      // replaced. LockFile also applies the write rule, so a refused name throws before anything
      // is read.
      const std::unique_ptr<Platform::Lock> lock = platform.LockFile(path);
      std::optional<std::string> current;
      if (platform.FileExists(path)) current = platform.ReadFile(path);
      // A missing file is passed as nullopt, which keeps it distinct from an empty one.
      Merge merge = MergeBackupFile(
          file.name, current ? std::optional<std::string_view>(*current) : std::nullopt,
          file.content);
      if (merge.kind == MergeKind::kConflict && !replace) {
        loaded.kept.push_back(file.name);
        continue;
      }
      // An unchanged file is not written and appears in none of the result's lists.
      if (merge.kind == MergeKind::kSame) continue;
      platform.ReplaceFile(path, merge.content);
      loaded.written.push_back(file.name);
      if (merge.kind == MergeKind::kMerged) loaded.merged.push_back(file.name);
    } catch (const Failure& failure) {
      // Files written before this one stay written; there is no rollback.
      loaded.refused.push_back({file.name, WithFullStop(failure.Message())});
    }
  }
  return loaded;
}

}  // namespace swf::play
