// The platform on Windows. Argument text (arguments, the current directory, paths) is UTF-8, made
// from the system's UTF-16 names and so never changed on the way; file text is in the ANSI code
// page, as the movies read it. The program's own wording is UTF-8 and is converted for the boxes.
// Files are read and written by the lock-and-replace protocol (platform/protocol.h) over this
// system's primitives (platform/system_primitives.h); each other concern has its own file:
// messages (boxes), date, text conversion.
#include <string>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/protocol.h"
#include "platform/system_primitives.h"
#include "platform/win32/date_win32.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/messages_win32.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf {
namespace {

std::wstring ModuleFileName() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

class Win32Platform : public Platform {
 public:
  // The line is split as the system holds it, before any conversion: a character that a code
  // page would turn into a quote or a blank stays an ordinary character.
  Win32Platform() {
    args_.push_back(win32::ToUtf8(ModuleFileName()));
    for (const std::wstring& argument : SplitCommandLine(GetCommandLineW())) {
      args_.push_back(win32::ToUtf8(argument));
    }
  }

  std::vector<std::string> Arguments() override { return args_; }

  // As long as the system allows: the size is asked first, and asked again should the directory
  // change in between.
  std::string CurrentDirectory() override {
    std::wstring buffer;
    for (;;) {
      const DWORD size = GetCurrentDirectoryW(0, nullptr);
      if (size == 0) win32::Fail();
      buffer.resize(size);
      const DWORD length = GetCurrentDirectoryW(size, buffer.data());
      if (length == 0) win32::Fail();
      if (length < size) {
        buffer.resize(length);
        return win32::ToUtf8(buffer);
      }
    }
  }

  std::string NativeFileName(const std::string& name) override { return name; }

  std::string FileText(const std::string& argument) override {
    return win32::ToAnsi(win32::Widen(argument, CP_UTF8));
  }

  std::string TodayText() override { return win32::TodayText(); }

  void ShowMessage(const std::string& title, const std::string& text) override {
    win32::ShowMessageBox(title, text);
  }

  void ShowError(const std::string& title, const Failure& failure) override {
    win32::ShowErrorBox(title, failure);
  }

  // No box: the caller (a movie or a batch file) sees exit status 2; a debugger sees this line.
  void ReportUnknownCommand(const std::string& title, const std::string& word) override {
    const std::string line = title + ": " + UnknownCommandText(word) + "\n";
    OutputDebugStringW(win32::Widen(line, CP_UTF8).c_str());
  }

  bool FileExists(const std::string& path) override {
    return protocol::TargetExists(system_, path);
  }

  std::string ReadFile(const std::string& path) override { return system_.ReadFile(path); }

  void ReplaceFile(const std::string& path, const std::string& content) override {
    protocol::ReplaceTarget(system_, path, content);
  }

  std::unique_ptr<Lock> LockFile(const std::string& path) override {
    return protocol::LockTarget(system_, path);
  }

 private:
  std::vector<std::string> args_;
  SystemPrimitives system_;
};

}  // namespace

// Windows hands the program its raw command line; argc and argv (the C run-time's split, with
// other rules) are not used.
std::unique_ptr<Platform> MakeSystemPlatform(int, char**) {
  return std::make_unique<Win32Platform>();
}

}  // namespace swf
