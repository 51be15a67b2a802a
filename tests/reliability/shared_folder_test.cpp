// Folders shared with other users: the lock file only writers may open, what a read-only folder
// gets, links other users planted in a sticky folder such as /tmp, and files that exist but cannot
// be examined. Most cases need root, to act as other users.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::Exists;
using e2e::ReadBytes;
using e2e::TempDir;
using e2e::WriteBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A temporary directory other users may enter.
class OpenDir : public TempDir {
 public:
  OpenDir() { chmod(path().c_str(), 0755); }
};

Launch LaunchOf(std::vector<std::string> args, const std::string& cwd) {
  Launch launch;
  launch.args = std::move(args);
  launch.cwd = cwd;
  return launch;
}

bool IsRoot() { return geteuid() == 0 && UnprivilegedUser().has_value(); }

TEST(LockFile, TakesTheListsModeWithoutTheReadBitsOfThoseWhoMayNotWrite) {
  const struct {
    std::optional<mode_t> list_mode;  // none: the list is missing
    mode_t umask;
    mode_t lock_mode;
  } cases[] = {
      {0644, 022, 0600}, {0664, 022, 0660}, {0666, 022, 0666}, {0640, 022, 0600},
      {0600, 022, 0600}, {0444, 022, 0000}, {0662, 022, 0662}, {{}, 022, 0600},
      {{}, 002, 0660},   {{}, 0, 0666},     {{}, 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("list " + (c.list_mode ? std::to_string(*c.list_mode) : "missing") + " umask " +
                 std::to_string(c.umask));
    OpenDir dir;
    const std::string list = dir.File("s.txt");
    if (c.list_mode) {
      WriteBytes(list, ListText(Kind::kSimple, kTwo));
      ASSERT_EQ(chmod(list.c_str(), *c.list_mode), 0);
    }
    Launch launch = LaunchOf({"hs_check", "/s.txt"}, dir.path());
    launch.umask = c.umask;
    const RunResult run = Execute(launch);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(Exists(LockFileBeside(list)));
    EXPECT_EQ(ModeOf(LockFileBeside(list)), c.lock_mode);
    EXPECT_EQ(std::filesystem::file_size(LockFileBeside(list)), 0u);
  }
}

TEST(LockFile, RootGivesItTheListsOwnerAndGroup) {
  if (!IsRoot()) GTEST_SKIP() << "needs root";
  OpenDir dir;
  const std::string list = dir.File("s.txt");
  WriteBytes(list, ListText(Kind::kSimple, kTwo));
  ASSERT_EQ(chown(list.c_str(), 2001, 2002), 0);
  const RunResult run = Execute(LaunchOf({"hs_eintrag", "/s.txt", "Neu", "5"}, dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat st;
  ASSERT_EQ(stat(LockFileBeside(list).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 2001u);
  EXPECT_EQ(st.st_gid, 2002u);
}

// Another program's link or directory where the lock file belongs is never used or followed.
TEST(LockFile, ALinkOrDirectoryInItsPlaceIsRefused) {
  const struct {
    std::string label;
    bool link;
    bool target_exists;
  } cases[] = {
      {"link to a file", true, true}, {"dangling link", true, false}, {"directory", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OpenDir dir;
    ASSERT_EQ(mkdir(dir.File("w").c_str(), 0755), 0);
    WriteBytes(dir.File("w/s.txt"), ListText(Kind::kSimple, kTwo));
    if (c.target_exists) WriteBytes(dir.File("victim"), "precious");
    const std::string lock = LockFileBeside(dir.File("w/s.txt"));
    if (c.link) {
      ASSERT_EQ(symlink(dir.File("victim").c_str(), lock.c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(lock.c_str(), 0755), 0);
    }
    const auto before = AllNames(dir.path());
    const Snapshot snapshot = Take(dir.path());
    const RunResult run = Execute(LaunchOf({"hs_eintrag", "/s.txt", "Neu", "5"}, dir.File("w")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n");
    EXPECT_EQ(AllNames(dir.path()), before);
    EXPECT_EQ(Take(dir.path()), snapshot) << Difference(snapshot, Take(dir.path()));
  }
}

// A user who may read the folder and the list, but not write them, holds every lock they can
// get at once: on the list, on the folder (which once was the lock) and on the lock file, which
// they may not even open. A run of the list's owner goes through all the same.
TEST(SharedFolder, AUserWhoMayOnlyReadCannotMakeARunWait) {
  const auto user = UnprivilegedUser();
  if (!user) GTEST_SKIP() << "needs root, to run a reader as another user";
  OpenDir dir;
  const std::string list = dir.File("s.txt");
  WriteBytes(list, ListText(Kind::kSimple, kTwo));
  ASSERT_EQ(chmod(list.c_str(), 0644), 0);
  ASSERT_EQ(Execute(LaunchOf({"hs_check", "/s.txt"}, dir.path())).status,
            0);  // makes the lock file

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    close(report[0]);
    if (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0) _exit(1);
    std::string got;
    const int lock_read = open(LockFileBeside(list).c_str(), O_RDONLY);
    const int lock_write = open(LockFileBeside(list).c_str(), O_RDWR);
    got += lock_read < 0 && lock_write < 0 ? "lock file closed;" : "lock file OPEN;";
    const int list_fd = open(list.c_str(), O_RDONLY);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 0;  // the whole list
    got += list_fd >= 0 && fcntl(list_fd, F_SETLK, &range) == 0 ? "list locked;" : "list not;";
    got += list_fd >= 0 && flock(list_fd, LOCK_SH) == 0 ? "list flocked;" : "list not;";
    const int dir_fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    got += dir_fd >= 0 && flock(dir_fd, LOCK_EX) == 0 ? "folder flocked" : "folder not";
    if (write(report[1], got.data(), got.size()) < 0) _exit(1);
    close(report[1]);
    pause();
    _exit(0);
  }
  close(report[1]);
  char buffer[256];
  const ssize_t length = read(report[0], buffer, sizeof buffer);
  close(report[0]);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)),
            "lock file closed;list locked;list flocked;folder flocked");

  const RunResult run = Execute(LaunchOf({"hs_eintrag", "/s.txt", "Neu", "35"}, dir.path()));
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadBytes(list).find("=Neu&"), std::string::npos);
  EXPECT_EQ(ModeOf(LockFileBeside(list)), 0600);
}

// A folder where nothing may be made (a CD-ROM, a read-only share): reading still works, and a
// command that writes fails as it always did; no lock file appears.
TEST(SharedFolder, AReadOnlyFolderCanBeReadButNotWritten) {
  const auto user = UnprivilegedUser();
  if (!user) GTEST_SKIP() << "needs root, to run as a user the folder refuses";
  OpenDir dir;
  const std::string list = dir.File("s.txt");
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list, content);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"hs_check", "/s.txt"}, 0, ""},
      {{"hs_eintrag", "/s.txt", "Neu", "5"}, 1, "swfhelper: Dateizugriff verweigert.\n"},
      {{"hs_reset", "/s.txt"}, 1, "swfhelper: Dateizugriff verweigert.\n"},
      {{"hs_check", "/new.txt"}, 1, "swfhelper: Dateizugriff verweigert.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Launch launch = LaunchOf(c.args, dir.path());
    launch.uid = user->uid;
    launch.gid = user->gid;
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(AllNames(dir.path()), std::vector<std::string>{"s.txt"});
    EXPECT_EQ(ReadBytes(list), content);
  }
}

// Sets /proc/sys/fs/protected_symlinks for the life of the object, and puts the old value back.
class ProtectedSymlinks {
 public:
  explicit ProtectedSymlinks(const std::string& value) {
    std::ifstream in(kPath);
    std::getline(in, old_);
    std::ofstream(kPath) << value;
  }
  ~ProtectedSymlinks() {
    if (!old_.empty()) std::ofstream(kPath) << old_;
  }

 private:
  static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
  std::string old_;
};

// A link in a sticky folder everyone may write (such as /tmp) is followed only when it belongs
// to the user running the program or to the folder's owner. The kernel's own guard is off here,
// so the program alone decides.
TEST(StickyFolder, OnlyLinksOfTheRunnerOrTheFolderOwnerAreFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as several users";
  const ProtectedSymlinks off("0");
  constexpr uid_t kRoot = 0, kMallory = 2001, kPlayer = 2002;
  const struct {
    std::string label;
    uid_t folder_owner, link_owner, runner;
    mode_t folder_mode;
    bool config;  // the settings file beside the game folder instead of a list
    bool dangling;
    bool followed;
  } cases[] = {
      {"another user's link, run by root", kRoot, kMallory, kRoot, 01777, false, false, false},
      {"another user's link, run by a user", kRoot, kMallory, kPlayer, 01777, false, false, false},
      {"another user's link to config.dat", kRoot, kMallory, kRoot, 01777, true, false, false},
      {"another user's dangling link", kRoot, kMallory, kRoot, 01777, false, true, false},
      {"another user's dangling link to config", kRoot, kMallory, kPlayer, 01777, true, true,
       false},
      {"the runner's own link", kRoot, kPlayer, kPlayer, 01777, false, false, true},
      {"the folder owner's link, run by root", kMallory, kMallory, kRoot, 01777, false, false,
       true},
      {"the folder owner's link, run by a user", kRoot, kRoot, kPlayer, 01777, true, false, true},
      {"root's dangling link, run by root", kRoot, kRoot, kRoot, 01777, false, true, true},
      {"another user's link in a folder without the sticky bit", kRoot, kMallory, kRoot, 0777,
       false, false, true},
      {"another user's link in a sticky folder only its owner writes", kPlayer, kMallory, kPlayer,
       01755, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OpenDir dir;
    const std::string shared = dir.File("shared");
    const std::string victim = dir.File("victim");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(victim.c_str(), 0777), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((shared + "/game").c_str(), 0777), 0);
    ASSERT_EQ(chmod((shared + "/game").c_str(), 0777), 0);
    const std::string target = victim + "/target";
    const std::string content = c.config ? "&a=1" : ListText(Kind::kSimple, kTwo);
    if (!c.dangling) {
      WriteBytes(target, content);
      ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    }
    const std::string link = c.config ? shared + "/gameconfig.dat" : shared + "/s.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    const auto shared_before = AllNames(shared);
    const auto victim_before = AllNames(victim);

    Launch launch =
        LaunchOf(c.config ? std::vector<std::string>{"config", "sound", "1"}
                          : std::vector<std::string>{"hs_eintrag", "/s.txt", "Neu", "5"},
                 c.config ? shared + "/game" : shared);
    if (c.runner != kRoot) {
      launch.uid = c.runner;
      launch.gid = c.runner;
    }
    const RunResult run = Execute(launch);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    if (c.followed) {
      EXPECT_EQ(run.status, 0) << run.err;
      ASSERT_TRUE(Exists(target));
      EXPECT_NE(ReadBytes(target).find(c.config ? "&sound=1" : "=Neu&"), std::string::npos);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n");
      EXPECT_EQ(AllNames(shared + "/game"), std::vector<std::string>{});
      EXPECT_EQ(AllNames(shared), shared_before) << "something was made in the shared folder";
      EXPECT_EQ(AllNames(victim), victim_before) << "something was made beside the target";
      if (!c.dangling) {
        EXPECT_EQ(ReadBytes(target), content);
      }
    }
  }
}

}  // namespace
}  // namespace swf::reliability
