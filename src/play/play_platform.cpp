#include "play/play_platform.h"

#include <sys/stat.h>

#include <cerrno>

#include "bridge/code_page.h"

namespace swf::play {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the mirror's folder for `path` where the movie has that folder (and only there: a
// missing folder fails in the mirror as it would in the movie's folder).
void MakeMirrorFolder(const Places& places, const std::string& path) {
  const std::string dir = FolderOf(path);
  if (IsDirectory(dir)) return;
  const std::optional<std::string> original = places.OriginalOf(dir);
  if (!original || !IsDirectory(*original)) return;
  MakeMirrorFolder(places, dir);
  mkdir(dir.c_str(), 0777);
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

std::string PlayPlatform::NativeFileName(const std::string& name) { return WithSlashes(name); }

std::string PlayPlatform::FileText(const std::string& argument) {
  return windows_1252_ ? Utf8ToWindows1252(argument) : argument;
}

std::string PlayPlatform::FromFileText(const std::string& text) const {
  return windows_1252_ ? Windows1252ToUtf8(text) : ValidUtf8(text);
}

void PlayPlatform::ShowMessage(const std::string& title, const std::string& text) {
  std::string lines = text;
  for (char& c : lines) {
    if (c == '\r') c = '\n';
  }
  box_ = Box{"info", ValidUtf8(title), ValidUtf8(lines)};
}

void PlayPlatform::ShowError(const std::string& title, const Failure& failure) {
  const std::string subject = failure.subject_origin() == TextOrigin::kFile
                                  ? FromFileText(failure.subject())
                                  : ValidUtf8(failure.subject());
  box_ = Box{"error", ValidUtf8(title), WithFullStop(failure.before() + subject + failure.after())};
}

std::optional<std::string> PlayPlatform::ShadowedOriginal(const std::string& path) {
  const std::optional<std::string> original = places_.OriginalOf(path);
  if (!original || Exists(path)) return std::nullopt;
  return original;
}

bool PlayPlatform::FileExists(const std::string& path) {
  if (const auto original = ShadowedOriginal(path)) return system_.FileExists(*original);
  return system_.FileExists(path);
}

std::string PlayPlatform::ReadFile(const std::string& path) {
  if (const auto original = ShadowedOriginal(path)) return system_.ReadFile(*original);
  return system_.ReadFile(path);
}

void PlayPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  CheckExecWrite(places_, path);  // again under the lock: the file may have changed meanwhile
  system_.ReplaceFile(path, content);
}

std::unique_ptr<Platform::Lock> PlayPlatform::LockFile(const std::string& path) {
  // Before the lock: a refused name gets no lock file and no mirror folder either.
  CheckExecWrite(places_, path);
  if (places_.OriginalOf(path)) MakeMirrorFolder(places_, path);
  return system_.LockFile(path);
}

}  // namespace swf::play
