// The Windows platform's files: existence, reading, errors, whole replacement, names and paths.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/protocol.h"
#include "platform/win32/platform_win32_test.h"

namespace swf::win32_test {
namespace {

TEST_F(Win32PlatformTest, OnlyRegularFilesExist) {
  Put(Path("s.txt"), "x");
  ASSERT_TRUE(CreateDirectoryW(Wide(Path("d")).c_str(), nullptr));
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

// The errors only Windows has (the contract table holds the common ones).
TEST_F(Win32PlatformTest, FileErrorsCarryTheWindowsCode) {
  Put(Path("ro"), "old");
  ASSERT_TRUE(SetFileAttributesW(Wide(Path("ro")).c_str(), FILE_ATTRIBUTE_READONLY));
  const struct {
    const char* label;
    std::function<void()> action;
    int code;
  } cases[] = {
      {"replace a read-only file", [&] { platform_->ReplaceFile(Path("ro"), "x"); }, 5},
      {"replace with a bad name", [&] { platform_->ReplaceFile(Path("a?b"), "x"); }, 123},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.label;
  EXPECT_EQ(Get(Path("ro")), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"ro"})) << "no file left behind";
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
  const std::wstring wide = wide_dir_ +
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
  std::wstring deep = wide_dir_;
  while (deep.size() < MAX_PATH + 40) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  const std::string list = ToUtf8(deep) + "\\s.txt";
  EXPECT_FALSE(platform_->FileExists(list));
  const auto lock = platform_->LockFile(list);
  ASSERT_NE(lock, nullptr);
  platform_->ReplaceFile(list, "one");
  platform_->ReplaceFile(list, "two");
  EXPECT_TRUE(platform_->FileExists(list));
  EXPECT_EQ(Get(list), "two");
  EXPECT_EQ(NamesIn(deep), (std::vector<std::string>{".s.txt.swfhelper-lock", "s.txt"}));
}

// A list named by its 8.3 name or in another case is replaced under its own name.
TEST_F(Win32PlatformTest, ReplaceFileByAnotherSpellingReplacesTheList) {
  const std::string list = Path("bestenliste.txt");
  std::string short_name;
  ASSERT_NO_FATAL_FAILURE(PutWithShortName(list, "old", short_name));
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
    ASSERT_TRUE(SetFileAttributesW(Wide(list).c_str(), c.attributes));
    platform_->ReplaceFile(list, "new");
    EXPECT_EQ(Get(list), "new") << c.name;
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesW(Wide(list).c_str()) & kept, c.attributes & kept) << c.name;
  }
  platform_->ReplaceFile(Path("new.txt"), "x");
  EXPECT_EQ(GetFileAttributesW(Wide(Path("new.txt")).c_str()) &
                (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
            0u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"hidden system.txt", "hidden.txt", "new.txt",
                                               "plain.txt", "system.txt"}));
}

// A program that reads the list (a movie) keeps it open for a moment: the replace waits for it
// and goes through once it lets go. The replace's clock moves only by its pauses; at the first,
// the new file is written and closed beside the list, the list unchanged, and the reader lets go.
TEST_F(Win32PlatformTest, ReplaceFileWaitsForAReaderToLetGo) {
  Put(Path("s.txt"), "old");
  HANDLE reader = CreateFileW(Wide(Path("s.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::optional<std::string> list_while_held;
  bool new_file_beside = false;
  PausedPrimitives system([&] {
    if (reader == INVALID_HANDLE_VALUE) return;
    list_while_held = Get(Path("s.txt"));
    for (const std::string& name : Names()) {
      if (!name.ends_with(".swfhelper-tmp")) continue;
      // Written and closed: it may be opened.
      const HANDLE temp = CreateFileW(Wide(Path(name)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (temp == INVALID_HANDLE_VALUE) continue;
      CloseHandle(temp);
      new_file_beside = true;
    }
    CloseHandle(reader);
    reader = INVALID_HANDLE_VALUE;
  });
  EXPECT_EQ(CodeOf([&] { protocol::ReplaceTarget(system, Path("s.txt"), "new"); }), 0);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  ASSERT_TRUE(list_while_held.has_value()) << "the replace never waited for the reader";
  EXPECT_EQ(*list_while_held, "old") << "replaced under a reader";
  EXPECT_TRUE(new_file_beside);
  EXPECT_GE(system.pauses.load(), 1);
  EXPECT_EQ(Get(Path("s.txt")), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"s.txt"});
}

// Movies and other programs open the list again and again, some sharing it for deletion too;
// whatever moment a replace meets, it goes through, and what it moved aside goes away once the
// reader lets go. (The old list, moved aside, is still open in the reader when the next replace
// comes: that one must not need the same backup name.)
TEST_F(Win32PlatformTest, ReplaceFileGoesThroughWhileAReaderKeepsOpeningTheList) {
  Put(Path("s.txt"), "0");
  std::atomic<bool> stop = false;
  std::atomic<int> reads = 0;
  std::thread reader([&] {
    while (!stop) {
      const HANDLE file = CreateFileW(Wide(Path("s.txt")).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) continue;
      char byte;
      DWORD got = 0;
      if (::ReadFile(file, &byte, 1, &got, nullptr) && got == 1) ++reads;
      CloseHandle(file);
    }
  });
  ASSERT_TRUE(WaitFor([&] { return reads > 0; }));
  std::vector<std::string> failures;
  for (int i = 1; i <= 300; ++i) {
    const int code = CodeOf([&] { platform_->ReplaceFile(Path("s.txt"), std::to_string(i)); });
    if (code != 0) failures.push_back(std::to_string(i) + ": " + std::to_string(code));
  }
  stop = true;
  reader.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(Get(Path("s.txt")), "300");
  EXPECT_TRUE(WaitFor([&] { return Names() == std::vector<std::string>{"s.txt"}; }))
      << ::testing::PrintToString(Names());
}

// A reader that shares the list for deletion does not stand in the replace's way, and keeps the
// old file open under the name it was moved to: removed, that name stays until the reader lets
// go. The next replace of the same run must not need it.
TEST_F(Win32PlatformTest, ReplaceFileTwiceWhileAReaderHoldsTheOldList) {
  Put(Path("s.txt"), "old");
  const HANDLE reader = CreateFileW(Wide(Path("s.txt")).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CodeOf([&] { platform_->ReplaceFile(Path("s.txt"), "new"); }), 0);
  EXPECT_EQ(CodeOf([&] { platform_->ReplaceFile(Path("s.txt"), "newer"); }), 0);
  EXPECT_EQ(Get(Path("s.txt")), "newer");
  CloseHandle(reader);
  EXPECT_EQ(Names(), std::vector<std::string>{"s.txt"});
}

// A reader that keeps the list open longer than the replace waits: the replace gives up after
// its whole wait (on its own clock) and the old file stays, alone.
TEST_F(Win32PlatformTest, ReplaceFileGivesUpOnAReaderThatHoldsOnAndKeepsTheOldFile) {
  Put(Path("s.txt"), "old");
  const HANDLE reader = CreateFileW(Wide(Path("s.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  PausedPrimitives system;
  const int code = CodeOf([&] { protocol::ReplaceTarget(system, Path("s.txt"), "new"); });
  EXPECT_EQ(Get(Path("s.txt")), "old") << "read while the reader still holds it";
  CloseHandle(reader);
  EXPECT_TRUE(code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) << code;
  EXPECT_EQ(system.pauses.load(),
            static_cast<int>(protocol::kReplaceWaitMs / protocol::kReplacePollMs));
  EXPECT_EQ(Get(Path("s.txt")), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"s.txt"});
}

}  // namespace
}  // namespace swf::win32_test
