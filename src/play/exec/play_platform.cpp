#include "play/exec/play_platform.h"

#include "bridge/list_name.h"
#include "play/movie/image/image_files.h"
#include "play/start/setup.h"

namespace swf::play {
namespace {

bool IsDirectory(const std::string& path) { return IsFolder(path); }

// Makes the mirror's folder for `path` where the movie has that folder (and only there: a
// missing folder fails in the mirror as it would in the movie's folder).
void MakeMirrorFolder(const Places& places, const std::string& path) {
  const std::string dir = FolderOf(path);
  if (IsDirectory(dir)) return;
  const std::optional<std::string> original = places.OriginalOf(dir);
  if (!original || !IsDirectory(*original)) return;
  MakeMirrorFolder(places, dir);
  MakeFolder(dir, 0777);
}

// Makes the data folder of a mirror at its first write (in place: its first copy), with the data
// home's owner rules; the helper's failure when it cannot be had.
void MakeLazyMirror(const Places& places, const std::string& path) {
  const std::string mirror = places.MirrorFolder();
  if (places.data_home.empty() || path.compare(0, mirror.size(), mirror) != 0 ||
      IsDirectory(mirror) ||
      mirror.compare(0, places.data_home.size() + 1, places.data_home + "/") != 0) {
    return;
  }
  // A name no exec may write makes no folder: it is refused (CheckWrite) without one.
  if (!ListNameAllowed(std::string_view(path).substr(mirror.size()))) return;
  std::string error;
  if (!MakeOwnFolders(places.data_home, mirror.substr(places.data_home.size() + 1), error) ||
      (!places.movie_sha256.empty() && !ClaimGameFolder(places.mirror_root, places.movie_sha256))) {
    throw Failure::AccessDenied();  // the data folder cannot be made as it must be
  }
}

}  // namespace

std::string ReadFileOrImage(Platform& system, const std::string& path) {
  const std::optional<ImagePlace> place = InImage(path);
  if (!place) return system.ReadFile(path);
  if (!ImageIsFile(*place)) throw Failure::NotFound();
  std::string error;
  std::optional<std::string> bytes = ImageReadFile(*place, error);
  if (!bytes) throw Failure::File(1117);  // ERROR_IO_DEVICE: the image is damaged there
  return std::move(*bytes);
}

PlayPlatform::Target& PlayPlatform::TargetOf(const std::string& path) {
  if (!target_ || target_->asked != path) {
    target_ = Target{path, ExecTarget(places_, path), false, std::nullopt, false};
    const std::optional<std::string> original = places_.OriginalOf(target_->file);
    target_->in_mirror = original.has_value();
    if (original && !Exists(target_->file)) target_->shadowed = original;
  }
  return *target_;
}

// Asked once, before the lock: a refused name gets no lock file and no mirror folder. Only the
// helper's own runs keep to the lock, and they write nothing the rule refuses, so asking again
// under it would find nothing new.
void PlayPlatform::CheckWrite(Target& target) {
  if (target.write_checked) return;
  switch (ExecWriteFor(places_, target.file)) {
    case ExecWrite::kAllowed:
      break;
    case ExecWrite::kOutside:
      throw Failure::Refused(Failure::Refusal::kBadName);
    case ExecWrite::kRefused:
      throw Failure::Refused(Failure::Refusal::kAccessDenied);
  }
  target.write_checked = true;
}

bool PlayPlatform::FileExists(const std::string& path) {
  const Target& target = TargetOf(path);
  if (target.shadowed) {
    if (const std::optional<ImagePlace> place = InImage(*target.shadowed)) {
      return ImageIsFile(*place);
    }
    return system_.FileExists(*target.shadowed);
  }
  return system_.FileExists(target.file);
}

std::string PlayPlatform::ReadFile(const std::string& path) {
  const Target& target = TargetOf(path);
  if (target.shadowed) return ReadFileOrImage(system_, *target.shadowed);
  return system_.ReadFile(target.file);
}

void PlayPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  Target& target = TargetOf(path);
  CheckWrite(target);  // done at the lock already
  system_.ReplaceFile(target.file, content);
  target.shadowed.reset();  // the mirror's copy is written now
}

std::unique_ptr<Platform::Lock> PlayPlatform::LockFile(const std::string& path) {
  Target& target = TargetOf(path);
  MakeLazyMirror(places_, target.file);
  CheckWrite(target);
  if (target.in_mirror) MakeMirrorFolder(places_, target.file);
  return system_.LockFile(target.file);
}

}  // namespace swf::play
