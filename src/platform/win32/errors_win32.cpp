/*
 * Maps Windows error codes to the Failure that Fail throws, giving a full disk one number.
 */
#include "platform/win32/errors_win32.h"

namespace swf::win32 {

Failure FailureFor(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Failure::File(101);
    default:
      return Failure::File(static_cast<int>(error));
  }
}

}  // namespace swf::win32
