// The platform on Linux, macOS and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/platform.h"

namespace swf {
namespace {

constexpr auto kLockWait = std::chrono::seconds(5);

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which way data was moving when an operation failed: a failing device is reported as a read
// or a write fault.
enum class Side { kRead, kWrite };

// True for the error codes that have a message of their own (see FileErrorMessage).
bool HasOwnMessage(int code) { return (code >= 2 && code <= 5) || (code >= 100 && code <= 106); }

// The error code for errno after an operation on `path`.
int ErrorCode(int error, const std::string& path, Side side) {
  switch (error) {
    case ENOENT:
      return IsDirectory(DirectoryOf(path)) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return 101;
    case EIO:
      return side == Side::kWrite ? 29 : 30;  // write fault, read fault
    default:
      // Any other errno is shown by its number, unless that number would read as one of the
      // codes above (EIO is 5, access denied): then it is a general failure.
      return HasOwnMessage(error) ? 31 : error;
  }
}

[[noreturn]] void Fail(const std::string& path, Side side, int error = errno) {
  throw Failure::File(ErrorCode(error, path, side));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether closing went well (a delayed write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The file a path finally names: a symbolic link is followed to the file it points at, which
// is written in its place, so the link stays a link. A link to a file that does not exist yet
// names that file, as opening it for writing would.
std::string WriteTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) return current;  // changed
    link.resize(static_cast<size_t>(length));
    if (link.starts_with('/')) {
      current = link;
    } else {
      const std::string directory = DirectoryOf(current);
      current = (directory == "/" ? "" : directory) + "/" + link;
    }
  }
  throw Failure::File(ErrorCode(ELOOP, path, Side::kWrite));
}

// Temporary files are named ".<name>.swfhelper-XXXXXX" beside the file they will replace: hidden,
// and never mistaken for a list. A long name is shortened so that the temporary name stays
// within the 255 bytes a file name may have.
constexpr std::string_view kTempMark = ".swfhelper-";
constexpr size_t kTempRandom = 6;  // the XXXXXX that mkstemp fills in

std::string TempPattern(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return DirectoryOf(target) + "/." + base.substr(0, 200) + std::string(kTempMark) +
         std::string(kTempRandom, 'X');
}

bool IsTempName(std::string_view name) {
  const size_t mark = name.rfind(kTempMark);
  if (!name.starts_with('.') || mark == std::string_view::npos || mark == 0) return false;
  const std::string_view random = name.substr(mark + kTempMark.size());
  if (random.size() != kTempRandom) return false;
  for (const char c : random) {  // mkstemp's letters and digits, whatever the locale
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the temporary files that runs which ended early (killed, or the machine went down)
// left in the directory open at `dir_fd`. Only called while holding that directory's lock: every
// run writes there only while it holds the lock, so no temporary file found now is still in use.
void RemoveLeftTempFiles(int dir_fd) {
  const int fd = dup(dir_fd);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name)) continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(fd, entry->d_name, 0);  // a failure only leaves the hidden file where it is
  }
  closedir(dir);
}

// A command on a large file holds about three copies of it at once: the content, the table
// read from it and the new content. Faulting their memory in 4 KiB at a time then costs more
// than all the reading, copying and writing (measured in bench/README.md), so before such a
// file is read, the heap gets room for the three copies, advised to use transparent huge
// pages, and big blocks come from that room and go back to it when freed.
void PrepareMemoryFor(size_t file_size) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLargeFile = 16 << 20;
  constexpr uintptr_t kHugePage = 2 << 20;
  if (file_size < kLargeFile || file_size > SIZE_MAX / 4) return;
  mallopt(M_MMAP_THRESHOLD, INT_MAX);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  const size_t room_size = 3 * file_size + 2 * kHugePage;
  void* room = std::malloc(room_size);
  if (room == nullptr) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(room) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(room) + room_size) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(room);
#else
  (void)file_size;
#endif
}

class DirectoryLock : public Platform::Lock {
 public:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  ~DirectoryLock() override { close(fd_); }  // closing releases the lock

 private:
  int fd_;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
      if (i == 0 || argv[i][0] != '\0') args_.emplace_back(argv[i]);
    }
    if (args_.empty()) args_.emplace_back("swfhelper");
  }

  std::vector<std::string> Arguments() override { return args_; }

  std::string CurrentDirectory() override {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) throw Failure::File(ErrorCode(errno, ".", Side::kRead));
      buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
  }

  std::string NativeFileName(const std::string& name) override {
    std::string native = name;
    for (char& c : native) {
      if (c == '\\') c = '/';
    }
    return native;
  }

  // Arguments and files hold the same bytes.
  std::string FileText(const std::string& argument) override { return argument; }

  std::string TodayText() override {
    const char* format = "%d.%m.%Y";
    // Loading a locale costs more than the rest of a command; when the environment names a
    // plain one (or none), setlocale would change nothing here, so it is not called.
    if (!IsPlainLocale(TimeLocaleName())) {
      const char* locale = std::setlocale(LC_TIME, "");
      if (locale != nullptr && !IsPlainLocale(locale)) format = nl_langinfo(D_FMT);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
  }

  void ShowMessage(const std::string&, const std::string& text) override {
    std::string out = text;
    for (char& c : out) {
      if (c == '\r') c = '\n';
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  void ShowError(const std::string& title, const Failure& failure) override {
    const std::string line = title + ": " + WithFullStop(failure.Message()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  void ReportUnknownCommand(const std::string& title, const std::string& word) override {
    const std::string line = title + ": '" + word + "' ist kein Befehl\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  bool FileExists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::string ReadFile(const std::string& path) override {
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) Fail(path, Side::kRead);
    struct stat st;
    if (fstat(file.get(), &st) != 0) Fail(path, Side::kRead);
    if (S_ISDIR(st.st_mode)) Fail(path, Side::kRead, EISDIR);
    PrepareMemoryFor(static_cast<size_t>(st.st_size));
    // One byte more than the file holds, so that the read that finds the end needs no larger
    // buffer (growing would copy the whole content once more).
    std::string content;
    content.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 0);
    size_t filled = 0;
    for (;;) {
      if (filled == content.size()) content.resize(content.size() + 4096);
      const ssize_t got = read(file.get(), content.data() + filled, content.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(path, Side::kRead);
      }
      if (got == 0) break;
      filled += static_cast<size_t>(got);
    }
    content.resize(filled);
    return content;
  }

  void ReplaceFile(const std::string& path, const std::string& content) override {
    const std::string target = WriteTarget(path);
    const std::string directory = DirectoryOf(target);
    struct stat old_file;
    const bool existed = stat(target.c_str(), &old_file) == 0;
    if (existed) {
      // Only a regular file is replaced: never a directory, a device or a pipe a link leads to.
      if (!S_ISREG(old_file.st_mode)) Fail(target, Side::kWrite, EISDIR);
      // A file we may not write stays as it is, although the directory would let us replace it.
      if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(target, Side::kWrite);
    }

    std::string temp = TempPattern(target);
    Descriptor file(mkstemp(temp.data()));
    if (file.get() < 0) Fail(target, Side::kWrite);

    auto fail = [&](int error) {
      file.Close();
      unlink(temp.c_str());
      Fail(target, Side::kWrite, error);
    };
    // Owner first: changing it may clear mode bits, which are set after. Root keeps owner and
    // group; anyone else keeps the group when they may (they are a member of it).
    if (existed && geteuid() == 0 && fchown(file.get(), old_file.st_uid, old_file.st_gid) != 0) {
      fail(errno);
    }
    if (existed && geteuid() != 0 &&
        fchown(file.get(), static_cast<uid_t>(-1), old_file.st_gid) != 0) {
      // not a member of the file's group: the new file has ours
    }
    const mode_t mode = existed ? old_file.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (fchmod(file.get(), mode) != 0) fail(errno);
    if (!WriteAll(file.get(), content)) fail(errno);
    if (fsync(file.get()) != 0) fail(errno);
    if (!file.Close()) fail(errno);
    if (rename(temp.c_str(), target.c_str()) != 0) {
      const int error = errno;
      unlink(temp.c_str());
      Fail(target, Side::kWrite, error);
    }
    // Makes the rename itself durable. The new file is in place and readers see it; a failure
    // here cannot be undone or reported as "nothing changed", so it is left unreported.
    Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
  }

  // Locks the directory the file lies in (after following links) with flock: the lock belongs to
  // the open directory, so the kernel drops it when the run ends in any way, and no lock file is
  // left behind. The file itself cannot carry the lock, since every write puts a new file in its
  // place: a run waiting on the old file would then hold a lock on a file no longer there.
  std::unique_ptr<Lock> LockFile(const std::string& path) override {
    const std::string target = WriteTarget(path);
    const std::string directory = DirectoryOf(target);
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      // No directory to lock: the file operation itself will fail and say why. Any other reason
      // (no permission to read it, no descriptor left) must not let a run go on unlocked.
      if (errno == ENOENT || errno == ENOTDIR) return nullptr;
      Fail(target, Side::kRead);
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
        close(fd);
        // A file system without locks (some network file systems): work as the program always
        // did. Any other error is reported rather than passed over.
        if (error == ENOLCK || error == EINVAL || error == EBADF || error == EOPNOTSUPP)
          return nullptr;
        Fail(target, Side::kRead, error);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        close(fd);
        throw Failure::Locked();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    RemoveLeftTempFiles(fd);
    return std::make_unique<DirectoryLock>(fd);
  }

 private:
  static bool IsPlainLocale(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
  }

  // The locale name setlocale(LC_TIME, "") would look for: LC_ALL, LC_TIME, then LANG.
  static std::string_view TimeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && value[0] != '\0') return value;
    }
    return {};
  }

  static mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
  }

  std::vector<std::string> args_;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace swf
