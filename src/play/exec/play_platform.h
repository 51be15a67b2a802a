#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/movie_platform.h"
#include "platform/platform.h"
#include "play/files/write_policy.h"

namespace swf::play {

// The file at `path` read through `system`, or from the attached image it lies in (image_files.h);
// the helper's failure when it is missing or cannot be read.
std::string ReadFileOrImage(Platform& system, const std::string& path);

// The platform one exec runs on: the movie's folder (or its mirror) as current directory, and
// files through the system's platform. The file a command names is resolved once (ExecTarget) and
// that one resolution is carried from its lock to its reads and its replace; in a mirror, a file
// not yet written there is read from the movie's own copy, so the first write starts from it.
// A lock or write of a file no exec may write (ExecWriteFor, asked once per command) is refused
// with the helper's Failure instead.
class PlayPlatform : public MoviePlatform {
 public:
  PlayPlatform(Platform& system, const Places& places, std::vector<std::string> args,
               bool windows_1252)
      : MoviePlatform(std::move(args), windows_1252), system_(system), places_(places) {}

  std::string CurrentDirectory() override { return places_.WorkFolder(); }
  std::string TodayText() override { return system_.TodayText(); }
  bool FileExists(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;
  void ReplaceFile(const std::string& path, const std::string& content) override;
  std::unique_ptr<Lock> LockFile(const std::string& path) override;

 private:
  // The file the command means by the helper's `path`.
  struct Target {
    std::string asked;  // the helper's path
    std::string file;   // ExecTarget
    bool in_mirror;     // `file` is a mirror's copy of a file of the movie's places
    // The movie's own copy, while `file` is in the mirror and not written there yet.
    std::optional<std::string> shadowed;
    bool write_checked = false;
  };
  Target& TargetOf(const std::string& path);
  void CheckWrite(Target& target);

  Platform& system_;
  const Places& places_;
  std::optional<Target> target_;
};

}  // namespace swf::play
