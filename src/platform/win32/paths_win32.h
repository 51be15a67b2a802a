#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace swf::win32 {

// A path as the core hands it to the platform (UTF-8), in the form the ...W calls take; a path
// of MAX_PATH characters or more in its "\\?\" form, which has no such limit.
std::wstring WidePath(const std::string& path);

}  // namespace swf::win32
