#include "platform/win32/files_win32.h"

#include <algorithm>
#include <string_view>

#include "platform/failure.h"
#include "platform/win32/handle.h"
#include "platform/win32/path_win32.h"
#include "platform/win32/temp_names.h"

namespace swf::win32 {
namespace {

constexpr DWORD kReplaceWaitMs = 2000;  // how long a reader may keep the old file open
constexpr DWORD kReplaceRetryMs = 25;

// The error code a failure reports for a Windows error.
int FileCode(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 101;
    default:
      return static_cast<int>(error);
  }
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsRegularFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Writes `content` to a new file beside `target` and returns its name. Throws on failure,
// leaving no file behind. The name is the one the lock's clean-up knows as a leftover.
std::wstring WriteTempBeside(const std::wstring& target, const std::string& content) {
  const ListPlace place = PlaceOf(target);
  const std::string unique = std::to_string(GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring temp =
        place.folder + L"\\" +
        WideFromUtf8(TempFileName(place.base, unique + std::to_string(attempt)));
    Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS && attempt < 100) continue;
      Fail(error);
    }
    std::string_view rest = content;
    DWORD error = ERROR_SUCCESS;
    while (!rest.empty() && error == ERROR_SUCCESS) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1 << 20));
      DWORD written = 0;
      if (!WriteFile(file.get(), rest.data(), chunk, &written, nullptr)) {
        error = GetLastError();
      } else if (written == 0) {
        error = ERROR_DISK_FULL;
      }
      rest.remove_prefix(written);
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
    if (error == ERROR_SUCCESS && !CloseHandle(file.Release())) error = GetLastError();
    if (error == ERROR_SUCCESS) return temp;
    file.Close();
    DeleteFileW(temp.c_str());
    Fail(error);
  }
}

}  // namespace

void Fail(DWORD error) { throw Failure::File(FileCode(error)); }

bool IsFile(const std::string& path) {
  const DWORD attributes = Attributes(WidePath(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    Fail(error);
  }
  return IsRegularFile(attributes);
}

std::string ReadWholeFile(const std::string& path) {
  Handle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) Fail();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) Fail();
  std::string content(static_cast<size_t>(size.QuadPart), '\0');
  size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(content.size() + 4096);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - filled, 1 << 20));
    DWORD got = 0;
    if (!::ReadFile(file.get(), content.data() + filled, chunk, &got, nullptr)) Fail();
    if (got == 0) break;
    filled += got;
  }
  content.resize(filled);
  return content;
}

void ReplaceWholeFile(const std::string& path, const std::string& content) {
  const std::wstring target = WidePath(path);
  const DWORD attributes = Attributes(target);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    Fail(ERROR_ACCESS_DENIED);
  }
  const std::wstring temp = WriteTempBeside(target, content);
  // Windows refuses to replace a file another program holds open (a movie reading the list):
  // try again for a while before giving up.
  const DWORD start = GetTickCount();
  while (!MoveFileExW(temp.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
    // Unsigned difference: right across the wrap of the tick count.
    if (held && IsRegularFile(Attributes(target)) && GetTickCount() - start < kReplaceWaitMs) {
      Sleep(kReplaceRetryMs);
      continue;
    }
    DeleteFileW(temp.c_str());
    Fail(error);
  }
}

}  // namespace swf::win32
