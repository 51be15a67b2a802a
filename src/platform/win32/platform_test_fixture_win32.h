// What the tests of the Windows platform share: a fresh folder per test, run against the real
// disk and the real system (under Wine here).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace swf::win32_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time during a test cannot
// distort the result.
inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Removes a folder with everything in it, however long the paths inside (`path` is absolute).
inline void RemoveTree(const std::wstring& path) {
  // The prefix lifts the MAX_PATH limit. The recursive calls pass a child that already carries it,
  // hence the check that keeps it from being added twice.
  const std::wstring long_path = path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((long_path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // In a do-while loop `continue` still evaluates the condition, so FindNextFileW moves on to
      // the next entry.
      if (name == L"." || name == L"..") continue;
      const std::wstring child = long_path + L"\\" + name;
      // DeleteFileW refuses a read-only file, so the attributes are cleared first. `found` keeps
      // the old ones, so the folder test below still works.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // Only an empty folder can be removed, so this comes after the children are gone and the search
  // handle on the folder is closed.
  RemoveDirectoryW(long_path.c_str());
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // CreateDirectoryA fails on an existing name, which leaves `dir_` empty and moves on to the
    // next number: with "-0" taken, "-1" is tried. The assertion stops the search at n = 100.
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
    // Windows does not remove a folder that is a process's current directory, so a test that moved
    // into `dir_` must be brought out before RemoveTree.
    SetCurrentDirectoryA(old_cwd_.c_str());
    RemoveTree(std::wstring(dir_.begin(), dir_.end()));
  }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no fixed order; sorting lets tests compare against a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  static void Put(const std::string& path, const std::string& content) {
    // Share mode 0 makes this fail while another handle to the file is open. CREATE_ALWAYS
    // replaces old content.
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
    // Only a Failure is turned into a code; another exception passes through to the caller.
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

// The 8.3 spelling of `path`, which Windows (and Wine) give a long name too.
inline std::string ShortNameOf(const std::string& path) {
  char short_name[MAX_PATH];
  const DWORD length = GetShortPathNameA(path.c_str(), short_name, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, which is not below MAX_PATH,
  // so that case gives an empty string just as a failure does.
  return length > 0 && length < MAX_PATH ? std::string(short_name, length) : std::string();
}

inline std::string Utf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  // Three bytes per UTF-16 unit suffice: one unit takes at most 3, and a surrogate pair takes 4
  // for its two units. The resize then cuts to the bytes written.
  std::string utf8(static_cast<size_t>(size) * 3, '\0');
  utf8.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), size * 3, nullptr, nullptr)));
  return utf8;
}

}  // namespace swf::win32_test
