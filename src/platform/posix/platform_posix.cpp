// The POSIX system's view of the process: arguments, current directory, names and text.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/errors_posix.h"
#include "platform/system_platform.h"

namespace swf {

SystemPlatform::SystemPlatform(int argc, char** argv) {
  // A write beyond the file size limit (ulimit -f) then fails with EFBIG and is reported like any
  // failed write, instead of the signal ending the run without a word.
  signal(SIGXFSZ, SIG_IGN);
  for (int i = 0; i < argc; ++i) {
    if (i == 0 || argv[i][0] != '\0') args_.emplace_back(argv[i]);
  }
  if (args_.empty()) args_.emplace_back("swfhelper");
}

std::string SystemPlatform::CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // A current directory that was removed has no name any more: no file can be named in it.
    if (errno == ENOENT) throw Failure::BadName();
    if (errno != ERANGE) throw posix::FailureFor(errno, ".", posix::Side::kRead);
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string SystemPlatform::NativeFileName(const std::string& name) {
  std::string native = name;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// Arguments and files hold the same bytes.
std::string SystemPlatform::FileText(const std::string& argument) { return argument; }

}  // namespace swf
