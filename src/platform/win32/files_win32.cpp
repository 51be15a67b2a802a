// The primitives that look at, read and write files: the replace by ReplaceFileW and the pieces
// of the write in place.
#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/side_file_names.h"
#include "platform/system_primitives.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/handle_win32.h"
#include "platform/win32/paths_win32.h"
#include "platform/win32/text_win32.h"

namespace swf::win32 {
namespace {

// What a target keeps of its attributes when it is rewritten (the archive bit marks the change).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD Attributes(const std::string& path) { return GetFileAttributesW(WidePath(path).c_str()); }

bool IsRegularFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void MoveTo(HANDLE file, uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) Fail();
}

// Writes all of `bytes` to `file` at its position.
void WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) Fail();
    if (written == 0) throw Failure::DiskFull();
    bytes.remove_prefix(written);
  }
}

// The rest of `file` from its position.
std::string ReadRest(HANDLE file, size_t expected) {
  std::string content(expected, '\0');
  size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(content.size() + 4096);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - filled, 1 << 20));
    DWORD got = 0;
    if (!::ReadFile(file, content.data() + filled, chunk, &got, nullptr)) Fail();
    if (got == 0) break;
    filled += got;
  }
  content.resize(filled);
  return content;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The name the old target has for a moment while the temporary file `temp` takes its place; a
// temporary name too, so that the clean-up knows it (and puts it back where the target is missing).
// One no file has: an earlier backup of this name may still be there, removed but open in a
// reader of the old list (a deleted file keeps its name until its last handle is closed), or
// kept by an earlier try of this run because something answered to the target's name then.
std::wstring FreeBackupName(const std::wstring& temp) {
  const size_t suffix = temp.size() - kTempFileSuffix.size();
  const std::wstring mark = Widen(kBackupMark, CP_UTF8);
  for (unsigned n = 0;; ++n) {
    const std::wstring count = n == 0 ? L"" : Widen("-" + std::to_string(n), CP_UTF8);
    std::wstring backup = temp.substr(0, suffix) + count + mark + temp.substr(suffix);
    if (!Exists(backup) || n == 99) return backup;
  }
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// True when the folder holds another name that differs from the target's only in case (a folder
// shared with Linux). Windows finds either by either spelling, so a target moved aside could not
// get its own name back: the other file would answer to it.
bool HasCaseTwin(Primitives& system, const Primitives::Place& place) {
  const std::wstring upper = Upper(Widen(place.name, CP_UTF8));
  bool twin = false;
  system.ForEachNameIn(place.folder, [&](const std::string& name) {
    twin = twin || (name != place.name && Upper(Widen(name, CP_UTF8)) == upper);
  });
  return twin;
}

// Moves the temporary file to the target's name, over whatever file has that exact name.
DWORD MoveOver(const std::wstring& temp, const std::wstring& target) {
  if (MoveFileExW(temp.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

// Puts the temporary file in the place of the existing target so that it keeps what it
// had. Whenever this reports an error the old target is at its place again, or, where even that
// failed, in a backup file, which the next run's clean-up puts back.
DWORD ReplaceExisting(const std::wstring& temp, const std::wstring& target) {
  const std::wstring backup = FreeBackupName(temp);
  if (ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_WRITE_THROUGH, nullptr,
                   nullptr)) {
    DeleteFileW(backup.c_str());
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  if (Exists(backup)) {
    // The old target is moved aside and the new one is not in its place (the error says so, or
    // Wine reports another): the move is finished here. It replaces nothing.
    if (Exists(temp) && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      DeleteFileW(backup.c_str());
      return ERROR_SUCCESS;
    }
    // Else the old target goes back where the target is missing.
    if (!MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD restore_error = GetLastError();
      // Something answers to the target's name already: the backup stays for the clean-up, which
      // removes it only where the target is there under its exact name.
      if (restore_error != ERROR_ALREADY_EXISTS && restore_error != ERROR_FILE_EXISTS) {
        Fail(restore_error);
      }
    }
  }
  // The target went away meanwhile (a run without the lock, or a try before this one that could
  // not put it back): a new target, then.
  if (error == ERROR_FILE_NOT_FOUND && !Exists(target)) return MoveOver(temp, target);
  return error;
}

}  // namespace

}  // namespace swf::win32

namespace swf {

using namespace win32;

Primitives::Kind SystemPrimitives::KindOf(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Kind::kMissing;
    Fail(error);
  }
  return IsRegularFile(attributes) ? Kind::kRegular : Kind::kOther;
}

// Windows has the read-only attribute; what the file's ACL allows shows when it is opened. (Wine
// replaces a read-only file where Windows refuses: checked here, both behave alike.)
bool SystemPrimitives::MayWrite(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::string SystemPrimitives::ReadFile(const std::string& path) {
  Handle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) Fail();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) Fail();
  return ReadRest(file.get(), static_cast<size_t>(size.QuadPart));
}

Primitives::TempFile SystemPrimitives::MakeTempFile(const Place& target, bool) {
  for (unsigned attempt = 0;; ++attempt) {
    const std::string unique =
        std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    TempFile temp;
    temp.path = PathBeside(target, TempFileName(target.name, unique));
    const HANDLE file = CreateFileW(WidePath(temp.path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      temp.file = FileOf(file);
      return temp;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS && attempt < 100) continue;
    // The folder refuses new files (a folder under Program Files where only a score list is
    // writable, a read-only medium).
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return {};
    Fail(error);
  }
}

Primitives::Put SystemPrimitives::PutInPlace(const std::string& temp, const Place& target,
                                             bool target_exists) {
  const std::wstring temp_path = WidePath(temp);
  const std::wstring target_path = WidePath(target.path);
  if (target_exists) {
    // The target keeps its attributes; ReplaceFileW copies them, as it keeps the ACL, owner,
    // encryption and creation time, but not every system does: set them on the new file too.
    const DWORD kept = Attributes(target.path) & kKeptAttributes;
    SetFileAttributesW(temp_path.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  }
  // Beside a file whose name differs only in case, the target is not moved aside: the new one is
  // moved over it, which finds the target by its exact name.
  const bool by_move = !target_exists || HasCaseTwin(*this, target);
  const DWORD error =
      by_move ? MoveOver(temp_path, target_path) : ReplaceExisting(temp_path, target_path);
  if (error == ERROR_SUCCESS) return Put::kDone;
  // Held: a reader (a movie) has the target or its backup name open, or a name answered for a
  // moment. Windows refuses to replace a file another program holds open.
  const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                    error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                    error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
                    error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
  if (!held) Fail(error);
  // A target that is missing now sits in a backup: the next try puts the new one in its place.
  const DWORD attributes = Attributes(target.path);
  if (attributes != INVALID_FILE_ATTRIBUTES && !IsRegularFile(attributes))
    throw Failure::AccessDenied();
  return Put::kBusy;
}

std::unique_ptr<OpenFile> SystemPrimitives::OpenInPlace(const std::string& target) {
  const HANDLE file =
      CreateFileW(WidePath(target).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail();
  return FileOf(file);
}

SystemFile::~SystemFile() { const Handle closing(reinterpret_cast<HANDLE>(native_)); }

std::string SystemFile::ReadAll() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(native_), &size)) Fail();
  MoveTo(reinterpret_cast<HANDLE>(native_), 0);
  return ReadRest(reinterpret_cast<HANDLE>(native_), static_cast<size_t>(size.QuadPart));
}

void SystemFile::WriteAt(uint64_t offset, std::string_view bytes) {
  MoveTo(reinterpret_cast<HANDLE>(native_), offset);
  WriteAll(reinterpret_cast<HANDLE>(native_), bytes);
}

// Setting the end of the file allocates its room: a full disk says so here, before any old byte
// is overwritten.
void SystemFile::Reserve(uint64_t size) { Cut(size); }

void SystemFile::Cut(uint64_t size) {
  MoveTo(reinterpret_cast<HANDLE>(native_), size);
  if (!SetEndOfFile(reinterpret_cast<HANDLE>(native_))) Fail();
}

void SystemFile::Flush() {
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(native_))) Fail();
}

void SystemFile::Close() {
  if (!CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, -1)))) Fail();
}

}  // namespace swf
