#include "platform/win32/errors_win32.h"

#include "platform/failure.h"

namespace swf::win32 {

int ErrorCode(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 101;
    default:
      return static_cast<int>(error);
  }
}

void Fail(DWORD error) { throw Failure::File(ErrorCode(error)); }

}  // namespace swf::win32
