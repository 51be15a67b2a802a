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

// Moves the temporary file to where no list is yet.
DWORD PutInPlaceOfNothing(const TempFile& temp, const std::wstring& target) {
  if (MoveFileExW(temp.path.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

// Puts the temporary file in the place of the existing list so that the list keeps what it
// had. Whenever this reports an error the old list is whole at its place again.
DWORD PutInPlaceOfList(const TempFile& temp, const std::wstring& target) {
  if (ReplaceFileW(target.c_str(), temp.path.c_str(), temp.backup.c_str(),
                   REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
    DeleteFileW(temp.backup.c_str());
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      // The old list has its backup name and the new one could not take its place: the old one
      // goes back. Should even that fail, the old content stays in the backup file.
      if (!MoveFileExW(temp.backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD restore_error = GetLastError();
        DeleteFileW(temp.path.c_str());
        Fail(restore_error);
      }
      return error;
    case ERROR_FILE_NOT_FOUND:
      // The list went away meanwhile (a run without the lock): a new list, then.
      if (!IsRegularFile(Attributes(target))) return PutInPlaceOfNothing(temp, target);
      return error;
    default:
      // Also ERROR_UNABLE_TO_REMOVE_REPLACED and ERROR_UNABLE_TO_MOVE_REPLACEMENT: both files
      // keep their names.
      return error;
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
  const std::wstring given = WidePath(path);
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
  // Windows refuses to replace a file another program holds open (a movie reading the list):
  // try again for a while before giving up.
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD error = attributes != INVALID_FILE_ATTRIBUTES ? PutInPlaceOfList(temp, target)
                                                              : PutInPlaceOfNothing(temp, target);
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
