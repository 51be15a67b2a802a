#include "platform/win32/lock_win32.h"

#include "platform/side_file_names.h"
#include "platform/win32/files_win32.h"
#include "platform/win32/handle.h"
#include "platform/win32/path_win32.h"
#include "platform/win32/text_win32.h"

namespace swf::win32 {
namespace {

constexpr DWORD kLockWaitMs = 5000;
constexpr DWORD kLockPollMs = 5;
// Where a list locks itself when no lock file can be made: byte 2^62, beyond any data.
constexpr DWORD kListLockOffsetHigh = 0x40000000;

// The byte-range lock on the first byte of the lock file; the system (or the file server) drops
// it when the handle is closed, also when the process dies.
class FileLock : public Platform::Lock {
 public:
  explicit FileLock(HANDLE file) : file_(file) {}

 private:
  Handle file_;
};

// Opens the lock file (`disposition` OPEN_ALWAYS: creates it when missing, telling whether it
// did through `created`); refuses a reparse point in its place. Null when it cannot be opened
// because nothing may be created there or, for OPEN_EXISTING, when there is none.
HANDLE OpenLockFile(const std::wstring& path, DWORD disposition, bool* created = nullptr) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return nullptr;
    if (disposition == OPEN_EXISTING && error == ERROR_FILE_NOT_FOUND) return nullptr;
    Fail(error);
  }
  if (created != nullptr) *created = GetLastError() != ERROR_ALREADY_EXISTS;
  Handle owned(file);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) Fail();
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(ERROR_ACCESS_DENIED);
  }
  return owned.Release();
}

// Throws Failure::Locked() once the bounded wait that began at `start` is over.
void CheckWait(DWORD start) {
  // Unsigned difference: right across the wrap of the tick count.
  if (GetTickCount() - start >= kLockWaitMs) throw Failure::Locked();
}

// Takes the exclusive lock of one byte, at offset `offset_high` * 2^32, within the bounded wait
// that began at `start`. False when the file system has no byte-range locks.
bool TakeLock(HANDLE file, DWORD offset_high, DWORD start) {
  for (;;) {
    OVERLAPPED at{};
    at.OffsetHigh = offset_high;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return false;
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) Fail(error);
    CheckWait(start);
    Sleep(kLockPollMs);
  }
}

// The list opened for its own lock (a handle that may write, so that the lock is exclusive on
// every system); null when it is missing or may not be written.
HANDLE OpenListForLock(const std::wstring& list) {
  const HANDLE file = CreateFileW(list.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// True when `file` is the file at `path` (not one a rename has put in its place since).
bool IsFileAt(HANDLE file, const std::wstring& path) {
  Handle there(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION mine, theirs;
  return there.valid() && GetFileInformationByHandle(file, &mine) &&
         GetFileInformationByHandle(there.get(), &theirs) &&
         mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
}

// True when the folder holds the list under exactly its name `base` (Windows also finds a file
// whose name differs in case, which is another file in a folder shared with Linux).
bool ListIsThere(const ListPlace& place) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileW((place.folder + L"\\" + WideFromUtf8(place.base)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool there = false;
  do {
    there = ToUtf8(found.cFileName) == place.base;
  } while (!there && FindNextFileW(search, &found));
  FindClose(search);
  return there;
}

// Removes temporary files that runs on this list left behind when they were killed. Only names
// of exactly that form, only regular files, never the list itself. The old list that a replace
// moved aside (a name ending "-old") is the list while the list is missing: it is put back,
// never removed.
void RemoveLeftovers(const ListPlace& place) {
  const std::wstring pattern = place.folder + L"\\." + WideFromUtf8(ShortBase(place.base)) + L".*";
  const std::wstring list = place.folder + L"\\" + WideFromUtf8(place.base);
  const std::string backup_end = std::string("-old") + std::string(kTempFileSuffix);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = ToUtf8(found.cFileName);
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    if (name == place.base || !IsTempFileName(name, place.base)) continue;
    const std::wstring leftover = place.folder + L"\\" + found.cFileName;
    if (name.ends_with(backup_end) && !ListIsThere(place)) {
      // Replaces nothing: where the name is taken, the backup stays for a later run.
      MoveFileExW(leftover.c_str(), list.c_str(), MOVEFILE_WRITE_THROUGH);
      continue;
    }
    DeleteFileW(leftover.c_str());  // one that cannot go now goes another time
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::unique_ptr<Platform::Lock> LockFileAt(const std::string& path) {
  const DWORD start = GetTickCount();
  const ListPlace place = PlaceOf(WriteTarget(path));
  // No file name, nothing to lock: the file call itself says what is wrong.
  if (place.base.empty()) return nullptr;
  const std::wstring list = place.folder + L"\\" + WideFromUtf8(place.base);
  const std::wstring lock_path = place.folder + L"\\" + WideFromUtf8(LockFileName(place.base));
  for (;;) {
    bool created = false;
    Handle file(OpenLockFile(lock_path, OPEN_ALWAYS, &created));
    if (file.valid()) {
      if (!TakeLock(file.get(), 0, start)) return nullptr;
      // Runs that found no lock file lock the list itself (below): wait for any that began
      // before this lock file was made.
      if (created) {
        Handle in_place(OpenListForLock(list));
        if (in_place.valid()) TakeLock(in_place.get(), kListLockOffsetHigh, start);
      }
      RemoveLeftovers(place);
      return std::make_unique<FileLock>(file.Release());
    }
    // No lock file can be made here. One that exists but may not be opened: no lock for us.
    if (GetFileAttributesW(lock_path.c_str()) != INVALID_FILE_ATTRIBUTES) return nullptr;
    // The list is written in place then; it is locked itself, beyond any data, so that readers
    // are never held up.
    Handle own(OpenListForLock(list));
    if (!own.valid() || !TakeLock(own.get(), kListLockOffsetHigh, start)) return nullptr;
    const bool still_there = IsFileAt(own.get(), list);
    Handle appeared(still_there ? OpenLockFile(lock_path, OPEN_EXISTING) : nullptr);
    if (still_there && !appeared.valid()) return std::make_unique<FileLock>(own.Release());
    // Replaced meanwhile, or a lock file has appeared: let go and start again.
    CheckWait(start);
  }
}

}  // namespace swf::win32
