#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace swf::reliability {

// The tests' own reading and writing of the program's files, kept apart from the program's code
// so that the two check each other.

struct Entry {
  std::string name;
  int32_t points = 0;
  int32_t time = 0;  // timed lists only
  std::string date;
};

enum class Kind { kSimple, kTimed };

// Two results that many tests start a list with.
inline const std::vector<Entry> kTwo = {{"Anna", 40, 7, "01.01.2000"},
                                        {"Bert", 30, 9, "02.01.2000"}};

// A list file holding `entries` in places 1.. and empty places after them.
std::string ListText(Kind kind, const std::vector<Entry>& entries);

// The entries of a whole, well-formed list file in place order (empty places left out), or
// nothing when the content is not exactly such a file: 100 numbered lines ending CR LF, each with
// its keys in order, then "&ok=1" CR LF, and nothing after.
std::optional<std::vector<Entry>> ParseListText(Kind kind, const std::string& content);

// The pairs of a settings file written as "&k=v&k2=v2", or nothing when it is not in that form.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseSettingsText(
    const std::string& content);

// Every file, directory and link below `dir`, by path relative to it: a file's content, "<dir>"
// for a directory, "-> target" for a link, "<special>" for anything else.
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const std::string& dir);

// What differs between two snapshots, for failure messages.
std::string Difference(const Snapshot& expected, const Snapshot& actual);

// Where two texts first differ, by line, for failure messages; empty when they are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual);

// `content` with today's date read as `day` where they differ: a test that expects the date it
// began on holds when midnight passes while it runs and later runs write the new day's date.
std::string DatedAs(const std::string& day, std::string content);

// Every name in a directory, sorted, the program's lock files included.
std::vector<std::string> AllNames(const std::string& dir);

// The lock file the program keeps beside the file at `path`: ".<name>.swfhelper-lock".
std::string LockFileBeside(const std::string& path);

// Holds the lock of the file at `path` as any other program on the share may: a child process
// takes a plain fcntl write lock (F_SETLK) on byte 0 of the lock file beside it and keeps it until
// the holder is destroyed or Kill()ed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path);
  // Holds a lock on the one byte at `offset` of `file` itself: exclusive, as a run that writes
  // in place holds it (byte 2^62), or shared, as a user who may only read the file can.
  LockHolder(const std::string& file, long long offset, bool shared);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }
  void Kill();  // SIGKILL: the system drops the lock

 private:
  void Start(const std::string& file, long long offset, bool shared, bool make);

  int pid_ = -1;
  bool held_ = false;
};

// A small file system of its own that a test can fill: a 256 KiB tmpfs mounted on the existing
// folder `mount_point`, unmounted when the object goes. Needs root and mount; mounted() says
// whether it is there.
class SmallDisk {
 public:
  explicit SmallDisk(std::string mount_point);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Fills it to its last byte with one file, "filler".
  void Fill() const;

 private:
  std::string mount_point_;
  bool mounted_ = false;
};

}  // namespace swf::reliability
