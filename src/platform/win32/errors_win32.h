#pragma once

#include "platform/failure.h"
#include "platform/win32/windows_api.h"

namespace swf::win32 {

// The program's failure (see FileErrorMessage) for a Windows error: its code, but disk full (both
// of its Windows codes) becomes 101, "Zu wenig Speicherplatz".
Failure FailureFor(DWORD error);

[[noreturn]] inline void Fail(DWORD error = GetLastError()) { throw FailureFor(error); }

}  // namespace swf::win32
