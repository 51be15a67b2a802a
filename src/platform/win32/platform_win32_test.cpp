// The Windows platform against the real disk and the real system (run under Wine here).
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/side_file_names.h"

namespace swf {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Removes a folder with everything in it, however long the paths inside (`path` is absolute).
void RemoveTree(const std::wstring& path) {
  const std::wstring long_path = path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((long_path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = long_path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(long_path.c_str());
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    for (unsigned n = 0; dir_.empty(); ++n) {
      const std::string candidate = std::string(temp) + "swfhelper-win32-" +
                                    std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
      if (CreateDirectoryA(candidate.c_str(), nullptr)) dir_ = candidate;
      ASSERT_LT(n, 100u);
    }
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    old_cwd_ = cwd;
    platform_ = MakeSystemPlatform(0, nullptr);
  }

  void TearDown() override {
    SetCurrentDirectoryA(old_cwd_.c_str());
    RemoveTree(std::wstring(dir_.begin(), dir_.end()));
  }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static void Put(const std::string& path, const std::string& content) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, content.size());
  }

  std::string Get(const std::string& path) { return platform_->ReadFile(path); }

  // The code of the failure `action` throws, or 0 when it throws none.
  static int CodeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Failure& failure) {
      return failure.code();
    }
    return 0;
  }

  std::string dir_;
  std::string old_cwd_;
  std::unique_ptr<Platform> platform_;
};

std::string Utf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  std::string utf8(static_cast<size_t>(size) * 3, '\0');
  utf8.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), size * 3, nullptr, nullptr)));
  return utf8;
}

TEST_F(Win32PlatformTest, ArgumentsAreTheModulePathAndTheWideCommandLineSplitInUtf8) {
  const std::vector<std::string> args = platform_->Arguments();
  ASSERT_FALSE(args.empty());
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(args[0], Utf8(std::wstring(module, length)));
  EXPECT_TRUE(args[0].ends_with("swf_platform_tests.exe")) << args[0];
  std::vector<std::string> split;
  for (const std::wstring& arg : SplitCommandLine(GetCommandLineW())) split.push_back(Utf8(arg));
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()), split);
  for (const std::string& arg : split) EXPECT_FALSE(arg.empty());
}

TEST_F(Win32PlatformTest, CurrentDirectoryHasNoTrailingSeparatorExceptAtARoot) {
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  EXPECT_EQ(platform_->CurrentDirectory(), dir_);
  ASSERT_TRUE(SetCurrentDirectoryA((dir_ + "\\").c_str()));
  EXPECT_EQ(platform_->CurrentDirectory(), dir_);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(platform_->CurrentDirectory(), "C:\\");
}

TEST_F(Win32PlatformTest, ACurrentDirectoryLongerThanMaxPathIsTakenWhole) {
  // Only the wide functions take paths this long.
  std::wstring deep(dir_.begin(), dir_.end());
  while (deep.size() < MAX_PATH + 20) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str())) << GetLastError();
  EXPECT_EQ(platform_->CurrentDirectory(), Utf8(deep));
}

TEST_F(Win32PlatformTest, TodayIsTheUsersShortDate) {
  // The tests run with a German user locale, whose short date is dd.MM.yyyy.
  ASSERT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())), LANG_GERMAN)
      << "run the tests with LC_ALL=de_DE.UTF-8 (cmake/wine-run.sh does)";
  SYSTEMTIME now;
  GetLocalTime(&now);
  char expected[16];
  wsprintfA(expected, "%02u.%02u.%04u", now.wDay, now.wMonth, now.wYear);
  EXPECT_EQ(platform_->TodayText(), expected);
}

TEST_F(Win32PlatformTest, OnlyRegularFilesExist) {
  Put(Path("s.txt"), "x");
  ASSERT_TRUE(CreateDirectoryA(Path("d").c_str(), nullptr));
  EXPECT_TRUE(platform_->FileExists(Path("s.txt")));
  EXPECT_TRUE(platform_->FileExists(dir_ + "/s.txt"));
  EXPECT_TRUE(platform_->FileExists(Path("S.TXT")));
  EXPECT_FALSE(platform_->FileExists(Path("d")));
  EXPECT_FALSE(platform_->FileExists(Path("missing")));
  EXPECT_FALSE(platform_->FileExists(Path("missing\\s.txt")));
}

// A list that cannot be examined is not taken for missing (it would be written over): only
// "no such file" and "no such folder" say missing.
TEST_F(Win32PlatformTest, FileExistsReportsWhatItCannotExamine) {
  Put(Path("s.txt"), "x");
  EXPECT_FALSE(platform_->FileExists(Path("s.txt\\x")));
  EXPECT_EQ(CodeOf([&] { platform_->FileExists(Path("a?b")); }), ERROR_INVALID_NAME);
  EXPECT_EQ(CodeOf([&] { platform_->FileExists(Path("a*")); }), ERROR_INVALID_NAME);
}

TEST_F(Win32PlatformTest, ReadFileGivesEveryByte) {
  const std::string content("&n1=J\xFCrgen\r\n\0\x1A\xFF", 15);
  Put(Path("s.txt"), content);
  EXPECT_EQ(Get(Path("s.txt")), content);
  Put(Path("empty"), "");
  EXPECT_EQ(Get(Path("empty")), "");
  const std::string big(3 << 20, 'x');
  Put(Path("big"), big);
  EXPECT_EQ(Get(Path("big")), big);
}

TEST_F(Win32PlatformTest, FileErrorsCarryTheWindowsCode) {
  ASSERT_TRUE(CreateDirectoryA(Path("d").c_str(), nullptr));
  Put(Path("ro"), "old");
  ASSERT_TRUE(SetFileAttributesA(Path("ro").c_str(), FILE_ATTRIBUTE_READONLY));
  const struct {
    const char* label;
    std::function<void()> action;
    int code;
  } cases[] = {
      {"read missing file", [&] { Get(Path("missing")); }, 2},
      {"read in missing folder", [&] { Get(Path("nodir\\s.txt")); }, 3},
      {"read a folder", [&] { Get(Path("d")); }, 5},
      {"replace a folder", [&] { platform_->ReplaceFile(Path("d"), "x"); }, 5},
      {"replace a read-only file", [&] { platform_->ReplaceFile(Path("ro"), "x"); }, 5},
      {"replace in missing folder", [&] { platform_->ReplaceFile(Path("nodir\\s.txt"), "x"); }, 3},
      {"replace with a bad name", [&] { platform_->ReplaceFile(Path("a?b"), "x"); }, 123},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.label;
  EXPECT_EQ(Get(Path("ro")), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "ro"})) << "no file left behind";
  EXPECT_EQ(FileErrorMessage(CodeOf(cases[0].action)), "Datei nicht gefunden");
}

TEST_F(Win32PlatformTest, ReplaceFileCreatesAndReplacesWholeFiles) {
  const std::string first("&a=1\r\n\xFC", 7);
  platform_->ReplaceFile(Path("s.txt"), first);
  EXPECT_EQ(Get(Path("s.txt")), first);
  platform_->ReplaceFile(dir_ + "/s.txt", "&a=2");
  EXPECT_EQ(Get(Path("s.txt")), "&a=2");
  platform_->ReplaceFile(Path("s.txt"), "");
  EXPECT_EQ(Get(Path("s.txt")), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"s.txt"});
}

// File names are UTF-8 to the core: any name the file system takes, whatever the ANSI code page.
TEST_F(Win32PlatformTest, FileNamesAreUtf8) {
  const std::string name =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt";  // Łódź ソフト
  const std::wstring wide = std::wstring(dir_.begin(), dir_.end()) +
                            L"\\\x0141\x00F3"
                            L"d\x017A \x30BD\x30D5\x30C8.txt";
  EXPECT_FALSE(platform_->FileExists(Path(name)));
  const auto lock = platform_->LockFile(Path(name));
  platform_->ReplaceFile(Path(name), "one");
  platform_->ReplaceFile(Path(name), "two");
  EXPECT_TRUE(platform_->FileExists(Path(name)));
  EXPECT_EQ(Get(Path(name)), "two");
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << "the name as given";
  EXPECT_EQ(Names(), (std::vector<std::string>{"." + name + ".swfhelper-lock", name}));
}

// A folder deeper than MAX_PATH characters holds lists like any other.
TEST_F(Win32PlatformTest, PathsLongerThanMaxPathWork) {
  std::wstring deep(dir_.begin(), dir_.end());
  while (deep.size() < MAX_PATH + 40) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  const std::string list = std::string(deep.begin(), deep.end()) + "\\s.txt";
  EXPECT_FALSE(platform_->FileExists(list));
  const auto lock = platform_->LockFile(list);
  ASSERT_NE(lock, nullptr);
  platform_->ReplaceFile(list, "one");
  platform_->ReplaceFile(list, "two");
  EXPECT_TRUE(platform_->FileExists(list));
  EXPECT_EQ(Get(list), "two");
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((L"\\\\?\\" + deep + L"\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name.begin(), name.end());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".s.txt.swfhelper-lock", "s.txt"}));
}

// A list named by its 8.3 name or in another case is replaced under its own name.
TEST_F(Win32PlatformTest, ReplaceFileByAnotherSpellingReplacesTheList) {
  const std::string list = Path("bestenliste.txt");
  Put(list, "old");
  char short_name[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(list.c_str(), short_name, MAX_PATH), 0u);
  ASSERT_STRNE(short_name, list.c_str()) << "no 8.3 name here";
  platform_->ReplaceFile(short_name, "new");
  EXPECT_EQ(Get(list), "new");
  platform_->ReplaceFile(Path("BESTENLISTE.TXT"), "newer");
  EXPECT_EQ(Get(list), "newer");
  EXPECT_EQ(Names(), std::vector<std::string>{"bestenliste.txt"});
}

// A rewritten list keeps its attributes; a new list gets none of the temporary file's.
TEST_F(Win32PlatformTest, ReplaceFileKeepsTheAttributesOfTheList) {
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"plain", FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : cases) {
    const std::string list = Path(std::string(c.name) + ".txt");
    Put(list, "old");
    ASSERT_TRUE(SetFileAttributesA(list.c_str(), c.attributes));
    platform_->ReplaceFile(list, "new");
    EXPECT_EQ(Get(list), "new") << c.name;
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesA(list.c_str()) & kept, c.attributes & kept) << c.name;
  }
  platform_->ReplaceFile(Path("new.txt"), "x");
  EXPECT_EQ(GetFileAttributesA(Path("new.txt").c_str()) &
                (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
            0u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"hidden system.txt", "hidden.txt", "new.txt",
                                               "plain.txt", "system.txt"}));
}

// A program that reads the list (a movie) keeps it open for a moment: the replace waits.
TEST_F(Win32PlatformTest, ReplaceFileWaitsForAReaderToLetGo) {
  Put(Path("s.txt"), "old");
  const HANDLE reader = CreateFileA(Path("s.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread closer([reader] {
    Sleep(400);
    CloseHandle(reader);
  });
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(CodeOf([&] { platform_->ReplaceFile(Path("s.txt"), "new"); }), 0);
  closer.join();
  EXPECT_GE(SecondsSince(start), 0.3);
  EXPECT_EQ(Get(Path("s.txt")), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"s.txt"});
}

TEST_F(Win32PlatformTest, ReplaceFileGivesUpOnAReaderThatHoldsOnAndKeepsTheOldFile) {
  Put(Path("s.txt"), "old");
  const HANDLE reader = CreateFileA(Path("s.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const Clock::time_point start = Clock::now();
  const int code = CodeOf([&] { platform_->ReplaceFile(Path("s.txt"), "new"); });
  const double waited = SecondsSince(start);
  CloseHandle(reader);
  EXPECT_TRUE(code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) << code;
  EXPECT_GE(waited, 1.9);
  EXPECT_LT(waited, 5.0);
  EXPECT_EQ(Get(Path("s.txt")), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"s.txt"});
}

TEST_F(Win32PlatformTest, LockIsExclusivePerFileWithABoundedWait) {
  std::unique_ptr<Platform::Lock> held = platform_->LockFile(Path("s.txt"));
  ASSERT_NE(held, nullptr);

  // Another handle of the lock file, as another run has it, waits and gives up.
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(CodeOf([&] { platform_->LockFile(Path("s.txt")); }), 33);
  EXPECT_GE(SecondsSince(start), 4.9);
  EXPECT_EQ(FileErrorMessage(33), "E/A-Fehler 33");

  EXPECT_NE(platform_->LockFile(Path("t.txt")), nullptr) << "another file is not locked";
  held.reset();
  EXPECT_NE(platform_->LockFile(Path("s.txt")), nullptr) << "let go";

  // The lock files stay, hidden and empty, one per file.
  EXPECT_EQ(Names(), (std::vector<std::string>{".s.txt.swfhelper-lock", ".t.txt.swfhelper-lock"}));
  const DWORD attributes = GetFileAttributesA(Path(".s.txt.swfhelper-lock").c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
  EXPECT_EQ(Get(Path(".s.txt.swfhelper-lock")), "");
}

// The lock belongs to the file, not to the spelling of its name.
TEST_F(Win32PlatformTest, EverySpellingOfAFileTakesTheSameLock) {
  const std::string list = Path("bestenliste.txt");
  Put(list, "x");
  char short_name[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(list.c_str(), short_name, MAX_PATH), 0u);
  ASSERT_STRNE(short_name, list.c_str()) << "no 8.3 name here";
  std::string upper = list;
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  std::string other_form = dir_ + "\\.\\bestenliste.txt.";
  std::replace(other_form.begin(), other_form.end(), '\\', '/');
  // Each spelling holds the lock while the next one waits for it in vain.
  const std::string spellings[] = {list, short_name, upper, other_form};
  for (size_t i = 0; i < std::size(spellings); ++i) {
    const std::string& holder = spellings[i];
    const std::string& waiter = spellings[(i + 1) % std::size(spellings)];
    const auto held = platform_->LockFile(holder);
    ASSERT_NE(held, nullptr) << holder;
    EXPECT_EQ(CodeOf([&] { platform_->LockFile(waiter); }), 33) << holder << " / " << waiter;
  }
  EXPECT_EQ(Names(),
            (std::vector<std::string>{".bestenliste.txt.swfhelper-lock", "bestenliste.txt"}));
}

TEST_F(Win32PlatformTest, ALockDiesWithItsHolder) {
  // A process that ends while it holds the lock: the system lets go of it.
  const std::string path = Path("t.txt");
  EXPECT_EXIT(
      {
        const auto lock = MakeSystemPlatform(0, nullptr)->LockFile(path);
        ExitProcess(lock != nullptr ? 7 : 8);  // ends without releasing
      },
      ::testing::ExitedWithCode(7), "");
  const Clock::time_point start = Clock::now();
  EXPECT_NE(platform_->LockFile(path), nullptr);
  EXPECT_LT(SecondsSince(start), 1.0);
}

// Temporary files of killed runs go when the next run holds the lock; nothing else does.
TEST_F(Win32PlatformTest, TheLockHolderRemovesOnlyLeftoversOfItsOwnList) {
  Put(Path("s.txt"), "list");
  const std::vector<std::string> leftovers = {".s.txt.99-1.swfhelper-tmp",
                                              ".s.txt.Ab3xYz.swfhelper-tmp"};
  const std::vector<std::string> kept = {".s.txt.a_b.swfhelper-tmp",
                                         ".s.txt..swfhelper-tmp",
                                         ".s.txt.1-0.swfhelper-tmp.x",
                                         ".t.txt.1-0.swfhelper-tmp",
                                         ".s.txt.notes",
                                         "~s.txt.1-0.swfhelper.tmp",
                                         ".s.txt.1234567890123456789012345.swfhelper-tmp"};
  for (const auto& name : leftovers) Put(Path(name), "old");
  for (const auto& name : kept) Put(Path(name), "keep");
  ASSERT_TRUE(CreateDirectoryA(Path(".s.txt.5-5.swfhelper-tmp").c_str(), nullptr));
  EXPECT_NE(platform_->LockFile(Path("s.txt")), nullptr);
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"s.txt", ".s.txt.swfhelper-lock", ".s.txt.5-5.swfhelper-tmp"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// A name too long for "." + name + a suffix still gets its temporary and lock files.
TEST_F(Win32PlatformTest, AListWithALongNameIsLockedAndReplaced) {
  const std::string name(240, 'n');
  const auto lock = platform_->LockFile(Path(name));
  ASSERT_NE(lock, nullptr);
  platform_->ReplaceFile(Path(name), "new");
  EXPECT_EQ(Get(Path(name)), "new");
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], LockFileName(name));
  EXPECT_EQ(names[1], name);
}

}  // namespace
}  // namespace swf
