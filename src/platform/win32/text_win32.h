#pragma once

#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace swf::win32 {

// `text` in the given code page (CP_ACP, CP_UTF8, ...) as UTF-16.
std::wstring Widen(std::string_view text, UINT code_page);

}  // namespace swf::win32
