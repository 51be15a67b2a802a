#include "platform/win32/files_win32.h"

#include <algorithm>
#include <string_view>

#include "platform/failure.h"
#include "platform/side_file_names.h"
#include "platform/win32/handle.h"
#include "platform/win32/path_win32.h"

namespace swf::win32 {
namespace {

constexpr DWORD kReplaceWaitMs = 2000;  // how long a reader may keep the old file open
constexpr DWORD kReplaceRetryMs = 25;
// What a list keeps of its attributes when it is rewritten (the archive bit marks the change).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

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

// A temporary file beside the list, and the name the old list has for a moment while the
// temporary one takes its place. Both are names the lock's clean-up knows as leftovers.
struct TempFile {
  std::wstring path;
  std::wstring backup;
};

// Writes all of `content` to `file` at its position; the Windows error, or ERROR_SUCCESS.
DWORD WriteAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    content.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

// Writes `content` to a new file beside `target` into `temp`. Returns the Windows error of
// making the file, leaving no file behind; throws on any later failure, also leaving none.
DWORD WriteTempBeside(const std::wstring& target, const std::string& content, TempFile& temp) {
  const ListPlace place = PlaceOf(target);
  for (unsigned attempt = 0;; ++attempt) {
    const std::string unique =
        std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    temp.path = place.folder + L"\\" + WideFromUtf8(TempFileName(place.base, unique));
    temp.backup = place.folder + L"\\" + WideFromUtf8(TempFileName(place.base, unique + "-old"));
    Handle file(CreateFileW(temp.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS && attempt < 100) continue;
      return error;
    }
    DWORD error = WriteAll(file.get(), content);
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
    if (error == ERROR_SUCCESS && !CloseHandle(file.Release())) error = GetLastError();
    if (error == ERROR_SUCCESS) return error;
    file.Close();
    DeleteFileW(temp.path.c_str());
    Fail(error);
  }
}

// For a list whose folder refuses a temporary file: the new content written over the old, the
// file cut to its length and flushed (the lock holds off other runs meanwhile). A crash in the
// middle can leave a torn list; nothing else can be done there. False when the list cannot be
// opened for writing either.
bool WriteInPlace(const std::wstring& target, const std::string& content) {
  Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return false;
  DWORD error = WriteAll(file.get(), content);
  if (error == ERROR_SUCCESS && !SetEndOfFile(file.get())) error = GetLastError();
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
  if (error != ERROR_SUCCESS) Fail(error);
  return true;
}

// Moves the temporary file to the list's name, over whatever file has that exact name.
DWORD MoveOverList(const TempFile& temp, const std::wstring& target) {
  if (MoveFileExW(temp.path.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

// True when the folder of `place` holds another name that differs from the list's only in case
// (a folder shared with Linux). Windows finds either by either spelling, so a list moved aside
// could not get its own name back: the other file would answer to it.
bool HasCaseTwin(const ListPlace& place) {
  std::wstring name = WideFromUtf8(place.base);
  if (name.empty()) return false;
  std::wstring pattern = name;
  pattern.back() = L'?';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((place.folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  bool twin = false;
  do {
    std::wstring other = found.cFileName;
    if (other == WideFromUtf8(place.base)) continue;
    CharUpperBuffW(other.data(), static_cast<DWORD>(other.size()));
    twin = other == name;
  } while (!twin && FindNextFileW(search, &found));
  FindClose(search);
  return twin;
}

// Puts the temporary file in the place of the existing list so that the list keeps what it
// had. Whenever this reports an error the old list is at its place again, or, where even that
// failed, in the backup file, which the next run's clean-up puts back.
DWORD PutInPlaceOfList(const TempFile& temp, const std::wstring& target) {
  if (ReplaceFileW(target.c_str(), temp.path.c_str(), temp.backup.c_str(),
                   REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
    DeleteFileW(temp.backup.c_str());
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  // Whatever the error (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 says so; Wine reports others), the
  // old list may sit under the backup name now: it goes back where the list is missing. The
  // move replaces nothing, so a list in place stays.
  if (GetFileAttributesW(temp.backup.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !MoveFileExW(temp.backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD restore_error = GetLastError();
    // Something answers to the list's name already: the backup stays for the clean-up, which
    // removes it only where the list is there under its exact name.
    if (restore_error != ERROR_ALREADY_EXISTS && restore_error != ERROR_FILE_EXISTS) {
      DeleteFileW(temp.path.c_str());
      Fail(restore_error);
    }
  }
  // The list went away meanwhile (a run without the lock): a new list, then.
  if (error == ERROR_FILE_NOT_FOUND && !IsRegularFile(Attributes(target))) {
    return MoveOverList(temp, target);
  }
  return error;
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
  const std::wstring given = WriteTarget(path);
  const DWORD attributes = Attributes(given);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    Fail(ERROR_ACCESS_DENIED);
  }
  // An existing list by the name it has in its folder: replacing it moves the old one away
  // first, and a short 8.3 spelling would then name a new file (where short names are made up,
  // as on a Samba share) instead of the list.
  const ListPlace place = PlaceOf(given);
  const std::wstring target = attributes == INVALID_FILE_ATTRIBUTES || place.base.empty()
                                  ? given
                                  : place.folder + L"\\" + WideFromUtf8(place.base);
  TempFile temp;
  const DWORD temp_error = WriteTempBeside(target, content, temp);
  if (temp_error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      WriteInPlace(target, content)) {
    return;
  }
  if (temp_error != ERROR_SUCCESS) Fail(temp_error);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // The list keeps its attributes; ReplaceFileW copies them, as it keeps the ACL, owner,
    // encryption and creation time, but not every system does: set them on the new file too.
    const DWORD kept = attributes & kKeptAttributes;
    SetFileAttributesW(temp.path.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  }
  // Beside a file whose name differs only in case, the list is not moved aside: the new one is
  // moved over it, which finds the list by its exact name.
  const bool by_move = attributes == INVALID_FILE_ATTRIBUTES || HasCaseTwin(place);
  // Windows refuses to replace a file another program holds open (a movie reading the list):
  // try again for a while before giving up.
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD error = by_move ? MoveOverList(temp, target) : PutInPlaceOfList(temp, target);
    if (error == ERROR_SUCCESS) return;
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                      error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                      error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    // Unsigned difference: right across the wrap of the tick count.
    if (held && IsRegularFile(Attributes(target)) && GetTickCount() - start < kReplaceWaitMs) {
      Sleep(kReplaceRetryMs);
      continue;
    }
    DeleteFileW(temp.path.c_str());
    Fail(held ? ERROR_ACCESS_DENIED : error);
  }
}

}  // namespace swf::win32
