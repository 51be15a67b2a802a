#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/box.h"
#include "platform/platform.h"
#include "play/files/write_policy.h"

namespace swf::play {

// The platform one exec runs on: the arguments of the exec line, the movie's folder (or its
// mirror) as current directory, text arguments in the bytes the movie reads, and the box
// captured instead of shown. Files go through the system's platform; in a mirror, a file not yet
// written there is read from the movie's own copy, so the first write starts from it. A lock or
// write of a file no exec may write (ExecWriteFor) throws the helper's Failure instead.
// The file at `path` read through `system`, or from the attached image it lies in (image_files.h);
// the helper's failure when it is missing or cannot be read.
std::string ReadFileOrImage(Platform& system, const std::string& path);

class PlayPlatform : public Platform {
 public:
  PlayPlatform(Platform& system, const Places& places, std::vector<std::string> args,
               bool windows_1252)
      : system_(system), places_(places), args_(std::move(args)), windows_1252_(windows_1252) {}

  const std::optional<Box>& box() const { return box_; }

  std::vector<std::string> Arguments() override { return args_; }
  std::string CurrentDirectory() override { return places_.WorkFolder(); }
  std::string NativeFileName(const std::string& name) override;
  std::string FileText(const std::string& argument) override;
  std::string TodayText() override { return system_.TodayText(); }
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const Failure& failure) override;
  // The helper on Windows shows no box for a word that is no command.
  void ReportUnknownCommand(const std::string&, const std::string&) override {}
  bool FileExists(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;
  void ReplaceFile(const std::string& path, const std::string& content) override;
  std::unique_ptr<Lock> LockFile(const std::string& path) override;

 private:
  // The movie's own copy of `path` when `path` is in the mirror and not written there yet.
  std::optional<std::string> ShadowedOriginal(const std::string& path);

  Platform& system_;
  const Places& places_;
  std::vector<std::string> args_;
  bool windows_1252_;
  std::optional<Box> box_;
};

}  // namespace swf::play
