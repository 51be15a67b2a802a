#include "play/exec/play_platform.h"

#include "bridge/code_page.h"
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
  // A name no exec may write makes no folder: it is refused (CheckExecWrite) without one.
  if (!ListNameAllowed(std::string_view(path).substr(mirror.size()))) return;
  std::string error;
  if (!MakeOwnFolders(places.data_home, mirror.substr(places.data_home.size() + 1), error) ||
      (!places.movie_sha256.empty() && !ClaimGameFolder(places.mirror_root, places.movie_sha256))) {
    throw Failure::File(5);
  }
}

// Throws the helper's failure for a file no exec may write: nothing is written then.
void CheckExecWrite(const Places& places, const std::string& path) {
  switch (ExecWriteFor(places, path)) {
    case ExecWrite::kAllowed:
      return;
    case ExecWrite::kOutside:
      throw Failure::File(3);
    case ExecWrite::kRefused:
      throw Failure::File(5);
  }
}

}  // namespace

std::string ReadFileOrImage(Platform& system, const std::string& path) {
  const std::optional<ImagePlace> place = InImage(path);
  if (!place) return system.ReadFile(path);
  if (!ImageIsFile(*place)) throw Failure::File(2);
  std::string error;
  std::optional<std::string> bytes = ImageReadFile(*place, error);
  if (!bytes) throw Failure::File(1117);  // ERROR_IO_DEVICE: the image is damaged there
  return std::move(*bytes);
}

std::string PlayPlatform::NativeFileName(const std::string& name) { return WithSlashes(name); }

std::string PlayPlatform::FileText(const std::string& argument) {
  return ToMovieFileText(argument, windows_1252_);
}

void PlayPlatform::ShowMessage(const std::string& title, const std::string& text) {
  box_ = InfoBox(title, text);
}

void PlayPlatform::ShowError(const std::string& title, const Failure& failure) {
  box_ = ErrorBox(title, failure, windows_1252_);
}

std::optional<std::string> PlayPlatform::ShadowedOriginal(const std::string& path) {
  const std::optional<std::string> original = places_.OriginalOf(path);
  if (!original || Exists(path)) return std::nullopt;
  return original;
}

bool PlayPlatform::FileExists(const std::string& path) {
  const std::string target = ExecTarget(places_, path);
  if (const auto original = ShadowedOriginal(target)) {
    if (const std::optional<ImagePlace> place = InImage(*original)) return ImageIsFile(*place);
    return system_.FileExists(*original);
  }
  return system_.FileExists(target);
}

std::string PlayPlatform::ReadFile(const std::string& path) {
  const std::string target = ExecTarget(places_, path);
  if (const auto original = ShadowedOriginal(target)) return ReadFileOrImage(system_, *original);
  return system_.ReadFile(target);
}

void PlayPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  const std::string target = ExecTarget(places_, path);
  CheckExecWrite(places_, target);  // again under the lock: the file may have changed meanwhile
  system_.ReplaceFile(target, content);
}

std::unique_ptr<Platform::Lock> PlayPlatform::LockFile(const std::string& path) {
  const std::string target = ExecTarget(places_, path);
  MakeLazyMirror(places_, target);
  // Before the lock: a refused name gets no lock file and no mirror folder either.
  CheckExecWrite(places_, target);
  if (places_.OriginalOf(target)) MakeMirrorFolder(places_, target);
  return system_.LockFile(target);
}

}  // namespace swf::play
