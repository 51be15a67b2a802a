/*
 * Builds and parses list and settings texts, compares texts and folder trees, and sets up two hard
 * conditions: a lock held by another process and a file system with no room left. Parsers answer
 * with an empty optional when a text breaks the expected form. Folder trees are first turned into
 * maps from relative path to content, so comparing two states needs no further disk access. The
 * lock and the mount belong to objects whose destructors undo them, and a failed setup shows only
 * in held() and mounted(), which a caller has to check.
 */
#include "reliability/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <utility>

#include "e2e/run_program.h"

namespace swf::reliability {
namespace fs = std::filesystem;

namespace {

// An empty place still gets its full line with zero numbers: place 3 of a simple list reads
// "&n3=&p3=0&d3=".
std::string Line(Kind kind, int i, const Entry& e) {
  const std::string n = std::to_string(i);
  if (kind == Kind::kSimple) {
    return "&n" + n + "=" + e.name + "&p" + n + "=" + std::to_string(e.points) + "&d" + n + "=" +
           e.date;
  }
  return "&name" + n + "=" + e.name + "&punkte" + n + "=" + std::to_string(e.points) + "&zeit" + n +
         "=" + std::to_string(e.time) + "&datum" + n + "=" + e.date;
}

}  // namespace

std::string ListText(Kind kind, const std::vector<Entry>& entries) {
  std::string text;
  // Always writes 100 lines; entries past the hundredth are dropped.
  for (int i = 1; i <= 100; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    text += Line(kind, i, at < entries.size() ? entries[at] : Entry{}) + "\r\n";
  }
  return text + "&ok=1\r\n";
}

std::optional<std::vector<Entry>> ParseListText(Kind kind, const std::string& content) {
  static const std::regex simple("&n(\\d+)=([^&\\r\\n]*)&p(\\d+)=(-?\\d+)&d(\\d+)=([^&\\r\\n]*)");
  static const std::regex timed(
      "&name(\\d+)=([^&\\r\\n]*)&punkte(\\d+)=(-?\\d+)&zeit(\\d+)=(-?\\d+)&datum(\\d+)="
      "([^&\\r\\n]*)");
  std::vector<Entry> entries;
  size_t pos = 0;
  for (int i = 1; i <= 100; ++i) {
    const size_t end = content.find("\r\n", pos);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = content.substr(pos, end - pos);
    pos = end + 2;
    std::smatch m;
    const std::string n = std::to_string(i);
    Entry e;
    if (kind == Kind::kSimple) {
      // The place numbers are compared as text, so "01" does not pass for place 1, and all keys on
      // a line must carry the same number.
      if (!std::regex_match(line, m, simple) || m[1] != n || m[3] != n || m[5] != n)
        return std::nullopt;
      e = {m[2], std::stoi(m[4]), 0, m[6]};
    } else {
      if (!std::regex_match(line, m, timed) || m[1] != n || m[3] != n || m[5] != n || m[7] != n)
        return std::nullopt;
      e = {m[2], std::stoi(m[4]), std::stoi(m[6]), m[8]};
    }
    const bool empty = e.name.empty() && e.date.empty() && e.points == 0 && e.time == 0;
    // Before place i is stored, entries holds one element for each filled place so far. With place
    // 1 filled, 2 empty and 3 filled, the size is 1 at i = 3, and 1 + 1 != 3 refuses the list.
    if (!empty && entries.size() + 1 != static_cast<size_t>(i)) return std::nullopt;  // a gap
    if (!empty) entries.push_back(e);
  }
  if (content.substr(pos) != "&ok=1\r\n") return std::nullopt;
  return entries;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseSettingsText(
    const std::string& content) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Empty content is a valid file without pairs, which differs from the empty optional for a
  // malformed one.
  if (content.empty()) return pairs;
  if (content[0] != '&' || content.find_first_of("\r\n\x1A") != std::string::npos)
    return std::nullopt;
  std::istringstream in(content.substr(1));
  for (std::string pair; std::getline(in, pair, '&');) {
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". An empty key is
    // refused, an empty value is kept.
    const size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  return pairs;
}

namespace {

void TakeInto(const std::string& root, const std::string& relative, Snapshot& snapshot) {
  const std::string dir = relative.empty() ? root : root + "/" + relative;
  for (const std::string& name : e2e::ListDir(dir)) {
    const std::string path = dir + "/" + name;
    const std::string key = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    // lstat looks at a link itself, so a dangling link is still recorded and a link to a parent
    // folder cannot send the recursion round in circles. A name that is gone by now is skipped.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      snapshot[key] = "-> " + fs::read_symlink(path).string();
    } else if (S_ISDIR(st.st_mode)) {
      snapshot[key] = "<dir>";
      TakeInto(root, key, snapshot);
    } else if (S_ISREG(st.st_mode)) {
      snapshot[key] = e2e::ReadBytes(path);
    } else {
      snapshot[key] = "<special>";  // a pipe would block a reader
    }
  }
}

}  // namespace

Snapshot Take(const std::string& dir) {
  Snapshot snapshot;
  TakeInto(dir, "", snapshot);
  return snapshot;
}

// Goes through both maps, since names found only in actual would not turn up in a walk over
// expected. Contents of equal length can still be reported as changed, with the same size twice.
std::string Difference(const Snapshot& expected, const Snapshot& actual) {
  std::string text;
  for (const auto& [path, content] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      text += "missing " + path + "\n";
    } else if (found->second != content) {
      text += "changed " + path + " (" + std::to_string(content.size()) + " -> " +
              std::to_string(found->second.size()) + " bytes)\n";
    }
  }
  for (const auto& [path, content] : actual) {
    if (!expected.contains(path)) text += "extra " + path + "\n";
  }
  return text;
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Looks for the line break before the differing byte, so both texts are shown from the start of
  // that line. For "a\nbc" and "a\nbd", at is 3, the break is at 1 and from is 2, which shows "bc"
  // and "bd".
  const size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
  auto line = [from](const std::string& text) {
    if (from >= text.size()) return std::string("(end)");
    return text.substr(from, text.find('\n', from) - from);
  };
  return "first difference at byte " + std::to_string(at) + "\n  expected: " + line(expected) +
         "\n  actual:   " + line(actual) + "\n";
}

std::string DatedAs(const std::string& day, std::string content) {
  const std::string today = e2e::Today();
  if (today == day) return content;
  // The search goes on behind the inserted day, so replaced text is not scanned again.
  for (size_t at = content.find(today); at != std::string::npos;
       at = content.find(today, at + day.size()))
    content.replace(at, today.size(), day);
  return content;
}

std::vector<std::string> AllNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order; sorting lets tests compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string LockFileBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Without a slash, npos + 1 wraps to 0, so the folder part is empty and the whole path is the
  // name.
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".swfhelper-lock";
}

LockHolder::LockHolder(const std::string& path) { Start(LockFileBeside(path), 0, false, true); }

LockHolder::LockHolder(const std::string& file, long long offset, bool shared) {
  Start(file, offset, shared, false);
}

void LockHolder::Start(const std::string& file, long long offset, bool shared, bool make) {
  int ready[2];
  if (pipe(ready) != 0) return;
  // fcntl locks belong to a process and never conflict within it, so a separate child has to hold
  // this one.
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    // A read lock needs a descriptor open for reading and a write lock one open for writing, so
    // the mode follows the lock type.
    const int fd = open(file.c_str(), (shared ? O_RDONLY : O_RDWR) | (make ? O_CREAT : 0), 0600);
    struct flock range {};
    range.l_type = shared ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = 1;
    // F_SETLKW waits while another process holds the byte, and the constructor waits with it,
    // because the parent reads this answer before going on.
    const char byte = fd >= 0 && fcntl(fd, F_SETLKW, &range) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, a child that dies without answering gives end of file
  // instead of a read that blocks forever.
  close(ready[1]);
  char byte = 0;
  held_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
}

LockHolder::~LockHolder() { Kill(); }

void LockHolder::Kill() {
  // Makes a second call, such as the destructor's after an explicit Kill(), do nothing. It also
  // keeps -1 from kill(), where it would signal every process the caller may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Waiting for the child's end means its lock is gone when Kill() returns, and leaves no zombie.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  held_ = false;
}

SmallDisk::SmallDisk(std::string mount_point) : mount_point_(std::move(mount_point)) {
  mounted_ = geteuid() == 0 &&
             mount("swfhelper-test", mount_point_.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount out of the tree even while files on it are still open.
  if (mounted_) umount2(mount_point_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() const {
  const int fd = open((mount_point_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  // Whole blocks fill most of the space quickly; the single bytes after them use up what is too
  // small for another block, until a write fails.
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, "f", 1) > 0) {
  }
  close(fd);
}

}  // namespace swf::reliability
