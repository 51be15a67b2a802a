/*
 * Turns a failure message into a small HTML page and takes that page away again once a reader has
 * had it. WriteErrorPage clears out old pages before it stores the new one. The watch must be set
 * before the opener starts, because its event queue is how RemoveOnceShown learns what happened
 * meanwhile; that call also takes over the descriptor and closes it. On Linux the rest of the
 * waiting is done by a process forked twice, which shares nothing with the program but its copy of
 * the watch.
 */
#include "play/start/error_page.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/failure.h"
#include "play/files/disk.h"
#include "play/start/launch_page.h"

namespace swf::play {
namespace {

// WriteErrorPage builds names from these and IsErrorPage finds them again by the same two, so
// pages under a former prefix would stay behind.
constexpr char kPrefix[] = "fehler-";
constexpr char kSuffix[] = ".html";

// One pass over the input, so the ampersand of a replacement is not replaced again. The bytes of
// multi-byte UTF-8 characters pass through unchanged.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The size test keeps the subtraction from wrapping on short names. "fehler-12-34.html" matches;
// "start-8080.html", the launch page of a server in the same folder, does not.
bool IsErrorPage(const std::string& name) {
  const std::string suffix = kSuffix;
  return name.rfind(kPrefix, 0) == 0 && name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Names are gathered first and removed afterwards, since deleting entries during the walk leaves
// it unspecified what the iterator still sees. With 10 minutes at time 10000 the limit is 9400: a
// page of 9399 goes, one of 9400 stays.
void RemoveOldPages(const std::string& dir, int keep_minutes) {
  std::vector<std::string> old;
  const int64_t limit = static_cast<int64_t>(time(nullptr)) - int64_t{keep_minutes} * 60;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!IsErrorPage(name)) continue;
    const std::optional<FileFacts> facts = FactsOf(dir + "/" + name, Links::kNoFollow);
    if (facts && facts->kind == FileKind::kFile && facts->modified < limit) old.push_back(name);
  }
  for (const std::string& name : old) RemoveFile(dir + "/" + name);
}

#ifdef __linux__
constexpr int kQuietMs = 2000;  // nobody has the page open this long after its read: it is shown

// Monotonic, so setting the system clock neither stretches nor cuts the waits measured with it.
int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the watch's pending events (without waiting); counts opens minus closes in `readers` and
// whether a reader closed the file. False when the file is gone.
bool TakeEvents(int watch, int& readers, bool& read) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t size = ::read(watch, buffer, sizeof buffer);
    // The watch does not block: an empty queue makes read fail, which is the normal way out.
    if (size <= 0) return true;
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) return false;
      if (event->mask & IN_OPEN) ++readers;
      if (event->mask & (IN_CLOSE_NOWRITE | IN_CLOSE_WRITE)) {
        // The kernel may merge identical events in a row, so closes can outnumber counted opens;
        // below zero, a later open would go unnoticed.
        readers = readers > 0 ? readers - 1 : 0;
        read = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The detached child's work: only calls that are safe after fork in a program with threads.
[[noreturn]] void WatchUntilShown(const char* path, int watch, bool read_before, int bound_ms) {
  const int64_t deadline = NowMs() + bound_ms;
  int readers = 0;
  bool read_after = false;
  int64_t last_event = NowMs();
  for (;;) {
    const int64_t now = NowMs();
    // Any event restarts the quiet time: read at 1000 ms, opened again at 1800 and closed at 2500,
    // the page goes at 4500.
    if (read_after && readers == 0 && now - last_event >= kQuietMs) break;
    if (now >= deadline) {
      if (!read_before && !read_after) _exit(0);  // never shown: the next start removes it
      break;
    }
    // Both limits still lie ahead here, so poll never gets a negative timeout, which would wait
    // forever.
    const int64_t wait = read_after && readers == 0 ? last_event + kQuietMs - now : deadline - now;
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::min<int64_t>(wait, deadline - now))) > 0) {
      if (!TakeEvents(watch, readers, read_after)) _exit(0);
      last_event = NowMs();
    }
  }
  unlink(path);
  _exit(0);
}
#endif

}  // namespace

int WatchPageReads(const std::string& path) {
#ifdef __linux__
  // TakeEvents relies on IN_NONBLOCK to return; IN_CLOEXEC keeps the descriptor out of the opener.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return -1;
  if (inotify_add_watch(
          watch, path.c_str(),
          IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
    close(watch);
    return -1;
  }
  return watch;
#else
  (void)path;
  return -1;
#endif
}

void RemoveOnceShown(const std::string& path, int watch, bool shown, int bound_seconds) {
  if (!shown) {
    unlink(path.c_str());
    if (watch >= 0) close(watch);
    return;
  }
  if (watch < 0) return;
#ifdef __linux__
  // What the opener did while it ran (a type sniff, or the whole run of a browser it waited for).
  int readers = 0;
  bool read_before = false;
  // Emptying the queue before the fork makes whatever the child reads later something that
  // happened after the opener returned.
  if (!TakeEvents(watch, readers, read_before)) {
    close(watch);
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    // The first child ends at once, so the waitpid below is short and leaves no zombie; the second
    // runs on in a session without a terminal.
    if (fork() != 0) _exit(0);
    // Nothing of the program's stays open in the watcher: not its terminal or pipes, not a socket.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The watch moves to 3 before everything from 4 up is closed, which would include its old
    // number.
    dup2(watch, 3);
    close_range(4, ~0U, 0);
    WatchUntilShown(path.c_str(), 3, read_before, bound_seconds * 1000);
  }
  if (child > 0) waitpid(child, nullptr, 0);
#endif
  close(watch);
}

std::string ErrorPageText(const std::string& message) {
  return "<!doctype html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">\n"
         "<title>swfhelper-play: Der Film startet nicht</title></head>\n"
         "<body><h1>Der Film startet nicht</h1>\n<p>" +
         Escaped(message) +
         "</p>\n<p>swfhelper-play hat sich beendet. Im Terminal zeigt <code>swfhelper-play "
         "--help</code>, wie ein Film, ein Projektor (.exe) oder der Ordner einer CD gestartet "
         "wird.</p></body></html>\n";
}

std::optional<std::string> WriteErrorPage(const std::string& message, std::string& error,
                                          int keep_minutes) {
  const std::optional<std::string> dir = OwnPageFolder(error);
  if (!dir) return std::nullopt;
  RemoveOldPages(*dir, keep_minutes);
  const std::string path = *dir + "/" + kPrefix + std::to_string(getpid()) + "-" +
                           std::to_string(time(nullptr)) + kSuffix;
  // Two failures of one process within a second share a name; the earlier page gives way.
  RemoveFile(path);
  try {
    WritePrivateFile(path, ErrorPageText(message));
  } catch (const Failure&) {
    error = "Die Datei " + path + " lässt sich nicht schreiben.";
    return std::nullopt;
  }
  return path;
}

}  // namespace swf::play
