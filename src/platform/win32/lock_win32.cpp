#include "platform/win32/lock_win32.h"

#include "platform/win32/files_win32.h"
#include "platform/win32/handle.h"
#include "platform/win32/path_win32.h"
#include "platform/win32/temp_names.h"

namespace swf::win32 {
namespace {

constexpr DWORD kLockWaitMs = 5000;
constexpr DWORD kLockPollMs = 5;

// The byte-range lock on the first byte of the lock file; the system (or the file server) drops
// it when the handle is closed, also when the process dies.
class FileLock : public Platform::Lock {
 public:
  explicit FileLock(HANDLE file) : file_(file) {}

 private:
  Handle file_;
};

// Opens (creates when missing) the lock file; refuses a reparse point in its place. Null when
// nothing may be created there.
HANDLE OpenLockFile(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return nullptr;
    Fail(error);
  }
  Handle owned(file);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) Fail();
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(ERROR_ACCESS_DENIED);
  }
  return owned.Release();
}

// Takes the lock within the bounded wait. False when the file system has no byte-range locks.
bool TakeLock(HANDLE file) {
  const DWORD start = GetTickCount();
  for (;;) {
    OVERLAPPED at{};  // offset 0
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return false;
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) Fail(error);
    // Unsigned difference: right across the wrap of the tick count.
    if (GetTickCount() - start >= kLockWaitMs) throw Failure::Locked();
    Sleep(kLockPollMs);
  }
}

// Removes temporary files that runs on this list left behind when they were killed. Only names
// of exactly that form, only regular files, never the list itself.
void RemoveLeftovers(const ListPlace& place) {
  const std::wstring pattern = place.folder + L"\\." + WideFromUtf8(ShortBase(place.base)) + L".*";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    if (name == place.base || !IsTempFileName(name, place.base)) continue;
    const std::wstring leftover = place.folder + L"\\" + found.cFileName;
    DeleteFileW(leftover.c_str());  // one that cannot go now goes another time
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::unique_ptr<Platform::Lock> LockFileAt(const std::string& path) {
  const ListPlace place = PlaceOf(WidePath(path));
  // No file name, nothing to lock: the file call itself says what is wrong.
  if (place.base.empty()) return nullptr;
  Handle file(OpenLockFile(place.folder + L"\\" + WideFromUtf8(LockFileName(place.base))));
  if (!file.valid() || !TakeLock(file.get())) return nullptr;
  RemoveLeftovers(place);
  return std::make_unique<FileLock>(file.Release());
}

}  // namespace swf::win32
