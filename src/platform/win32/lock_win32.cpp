// The primitives of the lock: the lock file, byte-range locks (LockFileEx, which file servers
// hold for all their clients), the clock, and the leftovers of killed runs.
#include "platform/system_primitives.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/handle_win32.h"
#include "platform/win32/paths_win32.h"
#include "platform/win32/text_win32.h"

namespace swf {

using namespace win32;

Primitives::LockFile SystemPrimitives::OpenLockFile(const std::string& lock_path, const Place&) {
  const std::wstring path = WidePath(lock_path);
  const HANDLE opened =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  LockFile lock_file;
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      lock_file.state = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES
                            ? LockFileState::kNotOpenable
                            : LockFileState::kCannotBeMade;
      return lock_file;
    }
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
      lock_file.state = LockFileState::kCannotBeMade;
      return lock_file;
    }
    Fail(error);
  }
  lock_file.state =
      GetLastError() == ERROR_ALREADY_EXISTS ? LockFileState::kOpened : LockFileState::kMade;
  auto file = FileOf(opened);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info)) Fail();
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure::AccessDenied();
  }
  lock_file.file = std::move(file);
  return lock_file;
}

// A handle that may write where asked, so that the lock is exclusive on every system.
std::unique_ptr<OpenFile> SystemPrimitives::OpenTargetForLock(const std::string& target,
                                                              bool write) {
  const std::wstring path = WidePath(target);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return nullptr;
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return FileOf(file);
}

// The program brings its own entry for Windows XP, which lacks the call (tick_count_xp.cpp).
uint64_t SystemPrimitives::NowMilliseconds() { return GetTickCount64(); }

void SystemPrimitives::Pause(unsigned milliseconds) { Sleep(milliseconds); }

void SystemPrimitives::ForEachNameIn(const std::string& folder,
                                     const std::function<void(const std::string& name)>& visit) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WidePath(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") visit(ToUtf8(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void SystemPrimitives::RemoveLeftover(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return;
  }
  DeleteFileW(wide.c_str());  // one that cannot go now goes another time
}

// Replaces nothing: where the name is taken (also by a file whose name differs only in case,
// which Windows finds by it), the leftover stays.
bool SystemPrimitives::PutBack(const std::string& path, const std::string& target) {
  return MoveFileExW(WidePath(path).c_str(), WidePath(target).c_str(), MOVEFILE_WRITE_THROUGH);
}

ByteLock SystemFile::TryByteLock(uint64_t offset, bool shared) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
  if (LockFileEx(reinterpret_cast<HANDLE>(native_), flags, 0, 1, 0, &at)) return ByteLock::kTaken;
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return ByteLock::kBusy;
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
    return ByteLock::kUnsupported;
  }
  Fail(error);
}

// The same volume and file index: the same file, whatever its names.
bool SystemFile::IsAt(const std::string& path) {
  Handle there(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION mine, theirs;
  return there.valid() && GetFileInformationByHandle(reinterpret_cast<HANDLE>(native_), &mine) &&
         GetFileInformationByHandle(there.get(), &theirs) &&
         mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
}

}  // namespace swf
