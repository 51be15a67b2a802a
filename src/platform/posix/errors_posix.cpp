#include "platform/posix/errors_posix.h"

#include <sys/stat.h>

#include "platform/posix/paths_posix.h"

namespace swf::posix {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for the error codes that have a message of their own (see FileErrorMessage).
bool HasOwnMessage(int code) {
  return (code >= 2 && code <= 5) || code == 8 || (code >= 100 && code <= 106);
}

int CodeFor(int error, const std::string& path, Side side) {
  switch (error) {
    case ENOENT:
      return IsDirectory(DirectoryOf(path)) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    case ENOMEM:
      return 8;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return 101;
    case EIO:
      return side == Side::kWrite ? 29 : 30;  // write fault, read fault
    default:
      // Any other errno is shown by its number, unless that number would read as one of the
      // codes above (EIO is 5, access denied): then it is a general failure.
      return HasOwnMessage(error) ? 31 : error;
  }
}

}  // namespace

Failure FailureFor(int error, const std::string& path, Side side) {
  return Failure::File(CodeFor(error, path, side));
}

}  // namespace swf::posix
