#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"

namespace swf::reliability {

using e2e::RunResult;

// How to start the program under test (SWFHELPER_EXE) for one run.
struct Launch {
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;  // set on top of this process's own
  std::optional<uid_t> uid;                              // run as this user (and group gid)
  gid_t gid = 0;
  std::optional<mode_t> umask;
  bool preload_fault_shim = false;  // LD_PRELOAD the fault library
  // A program built with AddressSanitizer looks for leaks at exit, which makes every run several
  // times slower; bulk runs may turn that off (the other tests keep it).
  bool leak_check = true;
  // Limits of the run: the largest file it may write (ulimit -f), and the largest memory it may
  // ask for (the address space; in a sanitizer build, which needs a vast address space of its
  // own, the largest single allocation instead).
  std::optional<long> file_size_limit;
  std::optional<long> memory_limit;
  // Standard output goes to this file (e.g. /dev/full) instead of being collected.
  std::optional<std::string> stdout_path;
};

// A started run whose output is collected when it is waited for.
class Child {
 public:
  explicit Child(const Launch& launch);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void Kill();  // SIGKILL
  // Waits for the end. status is -1 when the run was ended by a signal.
  RunResult Wait();
  // True when the run was ended by SIGKILL (known after Wait).
  bool killed() const { return killed_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool killed_ = false;
};

RunResult Execute(const Launch& launch);

// A user and group that root can drop to (nobody), or nothing when this process is not root or
// cannot change its user. Permission bits only stop a process that is not root.
struct Unprivileged {
  uid_t uid;
  gid_t gid;
};
std::optional<Unprivileged> UnprivilegedUser();

// How many runs a bulk test makes: the environment variable when set, else `plain`, or `sanitized`
// when the program is built with sanitizers (each run then takes several times as long).
int RunCount(const char* variable, int plain, int sanitized);

// The names of the program's temporary files (".<name>.<unique>.swfhelper-tmp") in a directory.
std::vector<std::string> TempFilesIn(const std::string& dir);

}  // namespace swf::reliability
