/*
 * Converts text between UTF-16 and a code page, fetches system text of unknown length, and tells
 * whether the ANSI code page holds a character. Both conversions call Windows twice, first to
 * measure and then to fill a string of exactly that size.
 */
#include "platform/win32/text_win32.h"

#include <algorithm>

namespace swf::win32 {
namespace {

std::string Narrow(std::wstring_view text, UINT code_page) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::wstring Widen(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string ToUtf8(std::wstring_view text) { return Narrow(text, CP_UTF8); }

std::string ToAnsi(std::wstring_view text) { return Narrow(text, CP_ACP); }

std::wstring GrownText(const std::function<DWORD(wchar_t* buffer, DWORD size)>& call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    // Some calls return the size they need, others, like GetModuleFileNameW, just the buffer size
    // when the text was cut. Doubling covers the second kind: 260 returned for 260 grows to 520
    // instead of looping forever.
    text.resize(std::max<size_t>(length, text.size() * 2));
  }
}

bool AnsiHas(wchar_t c) {
  // For UTF-8 the call below does not accept a pointer for `lacks`. UTF-8 holds every character
  // except a lone surrogate.
  if (GetACP() == CP_UTF8) return c < 0xD800 || c > 0xDFFF;
  char bytes[4];
  BOOL lacks = FALSE;
  // Without this flag a look-alike would count as held, such as "L" for "Ł" in code page 1252.
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, sizeof bytes,
                                         nullptr, &lacks);
  return length > 0 && !lacks;
}

}  // namespace swf::win32
