/*
 * Starts the program under test in a forked child, under the limits, user and folder a Launch asks
 * for, and collects its output and exit status. Execute does this in one go, while a test that
 * must act during a run holds a Child, watches or signals it by its pid, and then calls Wait,
 * which reaps it. The remaining helpers poll a condition, read the state of a process from /proc,
 * or tell a test what its surroundings allow.
 */
#include "reliability/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace swf::reliability {
namespace {

std::string Require(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string(variable) + " unset");
  return value;
}

// This process's environment with `overrides` put on top.
std::vector<std::string> Environment(std::vector<std::pair<std::string, std::string>> overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    // An inherited entry gives way to an override of the same name; otherwise the name would stand
    // twice and the program might read the old value.
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) env.push_back(text);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

}  // namespace

// Strings and pointer arrays are built before fork, because allocating memory in the child is not
// safe if another thread held the allocator's lock. envp and argv point into env_text and words,
// which must not change after that.
Child::Child(const Launch& launch) {
  const std::string exe = Require("SWFHELPER_EXE");
  std::vector<std::pair<std::string, std::string>> overrides = {{"LC_ALL", "C"}};
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asan_options = asan != nullptr ? asan : "";
  auto add_asan_option = [&asan_options](const std::string& option) {
    asan_options += (asan_options.empty() ? "" : ":") + option;
  };
  if (launch.preload_fault_shim) {
    const char* shim = std::getenv("SWFHELPER_FAULT_SHIM");
    overrides.emplace_back("LD_PRELOAD", shim != nullptr ? shim : SWF_BUILT_FAULT_SHIM);
    // A sanitizer runtime wants to be loaded first; the shim only passes calls on.
    add_asan_option("verify_asan_link_order=0");
  }
  if (!launch.leak_check) add_asan_option("detect_leaks=0");
  if (!asan_options.empty()) overrides.emplace_back("ASAN_OPTIONS", asan_options);
  overrides.insert(overrides.end(), launch.env.begin(), launch.env.end());
  std::vector<std::string> env_text = Environment(overrides);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> words = {exe};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // Close-on-exec drops the original pipe ends at execve; the copies dup2 makes on 1 and 2 do not
  // carry the flag and stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const char* cwd = launch.cwd.c_str();
  const char* stdout_path = launch.stdout_path ? launch.stdout_path->c_str() : nullptr;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only calls that are safe after fork from here on.
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    if (stdout_path != nullptr) {
      // Opened before the change of user and folder, so this process's rights and current
      // directory apply. Without O_CREAT the file must already exist.
      const int out_fd = open(stdout_path, O_WRONLY);
      if (out_fd < 0 || dup2(out_fd, 1) < 0) _exit(125);
    }
    if (launch.umask) umask(*launch.umask);
    if (launch.file_size_limit) {
      const rlimit limit{static_cast<rlim_t>(*launch.file_size_limit),
                         static_cast<rlim_t>(*launch.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
#ifndef SWF_SANITIZED
    if (launch.memory_limit) {
      const rlimit limit{static_cast<rlim_t>(*launch.memory_limit),
                         static_cast<rlim_t>(*launch.memory_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
#endif
    if (launch.uid) {
      // Groups go first and the user last: after setuid the process no longer has the right to
      // change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(launch.gid) != 0 || setuid(*launch.uid) != 0)
        _exit(126);
    }
    // Entered as the new user, who therefore needs search permission on the folder.
    if (chdir(cwd) != 0) _exit(127);
    // rmdir takes only an empty folder, and a relative cwd would now be looked up from inside it.
    if (launch.remove_cwd && rmdir(cwd) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While this process held a write end, reading the pipe would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_ = out_pipe[0];
  err_ = err_pipe[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

void Child::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

// A second call finds pid_ at -1 and returns an empty result.
RunResult Child::Wait() {
  RunResult result;
  if (pid_ <= 0) return result;
  // Output is read before waitpid, since a run blocked on a full pipe would never exit.
  e2e::Drain(out_, err_, result.out, result.err);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The pid may be reused once reaped, so neither Kill nor the destructor may signal it again.
  pid_ = -1;
  killed_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool Child::EndsWithin(int seconds) {
  return WaitUntil(
      [this] {
        // WNOWAIT leaves the ended run for Wait to reap. With WNOHANG, waitid also returns 0 while
        // the run goes on, but si_pid then stays 0.
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
      },
      seconds);
}

bool Child::StopsWithin(int seconds) {
  // An ended run also stops the polling, so the last check tells the two outcomes apart.
  return WaitUntil([this] { return Stopped(pid_) || EndsWithin(0); }, seconds) && Stopped(pid_);
}

void Child::Continue() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void StopAtLockAttempt(Launch& launch, int nth, bool after) {
  launch.preload_fault_shim = true;
  launch.env.emplace_back("SWF_FAULT_CALL", "fcntl");
  launch.env.emplace_back("SWF_FAULT_NTH", std::to_string(nth));
  launch.env.emplace_back("SWF_FAULT_KILL", after ? "stop" : "stop-before");
}

// The condition is tested before the clock, so 0 seconds still means one check.
bool WaitUntil(const std::function<bool()>& condition, int seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The program name in parentheses may itself contain ")" or spaces, so the last ")" counts: in
  // "7 (a) b) T 1" the state is two characters after it. A vanished process gives an empty text
  // and false.
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code ignored;
    // The links show absolute, resolved paths, so `path` must be given that way.
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) return true;
  }
  return false;
}

RunResult Execute(const Launch& launch) {
  Child child(launch);
  return child.Wait();
}

std::optional<Unprivileged> UnprivilegedUser() {
  if (geteuid() != 0) return std::nullopt;
  // Try it in a child: a container may forbid changing the user even to root.
  const Unprivileged nobody{65534, 65534};
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(setgroups(0, nullptr) == 0 && setgid(nobody.gid) == 0 && setuid(nobody.uid) == 0 &&
                  geteuid() == nobody.uid
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return nobody;
}

int RunCount(const char* variable, int plain, int sanitized) {
  const char* text = std::getenv(variable);
  // "50" gives 50; "0", a negative number or a word falls back to the built-in count.
  if (text != nullptr && std::atoi(text) > 0) return std::atoi(text);
#ifdef SWF_SANITIZED
  (void)plain;
  return sanitized;
#else
  (void)sanitized;
  return plain;
#endif
}

std::vector<std::string> TempFilesIn(const std::string& dir) {
  std::vector<std::string> temps;
  for (const std::string& name : e2e::ListDir(dir)) {
    if (name.starts_with(".") && name.ends_with(".swfhelper-tmp")) temps.push_back(name);
  }
  return temps;
}

}  // namespace swf::reliability
