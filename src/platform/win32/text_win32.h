#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace swf::win32 {

// `text` in the given code page (CP_ACP, CP_UTF8, ...) as UTF-16.
std::wstring Widen(std::string_view text, UINT code_page);

// UTF-16 `text` as UTF-8: every character kept. The form of the platform's argument text.
std::string ToUtf8(std::wstring_view text);

// UTF-16 `text` in the ANSI code page, as the system converts a command line for a program that
// reads it in ANSI: a character the code page lacks becomes its closest look-alike or "?".
std::string ToAnsi(std::wstring_view text);

// The text a system call writes into a buffer: `call(buffer, size)` returns the text's length
// when it fits (less than `size`), else at least `size`, or 0 when it fails (then empty, with the
// call's GetLastError). Asked again with a larger buffer until it fits.
std::wstring GrownText(const std::function<DWORD(wchar_t* buffer, DWORD size)>& call);

// True when the ANSI code page holds `c` itself (no look-alike, no "?").
bool AnsiHas(wchar_t c);

}  // namespace swf::win32
