#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/box.h"
#include "platform/platform.h"

namespace swf {

// What the platform of one exec for a movie is in both browser bridges: the exec line's
// arguments, file names as the helper reads them on Windows (a backslash is a separator), text
// arguments in the bytes the movie reads back (Windows-1252 for `windows_1252` movies), and the
// helper's box kept for the page instead of shown. The file calls and the current directory are
// each bridge's own.
class MoviePlatform : public Platform {
 public:
  MoviePlatform(std::vector<std::string> args, bool windows_1252)
      : args_(std::move(args)), windows_1252_(windows_1252) {}

  const std::optional<Box>& box() const { return box_; }

  std::vector<std::string> Arguments() override { return args_; }
  std::string NativeFileName(const std::string& name) override;
  std::string FileText(const std::string& argument) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const Failure& failure) override;
  // The helper on Windows shows no box for a word that is no command.
  void ReportUnknownCommand(const std::string&, const std::string&) override {}

 private:
  std::vector<std::string> args_;
  bool windows_1252_;
  std::optional<Box> box_;
};

}  // namespace swf
