// The POSIX platform against the real disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/failure_code_test.h"
#include "platform/platform.h"

namespace swf {
namespace {

namespace fs = std::filesystem;

// Runs the platform made by MakeSystemPlatform against real files, with a fresh temporary
// directory per test that is deleted afterwards. Tests build the platform through the fixture,
// call it, and then look at the disk by independent means: std::filesystem, a plain stream read,
// or raw fcntl locks taken in forked children. Environment, locale and current directory belong to
// the whole process, so the tests that change them put them back themselves.
class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "swfhelper-posix-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so dir_ can take the pattern only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // argv_ points into the strings of args_, so it is rebuilt whenever they are replaced, and
  // another call invalidates the pointers handed out before.
  std::unique_ptr<Platform> Make(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    return MakeSystemPlatform(static_cast<int>(argv_.size()), argv_.data());
  }

  std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

TEST_F(PosixPlatformTest, EmptyArgumentsAreDroppedProgramPathKept) {
  const auto platform = Make({"/bin/swfhelper", "", "hs_reset", "", "/s.txt"});
  EXPECT_EQ(platform->Arguments(),
            (std::vector<std::string>{"/bin/swfhelper", "hs_reset", "/s.txt"}));
}

TEST_F(PosixPlatformTest, BackslashesInFileNamesBecomeSlashes) {
  const auto platform = Make({"x"});
  EXPECT_EQ(platform->NativeFileName("\\sub\\s.txt"), "/sub/s.txt");
  EXPECT_EQ(platform->NativeFileName("s.txt"), "s.txt");
}

// The codes of errors only POSIX has (the contract cases hold the common ones).
TEST_F(PosixPlatformTest, ErrorsMapToTheProgramsCodes) {
  const auto platform = Make({"x"});
  // A regular file used as a folder below, so the lookup fails with ENOTDIR.
  std::ofstream(dir_ / "plain") << "x";
  const std::string d = dir_.string();
  EXPECT_EQ(CodeOf([&] { platform->ReplaceFile(d + "/plain/s.txt", "x"); }), 3);
  EXPECT_EQ(CodeOf([&] { platform->ReadFile(d + "/plain/s.txt"); }), 3);
  // One byte over the usual 255-byte limit for a single name.
  EXPECT_EQ(CodeOf([&] { platform->ReplaceFile(d + "/" + std::string(256, 'n'), "x"); }), 3);
  // Only "plain" remains: the failed replacements left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PosixPlatformTest, ReplaceKeepsPermissionBitsAndSymbolicLinks) {
  const auto platform = Make({"x"});
  const fs::path target = dir_ / "real.txt";
  std::ofstream(target) << "old";
  // Mode 0640 differs from the 0600 that mkstemps gives, so the last check passes only if the mode
  // was carried over.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.txt", dir_ / "link.txt");
  platform->ReplaceFile((dir_ / "link.txt").string(), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(Slurp(target.string()), "new");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PosixPlatformTest, DateUsesTheLocaleOrTheGermanFormInTheCLocale) {
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string restore = saved ? saved : "";
  const auto platform = Make({"x"});
  setenv("LC_ALL", "C", 1);
  const std::string c_date = platform->TodayText();
  ASSERT_EQ(c_date.size(), 10u) << c_date;
  EXPECT_EQ(c_date[2], '.');
  EXPECT_EQ(c_date[5], '.');
  // setlocale serves as a probe here: where the locale is not installed, the check is skipped.
  if (std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(platform->TodayText(), c_date);
  }
  if (std::setlocale(LC_TIME, "en_US.UTF-8") != nullptr) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    const std::string us = platform->TodayText();
    // Rebuilds the date from its pieces: DD.MM.YYYY becomes MM/DD/YYYY.
    EXPECT_EQ(us, c_date.substr(3, 2) + "/" + c_date.substr(0, 2) + "/" + c_date.substr(6));
  }
  if (saved)
    setenv("LC_ALL", restore.c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
}

TEST_F(PosixPlatformTest, CurrentDirectoryHasNoTrailingSlash) {
  const auto platform = Make({"x"});
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  // getcwd gives a path free of links, while the temporary directory may be reached through one,
  // hence canonical.
  EXPECT_EQ(platform->CurrentDirectory(), fs::canonical(dir_).string());
  fs::current_path("/");
  EXPECT_EQ(platform->CurrentDirectory(), "/");
  // Must happen before TearDown deletes dir_, or later tests would start in a directory without a
  // name.
  fs::current_path(saved);
}

// The lock other programs on a share see: a write lock on byte 0 (and only that byte) of
// ".<name>.swfhelper-lock" beside the file, which a plain fcntl lock from another process meets.
// The Windows build's LockFileEx on the same byte is the same lock to the file server.
TEST_F(PosixPlatformTest, TheLockIsAByteRangeLockOnByteZeroOfTheLockFile) {
  const auto platform = Make({"x"});
  const std::string list = (dir_ / "s.txt").string();
  const std::string lock_file = (dir_ / ".s.txt.swfhelper-lock").string();
  auto lock = platform->LockFile(list);
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(fs::is_regular_file(lock_file));
  EXPECT_EQ(fs::file_size(lock_file), 0u);

  // What another process finds, for byte 0, for byte 1, and after the lock is let go.
  auto probe = [&](off_t start) {
    // A separate process is needed because classic fcntl locks never conflict within one process.
    // The child reports by exit code: 0 free, 1 held, 2 another error, 3 not opened. Its own lock
    // ends with it, so one probe cannot disturb the next.
    const pid_t child = fork();
    if (child == 0) {
      const int fd = open(lock_file.c_str(), O_RDWR);
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = start;
      range.l_len = 1;
      if (fd < 0) _exit(3);
      if (fcntl(fd, F_SETLK, &range) == 0) _exit(0);
      _exit(errno == EAGAIN || errno == EACCES ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(probe(0), 1) << "byte 0 is not locked";
  EXPECT_EQ(probe(1), 0) << "more than byte 0 is locked";
  lock.reset();
  EXPECT_EQ(probe(0), 0) << "the lock outlived its object";
  EXPECT_TRUE(fs::exists(lock_file)) << "the lock file is kept";
}

TEST_F(PosixPlatformTest, ARunWaitsForAnotherProgramsLockThenGivesUp) {
  const auto platform = Make({"x"});
  const std::string lock_file = (dir_ / ".s.txt.swfhelper-lock").string();
  const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Classic locks are not inherited and belong to the process that took them, so only the child
  // holds this one, although both share fd.
  const pid_t holder = fork();
  if (holder == 0) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    const char byte = fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has reported, so LockFile cannot run before the lock is held.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const int code = CodeOf([&] { platform->LockFile((dir_ / "s.txt").string()); });
  kill(holder, SIGKILL);
  // The kernel drops the lock when the holder ends; waiting for that makes the final LockFile call
  // find byte 0 free.
  waitpid(holder, nullptr, 0);
  close(fd);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(code, Failure::Locked().code());
  EXPECT_NE(platform->LockFile((dir_ / "s.txt").string()), nullptr);
}

}  // namespace
}  // namespace swf
