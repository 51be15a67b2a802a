#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace swf::fakes {

// An in-memory platform: files in a map, a fixed directory and date, and a record of every box
// shown. Set fail_replace_code / fail_read_code to make those operations fail with that code.
class FakePlatform : public Platform {
 public:
  std::vector<std::string> args = {"C:\\Games\\Quiz\\swfhelper.exe"};
  std::string current_directory = "C:\\Games\\Quiz";
  std::string today = "29.10.2004";
  std::map<std::string, std::string> files;
  std::vector<std::string> directories;

  // How an argument becomes file text; unchanged unless a test says otherwise.
  std::function<std::string(const std::string&)> file_text = [](const std::string& a) { return a; };

  std::optional<int> fail_replace_code;
  std::optional<int> fail_read_code;
  bool fail_lock = false;
  // Called as ReadFile begins, e.g. to throw what a failing allocation throws.
  std::function<void()> on_read;

  struct Shown {
    std::string kind;  // "message", "error" or "unknown"
    std::string title;
    std::string text;
    TextOrigin subject_origin = TextOrigin::kFile;  // of an error's quoted text
  };
  std::vector<Shown> shown;
  int replace_count = 0;

  std::vector<std::string> Arguments() override { return args; }
  std::string CurrentDirectory() override { return current_directory; }
  std::string NativeFileName(const std::string& name) override { return name; }
  std::string FileText(const std::string& argument) override { return file_text(argument); }
  std::string TodayText() override { return today; }
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const Failure& failure) override;
  void ReportUnknownCommand(const std::string& title, const std::string& word) override;
  bool FileExists(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;
  void ReplaceFile(const std::string& path, const std::string& content) override;
  std::unique_ptr<Lock> LockFile(const std::string& path) override;
};

}  // namespace swf::fakes
