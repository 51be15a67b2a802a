// The platform on Windows. Texts are ANSI bytes (the system's code page), as GetCommandLineA and
// the file system give them; the program's own wording is UTF-8 and is converted for the boxes.
// Each concern has its own file: files, lock, boxes, text conversion.
#include <string>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/win32/boxes_win32.h"
#include "platform/win32/files_win32.h"
#include "platform/win32/lock_win32.h"
#include "platform/win32/windows_api.h"

namespace swf {
namespace {

std::string ModuleFileName() {
  std::string buffer(MAX_PATH + 1, '\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

class Win32Platform : public Platform {
 public:
  Win32Platform() {
    args_.push_back(ModuleFileName());
    for (std::string& argument : SplitCommandLine(GetCommandLineA())) {
      args_.push_back(std::move(argument));
    }
  }

  std::vector<std::string> Arguments() override { return args_; }

  std::string CurrentDirectory() override {
    char buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    if (length == 0) win32::Fail();
    // Longer than the buffer: Windows reports the size it would need.
    if (length >= MAX_PATH) win32::Fail(ERROR_FILENAME_EXCED_RANGE);
    return std::string(buffer, length);
  }

  std::string NativeFileName(const std::string& name) override { return name; }

  std::string TodayText() override {
    const int size =
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    const int length =
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text.data(), size);
    text.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
    return text;
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    win32::ShowMessageBox(title, text);
  }

  void ShowError(const std::string& title, const Failure& failure) override {
    win32::ShowErrorBox(title, failure);
  }

  // No box: the caller (a movie or a batch file) sees exit status 2; a debugger sees this line.
  void ReportUnknownCommand(const std::string& title, const std::string& word) override {
    OutputDebugStringA((title + ": '" + word + "' ist kein Befehl\n").c_str());
  }

  bool FileExists(const std::string& path) override { return win32::IsFile(path); }

  std::string ReadFile(const std::string& path) override { return win32::ReadWholeFile(path); }

  void ReplaceFile(const std::string& path, const std::string& content) override {
    win32::ReplaceWholeFile(path, content);
  }

  std::unique_ptr<Lock> LockFile(const std::string& path) override {
    return win32::LockFileAt(path);
  }

 private:
  std::vector<std::string> args_;
};

}  // namespace

// Windows hands the program its raw command line; argc and argv (the C run-time's split, with
// other rules) are not used.
std::unique_ptr<Platform> MakeSystemPlatform(int, char**) {
  return std::make_unique<Win32Platform>();
}

}  // namespace swf
