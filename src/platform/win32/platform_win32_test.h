// Test code: the fixture the Windows platform's own tests share (what every build must do is in
// platform/platform_contract_test.cpp). A fresh folder per test, with a name no code page but
// UTF-16 holds, so that every path below goes through the wide calls; run against the real disk
// and the real system (under Wine here).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure_code_test.h"
#include "platform/platform.h"
#include "platform/system_primitives.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf::win32_test {

using win32::ToUtf8;

// The system's own primitives, with the clock of a run's waits in the test's hand: it moves only
// by the run's pauses between tries, and each pause first calls `on_pause`, which may hold the run
// there. So a test sees that a run waits, and lets it go on, without watching a clock.
class PausedPrimitives : public SystemPrimitives {
 public:
  explicit PausedPrimitives(std::function<void()> on_pause = [] {})
      : on_pause_(std::move(on_pause)) {}

  LockFile OpenLockFile(const std::string& lock_path, const Place& target) override {
    LockFile lock_file = SystemPrimitives::OpenLockFile(lock_path, target);
    if (lock_file.file)
      lock_file.file = std::make_unique<Counted>(std::move(lock_file.file), *this);
    return lock_file;
  }
  std::unique_ptr<OpenFile> OpenTargetForLock(const std::string& target, bool write) override {
    std::unique_ptr<OpenFile> file = SystemPrimitives::OpenTargetForLock(target, write);
    if (file) file = std::make_unique<Counted>(std::move(file), *this);
    return file;
  }
  uint64_t NowMilliseconds() override { return now_; }
  void Pause(unsigned milliseconds) override {
    on_pause_();
    ++pauses;
    now_ += milliseconds;
  }

  std::atomic<int> busy_tries{0};  // tries at a byte lock that found it taken
  std::atomic<int> pauses{0};

 private:
  // A file of the system that counts the busy tries at its byte locks.
  class Counted : public OpenFile {
   public:
    Counted(std::unique_ptr<OpenFile> file, PausedPrimitives& owner)
        : file_(std::move(file)), owner_(owner) {}
    ByteLock TryByteLock(uint64_t offset, bool shared) override {
      const ByteLock result = file_->TryByteLock(offset, shared);
      if (result == ByteLock::kBusy) ++owner_.busy_tries;
      return result;
    }
    bool IsAt(const std::string& path) override { return file_->IsAt(path); }
    std::string ReadAll() override { return file_->ReadAll(); }
    void WriteAt(uint64_t offset, std::string_view bytes) override {
      file_->WriteAt(offset, bytes);
    }
    void Reserve(uint64_t size) override { file_->Reserve(size); }
    void Cut(uint64_t size) override { file_->Cut(size); }
    void Flush() override { file_->Flush(); }
    void Close() override { file_->Close(); }

   private:
    std::unique_ptr<OpenFile> file_;
    PausedPrimitives& owner_;
  };

  std::function<void()> on_pause_;
  uint64_t now_ = 0;
};

// Polls `condition` until it holds or `seconds` have gone by (a bound, never a measurement);
// returns whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, unsigned seconds = 120) {
  for (unsigned tries = 0; tries < seconds * 100; ++tries) {
    if (condition()) return true;
    Sleep(10);
  }
  return condition();
}

inline std::wstring Wide(const std::string& utf8) { return win32::Widen(utf8, CP_UTF8); }

// Removes a folder with everything in it, however long the paths inside (`path` is absolute).
inline void RemoveTree(const std::wstring& path) {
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

// The names in the folder `path` (UTF-8), sorted.
inline std::vector<std::string> NamesIn(const std::wstring& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const std::wstring long_path = path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path;
  const HANDLE search = FindFirstFileW((long_path + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(ToUtf8(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring temp(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, temp.size());
    temp.resize(length);
    for (unsigned n = 0; wide_dir_.empty(); ++n) {
      // "Łódź": no ANSI code page holds it whole.
      const std::wstring candidate = temp +
                                     L"swfhelper-\x0141\x00F3"
                                     L"d\x017A-" +
                                     std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(n);
      if (CreateDirectoryW(candidate.c_str(), nullptr)) wide_dir_ = candidate;
      ASSERT_LT(n, 100u);
    }
    dir_ = ToUtf8(wide_dir_);
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    old_cwd_.resize(size);
    old_cwd_.resize(GetCurrentDirectoryW(size, old_cwd_.data()));
    platform_ = MakeSystemPlatform(0, nullptr);
  }

  void TearDown() override {
    SetCurrentDirectoryW(old_cwd_.c_str());
    RemoveTree(wide_dir_);
    EXPECT_EQ(GetFileAttributesW(wide_dir_.c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
  }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  std::vector<std::string> Names() const { return NamesIn(wide_dir_); }

  static void Put(const std::string& path, const std::string& content) {
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, content.size());
  }

  std::string Get(const std::string& path) { return platform_->ReadFile(path); }

  // Puts `content` at `path` and gives its 8.3 spelling, which Windows (and Wine) give a long name.
  static void PutWithShortName(const std::string& path, const std::string& content,
                               std::string& spelling) {
    ASSERT_NO_FATAL_FAILURE(Put(path, content));
    wchar_t short_name[MAX_PATH];
    const DWORD length = GetShortPathNameW(Wide(path).c_str(), short_name, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH) << path;
    spelling = ToUtf8(std::wstring(short_name, length));
    ASSERT_NE(spelling, path) << "no 8.3 name here";
  }

  std::wstring wide_dir_;  // the test's folder
  std::string dir_;        // the same in UTF-8, as the core's paths are
  std::wstring old_cwd_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace swf::win32_test
