#include "platform/win32/path_win32.h"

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

}  // namespace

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
