// A library preloaded into the program (LD_PRELOAD) that makes one system call fail or ends the
// process at a chosen moment, so the tests can see what a run leaves behind when the disk fills,
// the device fails or the run dies halfway through a write.
//
//   SWF_FAULT_CALL   which call: open, read (also pread), write (also pwrite), fsync, fchmod,
//   fchown, close, rename,
//                    mkstemp (also mkstemps), unlink, stat, or fcntl (only its calls that
//                    take a byte-range lock are counted)
//   SWF_FAULT_NTH    the how-manieth call of that kind is hit (1 = the first; default 1)
//   SWF_FAULT_ERRNO  the call fails with this errno value (close still closes, as Linux does);
//                    for write, "short" instead writes at most 7 bytes and reports that
//   SWF_FAULT_KILL   "before" or "after": the process sends itself SIGKILL before or after the
//                    call runs, instead of failing it; "stop": it stops itself (SIGSTOP) after
//                    the call, for the test to kill it there; "stop-before": it stops itself
//                    before the call, which runs once the test lets it go on (SIGCONT)
//   SWF_FAULT_MARK   a file that gets the line "hit" when the fault is injected, so that a test
//                    knows its fault was reached
//
// Only calls the program makes through the dynamic linker are seen: the C library's own internal
// calls (stdio writing to stderr, for one) are not counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

enum class Action { kNone, kFail, kShort, kKillBefore, kKillAfter, kStopAfter, kStopBefore };

struct Plan {
  bool loaded = false;
  const char* call = nullptr;
  long nth = 1;
  int error = 0;
  Action action = Action::kNone;
  long seen = 0;
};

Plan& ThePlan() {
  static Plan plan;
  if (!plan.loaded) {
    plan.loaded = true;
    plan.call = std::getenv("SWF_FAULT_CALL");
    if (const char* nth = std::getenv("SWF_FAULT_NTH")) plan.nth = std::strtol(nth, nullptr, 10);
    const char* error = std::getenv("SWF_FAULT_ERRNO");
    const char* kill = std::getenv("SWF_FAULT_KILL");
    if (kill != nullptr && std::strcmp(kill, "before") == 0) {
      plan.action = Action::kKillBefore;
    } else if (kill != nullptr && std::strcmp(kill, "after") == 0) {
      plan.action = Action::kKillAfter;
    } else if (kill != nullptr && std::strcmp(kill, "stop") == 0) {
      plan.action = Action::kStopAfter;
    } else if (kill != nullptr && std::strcmp(kill, "stop-before") == 0) {
      plan.action = Action::kStopBefore;
    } else if (error != nullptr && std::strcmp(error, "short") == 0) {
      plan.action = Action::kShort;
    } else if (error != nullptr) {
      plan.action = Action::kFail;
      plan.error = static_cast<int>(std::strtol(error, nullptr, 10));
    }
  }
  return plan;
}

void Mark() {
  const char* path = std::getenv("SWF_FAULT_MARK");
  if (path == nullptr) return;
  const int fd = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd < 0) return;
  syscall(SYS_write, fd, "hit\n", 4);
  syscall(SYS_close, fd);
}

// What to do with this call of `name`.
Action Decide(const char* name) {
  Plan& plan = ThePlan();
  if (plan.call == nullptr || std::strcmp(plan.call, name) != 0) return Action::kNone;
  if (++plan.seen != plan.nth) return Action::kNone;
  Mark();
  if (plan.action == Action::kKillBefore) kill(getpid(), SIGKILL);
  if (plan.action == Action::kStopBefore) kill(getpid(), SIGSTOP);
  return plan.action;
}

void KillIfAfter(Action action) {
  if (action == Action::kKillAfter) kill(getpid(), SIGKILL);
  if (action == Action::kStopAfter) kill(getpid(), SIGSTOP);
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Runs `real` unless the plan fails this call; then sets errno and returns `failed`.
template <typename Result, typename Real>
Result Wrap(const char* name, Result failed, Real real) {
  const Action action = Decide(name);
  if (action == Action::kFail) {
    errno = ThePlan().error;
    return failed;
  }
  const Result result = real();
  const int saved = errno;
  KillIfAfter(action);
  errno = saved;
  return result;
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  static const auto real = Next<int (*)(const char*, int, ...)>("open");
  return Wrap("open", -1, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  static const auto real = Next<int (*)(const char*, int, ...)>("open64");
  return Wrap("open", -1, [&] { return real(path, flags, mode); });
}

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  return Wrap("read", ssize_t{-1}, [&] { return real(fd, buffer, count); });
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const Action action = Decide("write");
  if (action == Action::kFail) {
    errno = ThePlan().error;
    return -1;
  }
  const size_t limit = action == Action::kShort && count > 7 ? 7 : count;
  const ssize_t result = real(fd, buffer, limit);
  KillIfAfter(action);
  return result;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return Wrap("read", ssize_t{-1}, [&] { return real(fd, buffer, count, offset); });
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  return Wrap("read", ssize_t{-1}, [&] { return real(fd, buffer, count, offset); });
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const Action action = Decide("write");
  if (action == Action::kFail) {
    errno = ThePlan().error;
    return -1;
  }
  const size_t limit = action == Action::kShort && count > 7 ? 7 : count;
  const ssize_t result = real(fd, buffer, limit, offset);
  KillIfAfter(action);
  return result;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  return pwrite(fd, buffer, count, static_cast<off_t>(offset));
}

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  return Wrap("fsync", -1, [&] { return real(fd); });
}

int fchmod(int fd, mode_t mode) {
  static const auto real = Next<int (*)(int, mode_t)>("fchmod");
  return Wrap("fchmod", -1, [&] { return real(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
  static const auto real = Next<int (*)(int, uid_t, gid_t)>("fchown");
  return Wrap("fchown", -1, [&] { return real(fd, owner, group); });
}

int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  const Action action = Decide("close");
  const int result = real(fd);  // the descriptor is gone even when close reports an error
  KillIfAfter(action);
  if (action == Action::kFail) {
    errno = ThePlan().error;
    return -1;
  }
  return result;
}

int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  return Wrap("rename", -1, [&] { return real(from, to); });
}

int unlink(const char* path) {
  static const auto real = Next<int (*)(const char*)>("unlink");
  return Wrap("unlink", -1, [&] { return real(path); });
}

int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);  // every command the program uses takes one or none
  va_end(args);
  static const auto real = Next<int (*)(int, int, ...)>("fcntl");
  bool takes_lock = command == F_SETLK || command == F_SETLKW;
#ifdef F_OFD_SETLK
  takes_lock = takes_lock || command == F_OFD_SETLK || command == F_OFD_SETLKW;
#endif
  if (!takes_lock) return real(fd, command, argument);
  return Wrap("fcntl", -1, [&] { return real(fd, command, argument); });
}

int fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  return fcntl(fd, command, argument);
}

int stat(const char* path, struct stat* st) {
  static const auto real = Next<int (*)(const char*, struct stat*)>("stat");
  return Wrap("stat", -1, [&] { return real(path, st); });
}

int stat64(const char* path, struct stat64* st) {
  static const auto real = Next<int (*)(const char*, struct stat64*)>("stat64");
  return Wrap("stat", -1, [&] { return real(path, st); });
}

int mkstemp(char* pattern) {
  static const auto real = Next<int (*)(char*)>("mkstemp");
  return Wrap("mkstemp", -1, [&] { return real(pattern); });
}

int mkstemp64(char* pattern) {
  static const auto real = Next<int (*)(char*)>("mkstemp64");
  return Wrap("mkstemp", -1, [&] { return real(pattern); });
}

int mkstemps(char* pattern, int suffix_length) {
  static const auto real = Next<int (*)(char*, int)>("mkstemps");
  return Wrap("mkstemp", -1, [&] { return real(pattern, suffix_length); });
}

int mkstemps64(char* pattern, int suffix_length) {
  static const auto real = Next<int (*)(char*, int)>("mkstemps64");
  return Wrap("mkstemp", -1, [&] { return real(pattern, suffix_length); });
}

}  // extern "C"
