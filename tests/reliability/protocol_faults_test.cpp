// The lock-and-replace protocol tried as other users would: users of one group and users of none,
// a failing write in place, names swapped or planted while runs go on. Needs root (to mount small
// file systems and to run as other users); each test says what it holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::ReadBytes;
using e2e::TempDir;
using e2e::WriteBytes;

namespace fs = std::filesystem;

// Users as the runs see them: A and B share the group kGroup (A owns the lists), C and M are
// in no group of theirs.
constexpr gid_t kGroup = 2100;
constexpr uid_t kA = 2101, kB = 2102, kC = 2103, kM = 2104;
constexpr long long kTargetLockByte = 1LL << 62;

struct User {
  uid_t uid;
  gid_t gid;
};
constexpr User kUserA{kA, kGroup}, kUserC{kC, kC};

Launch LaunchOf(std::vector<std::string> args, const std::string& cwd,
                std::optional<User> user = std::nullopt) {
  Launch launch;
  launch.args = std::move(args);
  launch.cwd = cwd;
  if (user) {
    launch.uid = user->uid;
    launch.gid = user->gid;
  }
  return launch;
}

std::string Owned(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  EXPECT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  if (!fs::is_symlink(path)) {
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
  return path;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Tests that run as other users: root, and a TempDir others may enter.
class AsOtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnprivilegedUser()) GTEST_SKIP() << "needs root, to run as other users";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }
  std::string Folder(const std::string& name, uid_t uid, gid_t gid, mode_t mode) {
    const std::string folder = dir_.File(name);
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
    return Owned(folder, uid, gid, mode);
  }

  TempDir dir_;
};

// A failed write in place leaves the file exactly as it was: room for the new length and the
// file size limit are made sure of before an old byte is overwritten.
class InPlaceWrite : public AsOtherUsers {
 protected:
  void SetUp() override {
    AsOtherUsers::SetUp();
    if (IsSkipped()) return;
    mount_point_ = dir_.File("mnt");
    ASSERT_EQ(mkdir(mount_point_.c_str(), 0755), 0);
    disk_ = std::make_unique<SmallDisk>(mount_point_);
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  void Fill() { disk_->Fill(); }

  std::string mount_point_;
  std::unique_ptr<SmallDisk> disk_;
};

std::string ManyKeys(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "&key" + std::to_string(i) + "=value" + std::to_string(i);
  return text;
}

// A list just under 4096 bytes, which one more entry takes past it.
std::string ListNearFourKiB() {
  std::vector<Entry> entries;
  for (int i = 0;; ++i) {
    entries.push_back(
        {std::string(30, static_cast<char>('a' + i % 26)), 1000 - i, 0, "01.01.2000"});
    if (ListText(Kind::kSimple, entries).size() + 50 > 4096) break;
  }
  return ListText(Kind::kSimple, entries);
}

TEST_F(InPlaceWrite, AFailedWriteLeavesTheFileAsItWas) {
  // config.dat is named after the current folder and lies beside it: runs start in "w".
  const struct {
    const char* label;
    std::string file;
    std::string cwd;  // in the folder
    std::string content;
    std::vector<std::string> args;
    bool fill_disk;
    std::optional<long> file_size_limit;
    std::string message;
  } cases[] = {
      {"disk full, config.dat grows",
       "wconfig.dat",
       "w",
       ManyKeys(300),
       {"config", "key1", std::string(3700, 'v')},
       true,
       {},
       "Zu wenig Speicherplatz."},
      {"file size limit, config.dat grows",
       "wconfig.dat",
       "w",
       ManyKeys(300),
       {"config", "key1", std::string(3700, 'v')},
       false,
       4096,
       "E/A-Fehler 27."},
      {"file size limit, a list grows past it",
       "s.txt",
       "",
       ListNearFourKiB(),
       {"hs_eintrag", "/s.txt", std::string(40, 'N'), "5000"},
       false,
       4096,
       "E/A-Fehler 27."},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = mount_point_ + "/games" + std::to_string(round++);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string file = folder + "/" + c.file;
    WriteBytes(file, c.content);
    Owned(file, 0, 0, 0666);
    std::vector<std::string> names = {c.file};
    if (!c.cwd.empty()) {
      ASSERT_EQ(mkdir((folder + "/" + c.cwd).c_str(), 0755), 0);
      names.push_back(c.cwd);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);  // refuses new files: written in place
    if (c.fill_disk) Fill();
    Launch launch = LaunchOf(c.args, folder + "/" + c.cwd, kUserA);
    launch.file_size_limit = c.file_size_limit;
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: " + c.message + "\n");
    const std::string after = ReadBytes(file);
    EXPECT_EQ(after.size(), c.content.size());
    EXPECT_TRUE(after == c.content) << FirstDifference(c.content, after);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(AllNames(folder), names);
    unlink((mount_point_ + "/filler").c_str());
  }
}

// Each write, flush and read of a write in place failing in turn: the old bytes are put back.
TEST_F(InPlaceWrite, EveryFailingStepPutsTheOldBytesBack) {
  const std::string content = ListText(Kind::kSimple, kTwo);
  const std::string marks = dir_.File("marks");  // the run, as A, marks its fault here
  ASSERT_EQ(mkdir(marks.c_str(), 0777), 0);
  ASSERT_EQ(chmod(marks.c_str(), 0777), 0);
  const std::string mark = marks + "/mark";
  int injected = 0;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"hs_eintrag", "/s.txt", "Neu", "35"},  // grows
        std::vector<std::string>{"hs_reset", "/s.txt"}}) {              // shrinks
    for (const auto& [call, message] :
         {std::pair<std::string, std::string>{"write", "29"}, {"fsync", "29"}, {"read", "30"}}) {
      for (int nth = 1; nth <= 10; ++nth) {
        SCOPED_TRACE(args[0] + ": " + call + " #" + std::to_string(nth));
        const std::string folder = mount_point_ + "/games";
        const std::string list = folder + "/s.txt";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteBytes(list, content);
        Owned(list, 0, 0, 0666);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        unlink(mark.c_str());
        Launch launch = LaunchOf(args, folder, kUserA);
        launch.preload_fault_shim = true;
        launch.env = {{"SWF_FAULT_CALL", call},
                      {"SWF_FAULT_NTH", std::to_string(nth)},
                      {"SWF_FAULT_ERRNO", std::to_string(EIO)},
                      {"SWF_FAULT_MARK", mark}};
        const RunResult run = Execute(launch);
        const bool hit = fs::exists(mark);
        if (hit) {
          ++injected;
          EXPECT_EQ(run.status, 1);
          EXPECT_EQ(run.err, "swfhelper: E/A-Fehler " + message + ".\n");
          const std::string after = ReadBytes(list);
          EXPECT_TRUE(after == content) << FirstDifference(content, after);
        }
        fs::remove_all(folder);
        if (!hit) break;
      }
    }
  }
  EXPECT_GT(injected, 4);
}

// Which lock a run takes follows from the files alone: where the lock file exists it is the
// lock, and one who may write the list but not open that file does not go on under another.
TEST_F(AsOtherUsers, AWriterWhoCannotOpenTheLockFileFailsInsteadOfTakingAnotherLock) {
  // Made by A's hs_reset, then B's hs_check (the lock file is B's, 0660), then the list made
  // writable for everyone: C may write the list, in place, but may not open the lock file.
  const std::string folder = Folder("games", 0, kGroup, 02775);
  const std::string list = folder + "/s.txt";
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list, content);
  WriteBytes(LockFileBeside(list), "");
  Owned(LockFileBeside(list), kB, kGroup, 0660);
  LockHolder holder(list);  // a run of A's holds the lock
  ASSERT_TRUE(holder.held());
  const struct {
    const char* label;
    mode_t list_mode;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"C may write the list",
       0666,
       {"hs_eintrag", "/s.txt", "Carl", "300"},
       1,
       "swfhelper: Dateizugriff verweigert.\n"},
      {"C may only read it: reads without a lock", 0664, {"hs_check", "/s.txt"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Owned(list, kA, kGroup, c.list_mode);
    const RunResult run = Execute(LaunchOf(c.args, folder, kUserC));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadBytes(list), content);
  }
}

// A run that waited for a lock file checks, once it has the lock, that the name still names
// the file it locked; another file renamed over the name is another lock, which this run then
// waits for. Until it has the real lock it removes no temporary file. The run is held before its
// second attempt at the old lock file until that file is let go, so that it takes it (and must
// notice the rename) however long the rest takes.
TEST_F(AsOtherUsers, ALockFileRenamedOverTheNameIsWaitedForAnew) {
  const std::string folder = fs::canonical(Folder("games", 0, 0, 0755)).string();
  const std::string list = folder + "/s.txt";
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list, content);
  const std::string live_temp = folder + "/.s.txt.live01.swfhelper-tmp";
  auto first = std::make_unique<LockHolder>(list);
  ASSERT_TRUE(first->held());
  Launch launch = LaunchOf({"hs_eintrag", "/s.txt", "Neu", "35"}, folder);
  StopAtLockAttempt(launch, 2);
  Child run(launch);
  ASSERT_TRUE(run.StopsWithin(60)) << "the run never tried the lock again";
  ASSERT_TRUE(HasOpen(run.pid(), LockFileBeside(list))) << "the run waits for no lock file";
  // A second lock file, held by a run that writes its temporary file, takes the name.
  LockHolder second(folder + "/x.txt");
  ASSERT_TRUE(second.held());
  ASSERT_EQ(rename(LockFileBeside(folder + "/x.txt").c_str(), LockFileBeside(list).c_str()), 0);
  WriteBytes(live_temp, "being written");
  first.reset();  // the old lock file is let go
  run.Continue();
  const RunResult result = run.Wait();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.\n");
  EXPECT_EQ(ReadBytes(list), content);
  EXPECT_TRUE(fs::exists(live_temp)) << "a live temporary file was removed";
}

// Another user's link as a folder of the path, in a sticky folder everyone may write, is
// refused as a link in the last place is; a link of the folder's owner is followed.
TEST_F(AsOtherUsers, AnotherUsersLinkAsAFolderOfThePathIsRefused) {
  const std::string home = Folder("home", 0, 0, 0755);
  const std::string sticky = Folder("sticky", 0, 0, 01777);
  const std::string content = ListText(Kind::kSimple, kTwo);
  const struct {
    const char* label;
    uid_t link_owner;
    int status;
    std::string err;
    std::string after;
  } cases[] = {
      {"M's link", kM, 1, "swfhelper: Dateizugriff verweigert.\n", content},
      {"the folder owner's link", 0, 0, "", ListText(Kind::kSimple, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(home + "/scores.txt", content);
    ASSERT_EQ(symlink("../home", (sticky + "/quiz").c_str()), 0);
    Owned(sticky + "/quiz", c.link_owner, c.link_owner, 0);
    const RunResult run = Execute(LaunchOf({"hs_reset", "/quiz/scores.txt"}, sticky));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadBytes(home + "/scores.txt"), c.after);
    EXPECT_EQ(AllNames(sticky), std::vector<std::string>{"quiz"});
    unlink((sticky + "/quiz").c_str());
  }
}

// A list swapped for a pipe at any moment of a run (the run stopped after each of its looks at
// the file in turn, the pipe renamed over the list, the run let go on) is refused, or, swapped
// after the run's last look, replaced by the whole new list; the run never waits for a writer of
// the pipe while it holds the lock.
TEST_F(AsOtherUsers, AListSwappedForAPipeIsRefusedWithoutWaiting) {
  const std::string folder = Folder("games", 0, 0, 0755);
  const std::string list = folder + "/s.txt";
  const std::string mark = dir_.File("mark");
  int swapped = 0;
  for (int nth = 1; nth <= 12; ++nth) {
    SCOPED_TRACE("stopped after look " + std::to_string(nth));
    WriteBytes(list, ListText(Kind::kSimple, kTwo));
    unlink(mark.c_str());
    Launch launch = LaunchOf({"hs_eintrag", "/s.txt", "Neu", "35"}, folder);
    launch.preload_fault_shim = true;
    launch.env = {{"SWF_FAULT_CALL", "stat"},
                  {"SWF_FAULT_NTH", std::to_string(nth)},
                  {"SWF_FAULT_KILL", "stop"},
                  {"SWF_FAULT_MARK", mark}};
    Child run(launch);
    ASSERT_TRUE(WaitUntil([&] { return Stopped(run.pid()) || run.EndsWithin(0); }, 60));
    if (!fs::exists(mark)) break;  // fewer looks than nth: all were tried
    ASSERT_TRUE(WaitUntil([&] { return Stopped(run.pid()); }, 60));
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(rename(fifo.c_str(), list.c_str()), 0);
    ++swapped;
    kill(run.pid(), SIGCONT);
    const bool ended = run.EndsWithin(60);
    EXPECT_TRUE(ended) << "the run hangs on the pipe";
    if (!ended) run.Kill();
    const RunResult result = run.Wait();
    if (ended && result.status != 0) {
      EXPECT_EQ(result.err, "swfhelper: Dateizugriff verweigert.\n");
      EXPECT_TRUE(fs::is_fifo(list));
    } else if (ended) {  // swapped after the last look: the whole new list replaced the pipe
      const auto entries = ParseListText(Kind::kSimple, ReadBytes(list));
      ASSERT_TRUE(entries.has_value());
      EXPECT_EQ(entries->size(), 3u);
    }
    unlink(list.c_str());
  }
  EXPECT_GT(swapped, 2);
}

// A lock file's mode follows the list's whoever made it, where the run may change it: a lock
// file made while the list was writable for all stops admitting those who may now only read.
TEST_F(AsOtherUsers, TheLockFilesModeFollowsTheListsWhoeverMadeIt) {
  const std::string folder = Folder("games", 0, kGroup, 02775);
  const std::string list = folder + "/s.txt";
  WriteBytes(list, ListText(Kind::kSimple, kTwo));
  Owned(list, kA, kGroup, 0644);
  WriteBytes(LockFileBeside(list), "");
  Owned(LockFileBeside(list), kB, kGroup, 0666);  // B's, made while the list was 0666
  const RunResult run = Execute(LaunchOf({"hs_check", "/s.txt"}, folder));  // root may change it
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ModeOf(LockFileBeside(list)), 0600u);
}

// In a sticky folder everyone may write, anything another user puts under the lock file's name
// makes a run fail at once with a clear message: it never waits, writes elsewhere or changes
// the list.
TEST_F(AsOtherUsers, NamesPlantedInAStickyFolderFailRunsAtOnce) {
  const std::string sticky = Folder("sticky", 0, 0, 01777);
  const std::string list = sticky + "/s.txt";
  const std::string other = sticky + "/other.txt";
  const std::string lock = LockFileBeside(list);
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list, content);
  Owned(list, kA, kGroup, 0644);
  WriteBytes(other, "A's other file");
  Owned(other, kA, kGroup, 0644);
  const struct {
    const char* label;
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [&] { ASSERT_EQ(mkdir(lock.c_str(), 0777), 0); }},
      {"a link", [&] { ASSERT_EQ(symlink("other.txt", lock.c_str()), 0); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0); }},
      {"a file for everyone", [&] { WriteBytes(lock, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.plant();
    Owned(lock, kM, kM, 0666);
    // M keeps his file locked, as he may.
    std::optional<LockHolder> held;
    if (fs::is_regular_file(fs::symlink_status(lock))) held.emplace(list);
    const auto names = AllNames(sticky);
    const RunResult run = Execute(LaunchOf({"hs_eintrag", "/s.txt", "Neu", "35"}, sticky, kUserA));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n");
    EXPECT_EQ(ReadBytes(list), content);
    EXPECT_EQ(ReadBytes(other), "A's other file");
    EXPECT_EQ(AllNames(sticky), names);
    held.reset();
    fs::remove(lock);
  }
}

// A file system with no inode left for the lock file: hs_check on an existing list writes
// nothing, so it goes on under the list's own lock.
TEST_F(AsOtherUsers, CheckingAListNeedsNoRoomForALockFile) {
  const std::string mount_point = dir_.File("mnt");
  ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
  if (mount("swfhelper-test", mount_point.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16,mode=0755"))
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string list = mount_point + "/s.txt";
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list, content);
  for (int i = 0;; ++i) {
    const int fd = open((mount_point + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) break;
    close(fd);
  }
  const RunResult run = Execute(LaunchOf({"hs_check", "/s.txt"}, mount_point));
  umount2(mount_point.c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

// Runs that began before the lock file existed hold the list lock (byte 2^62 of the list): the
// run that makes the lock file waits for them. A reader's shared lock does not hold it up, not
// even for one more attempt at the list lock.
TEST_F(AsOtherUsers, TheRunThatMakesTheLockFileWaitsForListLockHolders) {
  const std::string content = ListText(Kind::kSimple, kTwo);
  const auto list_in = [&](const std::string& name) {
    const std::string folder = Folder(name, 0, 0, 0755);
    WriteBytes(folder + "/s.txt", content);
    return folder;
  };
  const std::vector<std::string> args = {"hs_eintrag", "/s.txt", "Neu", "35"};
  {
    SCOPED_TRACE("held for longer than the wait");
    const std::string folder = list_in("a");
    LockHolder in_place(folder + "/s.txt", kTargetLockByte, false);
    ASSERT_TRUE(in_place.held());
    const RunResult run = Execute(LaunchOf(args, folder));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.\n");
    EXPECT_EQ(ReadBytes(folder + "/s.txt"), content);
  }
  {
    SCOPED_TRACE("let go while the run waits");
    const std::string folder = fs::canonical(list_in("b")).string();
    auto in_place = std::make_unique<LockHolder>(folder + "/s.txt", kTargetLockByte, false);
    ASSERT_TRUE(in_place->held());
    // Held before its third attempt: the lock file's, then the list lock's, found taken.
    Launch launch = LaunchOf(args, folder);
    StopAtLockAttempt(launch, 3);
    Child run(launch);
    ASSERT_TRUE(run.StopsWithin(60)) << "the run did not wait for the list lock";
    EXPECT_TRUE(fs::exists(LockFileBeside(folder + "/s.txt")));
    EXPECT_TRUE(HasOpen(run.pid(), folder + "/s.txt"));
    EXPECT_EQ(ReadBytes(folder + "/s.txt"), content) << "written while the list lock was held";
    in_place.reset();
    run.Continue();
    const RunResult result = run.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    const auto entries = ParseListText(Kind::kSimple, ReadBytes(folder + "/s.txt"));
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 3u);
  }
  {
    SCOPED_TRACE("a reader's shared lock");
    const std::string folder = list_in("c");
    LockHolder reader(folder + "/s.txt", kTargetLockByte, true);
    ASSERT_TRUE(reader.held());
    Launch launch = LaunchOf(args, folder);
    StopAtLockAttempt(launch, 3);
    Child child(launch);
    ASSERT_TRUE(child.EndsWithin(60)) << "the run tried the list lock again";
    const RunResult run = child.Wait();
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

}  // namespace
}  // namespace swf::reliability
