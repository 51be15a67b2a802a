#pragma once

#include <optional>
#include <string>

namespace swf::play {

// The file the browser is opened on instead of the signed-in address, so that the address (its
// token) appears in no program's command line: a page that leads on to `address`, readable by
// its owner alone, in a folder of the user's that a browser installed as a snap may read
// ("<home>/swfhelper-play", see docs/architecture.md). Removes the file when destroyed.
class LaunchPage {
 public:
  // Writes the page for the server on `port`; nullopt and a German `error` when it cannot.
  static std::optional<LaunchPage> Write(const std::string& address, int port, std::string& error);

  LaunchPage(LaunchPage&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  LaunchPage& operator=(LaunchPage&&) = delete;
  ~LaunchPage();

  const std::string& path() const { return path_; }

 private:
  explicit LaunchPage(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// The folder of the pages the browser is opened on, "<home>/swfhelper-play", made or found as
// this user's own that nobody else may enter or change; nullopt and a German `error` when not.
std::optional<std::string> OwnPageFolder(std::string& error);

}  // namespace swf::play
