// The Windows platform's view of the process: arguments, current directory, date.
#include "platform/win32/platform_win32_test.h"

#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace swf::win32_test {
namespace {

TEST_F(Win32PlatformTest, ArgumentsAreTheModulePathAndTheWideCommandLineSplitInUtf8) {
  const std::vector<std::string> args = platform_->Arguments();
  ASSERT_FALSE(args.empty());
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  // The returned length leaves out the terminating null, so the string is built from exactly the
  // path's characters.
  EXPECT_EQ(args[0], ToUtf8(std::wstring(module, length)));
  EXPECT_TRUE(args[0].ends_with("swf_platform_tests.exe")) << args[0];
  std::vector<std::string> split;
  for (const std::wstring& arg : SplitCommandLine(GetCommandLineW())) split.push_back(ToUtf8(arg));
  // Skipping the module path with `begin() + 1` needs at least one element, which the fatal
  // assertion at the top guarantees.
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()), split);
  for (const std::string& arg : split) EXPECT_FALSE(arg.empty());
}

TEST_F(Win32PlatformTest, CurrentDirectoryHasNoTrailingSeparatorExceptAtARoot) {
  ASSERT_TRUE(SetCurrentDirectoryW(wide_dir_.c_str()));
  EXPECT_EQ(platform_->CurrentDirectory(), dir_);
  // The same folder, now set with a separator at its end, must be reported in the same spelling as
  // before.
  ASSERT_TRUE(SetCurrentDirectoryW((wide_dir_ + L"\\").c_str()));
  EXPECT_EQ(platform_->CurrentDirectory(), dir_);
  // At a root the separator belongs to the path: "C:" alone would mean the current folder on that
  // drive.
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  EXPECT_EQ(platform_->CurrentDirectory(), "C:\\");
}

TEST_F(Win32PlatformTest, ACurrentDirectoryLongerThanMaxPathIsTakenWhole) {
  // Only the wide functions take paths this long.
  std::wstring deep = wide_dir_;
  // Each round adds 41 characters, a separator and 40 letters, until the path has at least 280.
  // That exceeds the MAX_PATH buffer GrownText starts with, so CurrentDirectory has to ask a
  // second time. The folders are made level by level because CreateDirectoryW creates only the
  // last one of a path.
  while (deep.size() < MAX_PATH + 20) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str())) << GetLastError();
  EXPECT_EQ(platform_->CurrentDirectory(), ToUtf8(deep));
}

TEST_F(Win32PlatformTest, TodayIsTheUsersShortDate) {
  // The tests run with a German user locale, whose short date is dd.MM.yyyy.
  ASSERT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())), LANG_GERMAN)
      << "run the tests with LC_ALL=de_DE.UTF-8 (cmake/wine-run.sh does)";
  SYSTEMTIME now;
  GetLocalTime(&now);
  char expected[16];
  // Day and month are padded to two digits, so 5 March gives "05.03." and then the year: ten
  // characters and a null, within the 16 of the buffer.
  wsprintfA(expected, "%02u.%02u.%04u", now.wDay, now.wMonth, now.wYear);
  EXPECT_EQ(platform_->TodayText(), expected);
}

}  // namespace
}  // namespace swf::win32_test
