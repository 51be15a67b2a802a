// The Windows system's view of the process. Argument text (arguments, the current directory,
// paths) is UTF-8, made from the system's UTF-16 names and so never changed on the way; file text
// is in the ANSI code page, as the movies read it.
#include <string>

#include "platform/command_line.h"
#include "platform/system_platform.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf {

// Windows hands the program its raw command line; argc and argv (the C run-time's split, with
// other rules) are not used. The line is split as the system holds it, before any conversion: a
// character that a code page would turn into a quote or a blank stays an ordinary character.
SystemPlatform::SystemPlatform(int, char**) {
  args_.push_back(win32::ToUtf8(win32::GrownText(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); })));
  for (const std::wstring& argument : SplitCommandLine(GetCommandLineW())) {
    args_.push_back(win32::ToUtf8(argument));
  }
}

std::string SystemPlatform::CurrentDirectory() {
  const std::wstring directory = win32::GrownText(
      [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
  if (directory.empty()) win32::Fail();
  return win32::ToUtf8(directory);
}

std::string SystemPlatform::NativeFileName(const std::string& name) { return name; }

std::string SystemPlatform::FileText(const std::string& argument) {
  return win32::ToAnsi(win32::Widen(argument, CP_UTF8));
}

}  // namespace swf
