// Holds the lock of a list for the Windows tests, through the program's own platform code.
//   lock_holder.exe PATH RELEASE  takes the lock of PATH, writes "locked" on stdout, keeps the
//                                 lock until the file RELEASE exists or the folder it would be
//                                 in is gone (the test ended without it); at most ten minutes, a
//                                 bound for a forgotten helper that no test run comes near
//   lock_holder.exe --short PATH  writes PATH's 8.3 spelling on stdout
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--short") == 0) {
    char buffer[MAX_PATH];
    const DWORD length = GetShortPathNameA(argv[2], buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    std::printf("%s\n", buffer);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: lock_holder PATH RELEASE | --short PATH\n");
    return 2;
  }
  try {
    const auto lock = swf::MakeSystemPlatform(0, nullptr)->LockFile(argv[1]);
    std::printf(lock != nullptr ? "locked\n" : "unlocked\n");
    std::fflush(stdout);
    const std::string release = argv[2];
    const size_t slash = release.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : release.substr(0, slash);
    for (int waited = 0; waited < 600000; waited += 20) {
      if (GetFileAttributesA(release.c_str()) != INVALID_FILE_ATTRIBUTES) break;
      if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) break;
      Sleep(20);
    }
  } catch (const swf::Failure& failure) {
    std::printf("%s\n", failure.Message().c_str());
    return 1;
  }
  return 0;
}
