/*
 * Starts the program under test as a child process and collects its output and exit status, and
 * offers the file helpers with which tests prepare and inspect its directory. RunProgram builds
 * the command from the environment, forks, and leaves the reading to DrainUntilExit, which empties
 * both pipes while the child runs so that a full pipe cannot stall it. That run ends with the
 * child's exit, whereas Drain reads until both pipes end.
 */
#include "e2e/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace swf::e2e {
namespace {

// Splits at white space alone; quotes have no special meaning. An unset variable (null) gives no
// words.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text == nullptr ? "" : text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Tests for any event, not just POLLIN: a pipe closed with nothing left in it may report
      // only a hang-up, and the read must still see its end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the other pipe can be awaited alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

namespace {

// Appends what `fd` holds now to `sink`; false once the pipe has ended (all writers closed it).
bool ReadAvailable(int fd, std::string& sink) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      sink.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // An empty pipe that is still open gives EAGAIN, hence true. This relies on the descriptor
      // being non-blocking; otherwise read would wait here.
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
}

// Reads the child's pipes until the child has ended, then what it left in them, and closes them.
// Not to their end: a process that the child started and that outlives it (Wine starts its own
// server, services and desktop that way) may hold them open for as long as it runs. Returns the
// child's wait status.
int DrainUntilExit(pid_t pid, int out_fd, int err_fd, std::string& out, std::string& err) {
  fcntl(out_fd, F_SETFL, fcntl(out_fd, F_GETFL) | O_NONBLOCK);
  fcntl(err_fd, F_SETFL, fcntl(err_fd, F_GETFL) | O_NONBLOCK);
  // Readable once the child has ended; where the system has no such descriptor, poll for the
  // end now and then.
  const int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {exit_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int status = 0;
  for (;;) {
    // With an exit descriptor poll can sleep without limit. Without one it wakes every 50 ms so
    // that waitpid below gets asked.
    if (poll(fds, 3, exit_fd >= 0 ? -1 : 50) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && fds[i].revents != 0 && !ReadAvailable(fds[i].fd, *sinks[i])) {
        // Blanks the poll entry only; the descriptor itself stays open until it is closed after
        // the loop.
        fds[i].fd = -1;  // ended: poll no more
      }
    }
    // Asked after the reads, so the child may have written more in between; the two reads after
    // the loop fetch that.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
  }
  // Everything the child wrote is in the pipes now.
  ReadAvailable(out_fd, out);
  ReadAvailable(err_fd, err);
  close(out_fd);
  close(err_fd);
  if (exit_fd >= 0) close(exit_fd);
  return status;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd) {
  const char* exe = std::getenv("SWFHELPER_EXE");
  if (exe == nullptr) throw std::runtime_error("SWFHELPER_EXE is not set");
  // The launcher's words come first: "wine" with the arguments config, a, 1 gives wine, the
  // program, config, a, 1.
  std::vector<std::string> command = Words(std::getenv("SWFHELPER_LAUNCHER"));
  command.push_back(exe);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must stay unchanged until the exec.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    setenv("LC_ALL", "C", 1);
    // The directory changes before the exec, so a relative program path is looked up from `cwd`.
    // _exit skips the parent's exit handlers and buffered output, which the fork copied.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held the write ends, the pipes could never report their end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  const int status = DrainUntilExit(pid, out_pipe[0], err_pipe[0], result.out, result.err);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%d.%m.%Y", &local));
}

std::string AsArgument(const std::string& utf8) {
  const char* exe = std::getenv("SWFHELPER_EXE");
  std::string name = exe == nullptr ? "" : exe;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!name.ends_with(".exe")) return utf8;
  std::string ansi;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      ansi += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // Two bytes: U+0080..U+07FF; Windows-1252 has U+00A0..U+00FF at the same numbers.
      const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
      // C3 BC gives (3 << 6) | 0x3C = 0xFC and is kept; C5 91 gives 0x151, which is out of range
      // and becomes '?'.
      ansi += code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
    } else {
      // A longer sequence yields one '?', not one for each byte.
      ansi += '?';
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return ansi;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "swfhelper-e2e-XXXXXX").string();
  // mkdtemp puts the real name into `pattern` in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away the directory's write permission, which would block the removal.
  // The error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::string ReadBytes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot read " + path);
  std::string content;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
  close(fd);
  return content;
}

void WriteBytes(const std::string& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  const bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  if (!ok) throw std::runtime_error("short write " + path);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    std::string name = entry.path().filename().string();
    if (!(name.starts_with(".") && name.ends_with(".swfhelper-lock"))) names.push_back(name);
  }
  // The iterator's order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace swf::e2e
