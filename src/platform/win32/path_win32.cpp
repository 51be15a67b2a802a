#include "platform/win32/path_win32.h"

#include "platform/win32/files_win32.h"
#include "platform/win32/handle.h"
#include "platform/win32/text_win32.h"

namespace swf::win32 {
namespace {

// The core's paths are UTF-8: the platform takes the command line and the current directory in
// UTF-16 and hands them on in UTF-8, so no name is ever squeezed into the ANSI code page.
constexpr UINT kPathCodePage = CP_UTF8;

// `path` made absolute and normalised the way Windows opens it ("." and "..", "/" as "\",
// trailing dots and blanks of a name dropped); `path` itself if that fails.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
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
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        final_path(file, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

}  // namespace

std::wstring WriteTarget(const std::string& path) {
  const std::wstring given = WidePath(path);
  const DWORD attributes = GetFileAttributesW(given.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Missing, as far as Windows can see. A link to a missing file looks so too (Wine shows a
    // Linux link by its target), yet a new file would take the link's place: such a name is
    // refused. Making the file exclusively and dropping it at once tells the two apart.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return given;
    Handle probe(CreateFileW(
        given.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!probe.valid()) {
      const DWORD probe_error = GetLastError();
      if (probe_error == ERROR_FILE_EXISTS || probe_error == ERROR_ALREADY_EXISTS) {
        Fail(ERROR_ACCESS_DENIED);
      }
    }
    return given;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) Fail(ERROR_ACCESS_DENIED);
  Handle file(CreateFileW(given.c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return given;
  const std::wstring final_path = FinalPathOf(file.get());
  return final_path.empty() ? given : final_path;
}

std::wstring WidePath(const std::string& path) {
  const std::wstring wide = Widen(path, kPathCodePage);
  if (wide.size() < MAX_PATH) return wide;
  return WithoutLengthLimit(FullPath(wide));
}

std::wstring WideFromUtf8(std::string_view text) { return Widen(text, CP_UTF8); }

ListPlace PlaceOf(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  const size_t separator = full.find_last_of(L"\\/");
  ListPlace place;
  place.folder = separator == std::wstring::npos ? L"." : full.substr(0, separator);
  std::wstring name = separator == std::wstring::npos ? full : full.substr(separator + 1);
  // The name the folder holds: an 8.3 short name or another case finds the file's long name.
  if (!name.empty() && full.find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(full.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      name = found.cFileName;
      FindClose(search);
    }
  }
  place.base = ToUtf8(name);
  return place;
}

}  // namespace swf::win32
