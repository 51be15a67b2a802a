#include "play/files/write_policy.h"

#include "bridge/list_name.h"
#include "bridge/write_rule.h"

namespace swf::play {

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
  if (const std::optional<FileFacts> at = FactsOf(path, Links::kNoFollow);
      at && at->kind == FileKind::kLink) {
    const std::optional<std::string> target = RealPath(path);
    if (!target || !inside(FolderOf(*target))) return false;
  }
  return true;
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
  const std::optional<std::string> original = places.OriginalOf(path);
  const std::string& replaced = original && !FactsOf(path, Links::kNoFollow) ? *original : path;
  if (const std::optional<std::string> real = RealPath(replaced);
      real && !MayWrite(*real, std::nullopt)) {
    return ExecWrite::kRefused;
  }
  return HoldsWritableContent(replaced) ? ExecWrite::kAllowed : ExecWrite::kRefused;
}

}  // namespace swf::play
