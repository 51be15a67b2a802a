#pragma once

#include <sys/types.h>

#include <functional>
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
  // Limits of the run: the largest file it may write (ulimit -f), and the largest address space
  // (ulimit -v; not applied in a sanitizer build, which needs a vast address space of its own).
  std::optional<long> file_size_limit;
  std::optional<long> memory_limit;
  // Standard output goes to this file (e.g. /dev/full) instead of being collected.
  std::optional<std::string> stdout_path;
  // The run starts in `cwd` after it has been removed (its directory has no name any more).
  bool remove_cwd = false;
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
  // Whether the run ends within `seconds` (a bound for a run that might hang, not a time it
  // must keep); it is still to be waited for.
  bool EndsWithin(int seconds);
  // Whether the run stops itself (see StopAtLockAttempt) within `seconds`, a bound for a run
  // that hangs; false as soon as it ends without having stopped.
  bool StopsWithin(int seconds);
  void Continue();  // SIGCONT: a stopped run goes on
  // True when the run was ended by SIGKILL (known after Wait).
  bool killed() const { return killed_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool killed_ = false;
};

RunResult Execute(const Launch& launch);

// Makes the run stop itself (through the fault library) just before its `nth` attempt to take a
// byte lock, or just after it with `after`. A run seen stopped has come that far, whatever the
// clock says: it has tried the lock nth - 1 (or nth) times. A run beside whose list a lock file
// is or can be made, and that gets every lock at once, tries twice (the lock file, then the list
// lock; Lock.ListsInOneFolderDoNotWaitForEachOther shows it), so one stopped before its third
// attempt has found a lock taken and is waiting for it.
void StopAtLockAttempt(Launch& launch, int nth, bool after = false);

// Waits until `condition` holds, checking often, for at most `seconds`; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, int seconds);

// True once the process has stopped (state T in /proc/<pid>/stat).
bool Stopped(pid_t pid);

// True while the process has the file at `path` open (as /proc/<pid>/fd shows).
bool HasOpen(pid_t pid, const std::string& path);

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
