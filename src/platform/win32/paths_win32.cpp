#include "platform/win32/paths_win32.h"

#include "platform/system_primitives.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/handle_win32.h"
#include "platform/win32/text_win32.h"

namespace swf::win32 {
namespace {

// `path` made absolute and normalised the way Windows opens it ("." and "..", "/" as "\",
// trailing dots and blanks of a name dropped); `path` itself if that fails.
std::wstring FullPath(const std::wstring& path) {
  const std::wstring full = GrownText([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
  return full.empty() ? path : full;
}

// `full` in the form that is not cut at MAX_PATH characters, when it is that long.
std::wstring WithoutLengthLimit(const std::wstring& full) {
  if (full.size() < MAX_PATH || full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
    return full;
  }
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

// The path Windows reaches `file` by, every link and drive mapping resolved; empty where the
// system cannot say (Windows XP has no such call; it has no file links either).
std::wstring FinalPathOf(HANDLE file) {
  using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const auto final_path = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
  if (final_path == nullptr) return {};
  return GrownText(
      [&](wchar_t* buffer, DWORD size) { return final_path(file, buffer, size, VOLUME_NAME_DOS); });
}

// The file a write to `given` reaches: for an existing file its final path, every link on the
// way followed (a link shared from Linux is written at its target and locked there, as the Linux
// build does, and stays a link); `given` itself for a missing file. Refuses with "Dateizugriff
// verweigert" a name that is neither a file, a folder nor missing: a link to nothing, which
// Windows shows as missing, though a new file would take the link's place.
std::wstring WriteTarget(const std::wstring& given) {
  if (GetFileAttributesW(given.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return given;
    // Making the file exclusively, and dropping it at once, tells the two kinds of missing apart.
    Handle probe(CreateFileW(
        given.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe.valid()) return given;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return given;
    // This runs before the lock is taken, while another run may be putting a new file in the
    // target's place (the name is missing for a moment): a name still missing after the probe
    // met something there is a link to nothing; a file there now is the target.
    if (GetFileAttributesW(given.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) throw Failure::AccessDenied();
      return given;
    }
  }
  Handle file(CreateFileW(given.c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return given;
  const std::wstring final_path = FinalPathOf(file.get());
  return final_path.empty() ? given : final_path;
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  const std::wstring wide = Widen(path, CP_UTF8);
  if (wide.size() < MAX_PATH) return wide;
  return WithoutLengthLimit(FullPath(wide));
}

}  // namespace swf::win32

namespace swf {

using namespace win32;

// The name is the one the folder holds: an 8.3 short name or another case finds the file's long
// name, so every spelling of one file gives one place, one lock file and one set of leftovers.
Primitives::Place SystemPrimitives::PlaceOf(const std::string& path) {
  const std::wstring full = FullPath(WriteTarget(WidePath(path)));
  const size_t separator = full.find_last_of(L"\\/");
  std::wstring name = separator == std::wstring::npos ? full : full.substr(separator + 1);
  if (!name.empty() && full.find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(full.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      name = found.cFileName;
      FindClose(search);
    }
  }
  Place place;
  place.folder = ToUtf8(separator == std::wstring::npos ? L"." : full.substr(0, separator));
  place.name = ToUtf8(name);
  // No name (the path ends with a separator): the path itself, which names a folder.
  place.path = name.empty() ? ToUtf8(full) : PathBeside(place, place.name);
  return place;
}

std::string SystemPrimitives::PathBeside(const Place& place, std::string_view name) {
  std::string path = place.folder;
  path += '\\';
  path += name;
  return path;
}

}  // namespace swf
