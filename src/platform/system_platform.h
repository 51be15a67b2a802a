#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_primitives.h"

namespace swf {

// The platform of the system the program is built for. One declaration: the file calls are the
// protocol over SystemPrimitives (system_platform.cpp, portable); the rest is defined in posix/
// or win32/, by concern: platform_<system>.cpp (arguments, directory, text), date_<system>.cpp,
// messages_<system>.cpp.
class SystemPlatform : public Platform {
 public:
  SystemPlatform(int argc, char** argv);

  std::vector<std::string> Arguments() override { return args_; }
  std::string CurrentDirectory() override;
  std::string NativeFileName(const std::string& name) override;
  std::string FileText(const std::string& argument) override;
  std::string TodayText() override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const Failure& failure) override;
  void ReportUnknownCommand(const std::string& title, const std::string& word) override;
  bool FileExists(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;
  void ReplaceFile(const std::string& path, const std::string& content) override;
  std::unique_ptr<Lock> LockFile(const std::string& path) override;

 private:
  std::vector<std::string> args_;
  SystemPrimitives system_;
};

}  // namespace swf
