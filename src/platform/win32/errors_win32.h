#pragma once

#include "platform/win32/windows_api.h"

namespace swf::win32 {

// The program's error code for a Windows error: the code itself, but disk full (both of its
// Windows codes) becomes 101, "Zu wenig Speicherplatz".
int ErrorCode(DWORD error);

// Throws the file failure for a Windows error code.
[[noreturn]] void Fail(DWORD error = GetLastError());

}  // namespace swf::win32
