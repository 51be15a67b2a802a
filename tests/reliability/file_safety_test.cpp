// Where and how the program writes: links, permission bits and owners, files it may not write,
// a full disk, places that are no file, temporary files that killed runs left, and the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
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

// One command of each kind, run in <dir>/w. `file` is where it writes, relative to <dir>.
struct Command {
  std::string label;
  std::vector<std::string> args;
  std::string file;
  std::string existing;  // a valid file for it to start from
};

std::vector<Command> Commands() {
  return {
      {"hs_eintrag",
       {"hs_eintrag", "/s.txt", "Neu", "35"},
       "w/s.txt",
       ListText(Kind::kSimple, kTwo)},
      {"hs_reset", {"hs_reset", "/s.txt"}, "w/s.txt", ListText(Kind::kSimple, kTwo)},
      {"hs_check", {"hs_check", "/s.txt"}, "w/s.txt", ListText(Kind::kSimple, kTwo)},
      {"hs2_eintrag",
       {"hs2_eintrag", "/t.txt", "Neu", "35", "1"},
       "w/t.txt",
       ListText(Kind::kTimed, kTwo)},
      {"hs2_reset", {"hs2_reset", "/t.txt"}, "w/t.txt", ListText(Kind::kTimed, kTwo)},
      {"config", {"config", "b", "3"}, "wconfig.dat", "&a=1&b=2"},
  };
}

// A directory with the working directory w in it.
class Workspace {
 public:
  Workspace() { EXPECT_EQ(mkdir(dir_.File("w").c_str(), 0755), 0); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::string& path() const { return dir_.path(); }
  Launch For(const Command& command) const {
    Launch launch;
    launch.args = command.args;
    launch.cwd = dir_.File("w");
    return launch;
  }

 private:
  TempDir dir_;
};

// The content a command leaves when it succeeds, from a run on a plain directory: starting from
// its `existing` file, or from no file.
std::string CleanResult(const Command& command, bool from_existing = true) {
  Workspace space;
  if (from_existing) WriteBytes(space.File(command.file), command.existing);
  const RunResult run = Execute(space.For(command));
  EXPECT_EQ(run.status, 0) << command.label << ": " << run.err;
  return ReadBytes(space.File(command.file));
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(Links, AListThatIsALinkIsWrittenAtItsTargetAndStaysALink) {
  namespace fs = std::filesystem;
  const struct {
    std::string label;
    std::vector<std::string> hops;  // where each link leads, relative to <dir>; the last has data
    bool absolute;                  // links name their target by absolute path
    bool target_exists;
  } cases[] = {
      {"beside it", {"HERE/real"}, false, true},
      {"in another directory", {"data/real"}, false, true},
      {"absolute", {"data/real"}, true, true},
      {"a chain of two", {"data/hop", "data2/real"}, false, true},
      {"to a file not there yet", {"data/new"}, false, false},
  };
  for (const Command& command : Commands()) {
    const std::string from_existing = CleanResult(command);
    const std::string from_nothing = CleanResult(command, false);
    for (const auto& c : cases) {
      SCOPED_TRACE(command.label + ", link " + c.label);
      Workspace space;
      for (const char* dir : {"data", "data2"}) ASSERT_EQ(mkdir(space.File(dir).c_str(), 0755), 0);
      const fs::path here = fs::path(command.file).parent_path();
      // Each link and the text it holds.
      std::vector<std::pair<fs::path, std::string>> links;
      fs::path from = command.file;
      for (std::string hop : c.hops) {
        if (hop.starts_with("HERE/")) hop = (here / hop.substr(5)).string();
        const std::string text = c.absolute
                                     ? space.File(hop)
                                     : fs::relative(fs::path(space.path()) / hop,
                                                    fs::path(space.path()) / from.parent_path())
                                           .string();
        ASSERT_EQ(symlink(text.c_str(), space.File(from.string()).c_str()), 0);
        links.emplace_back(from, text);
        from = hop;
      }
      const std::string target = space.File(from.string());
      if (c.target_exists) WriteBytes(target, command.existing);

      const RunResult run = Execute(space.For(command));
      ASSERT_EQ(run.status, 0) << run.err;
      for (const auto& [link, text] : links) {
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(space.File(link.string()), error).string(), text)
            << link << " is no longer the same link";
      }
      EXPECT_EQ(ReadBytes(target), c.target_exists ? from_existing : from_nothing);
      for (const char* dir : {"", "w", "data", "data2"})
        EXPECT_TRUE(TempFilesIn(space.File(dir)).empty()) << dir;
    }
  }
}

TEST(Links, ALinkThatLeadsNowhereUsableIsRefusedAndKept) {
  const struct {
    std::string label;
    std::string target;  // relative to <dir>/w; made by `make`
    void (*make)(const std::string& path);
    std::string message;
  } cases[] = {
      {"to a directory", "d", [](const std::string& p) { mkdir(p.c_str(), 0755); },
       "Dateizugriff verweigert"},
      {"to a pipe", "fifo", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       "Dateizugriff verweigert"},
      {"into a missing directory", "none/s.txt", [](const std::string&) {}, "Ungültiger Dateiname"},
      {"to itself", "LOOP", [](const std::string&) {}, "Ungültiger Dateiname"},
  };
  for (const Command& command : Commands()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command.label + ", link " + c.label);
      Workspace space;
      const std::string link = space.File(command.file);
      const std::string target = c.target == "LOOP" ? link : space.File("w/" + c.target);
      c.make(target);
      ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
      const Snapshot before = Take(space.path());
      const RunResult run = Execute(space.For(command));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "swfhelper: " + c.message + ".\n");
      EXPECT_EQ(Take(space.path()), before) << Difference(before, Take(space.path()));
    }
  }
}

TEST(Places, WhereNoFileCanBeTheRunFailsAndLeavesNothing) {
  const struct {
    std::string label;
    std::vector<std::string> args;  // run in <dir>/w, or in <dir>/none for the missing cwd
    std::string make_dir;           // a directory made first, relative to <dir>
    std::string message;
  } cases[] = {
      {"list is a directory",
       {"hs_eintrag", "/s.txt", "A", "1"},
       "w/s.txt",
       "Dateizugriff verweigert"},
      {"timed list is a directory", {"hs2_reset", "/t.txt"}, "w/t.txt", "Dateizugriff verweigert"},
      {"check on a directory", {"hs_check", "/s.txt"}, "w/s.txt", "Dateizugriff verweigert"},
      {"settings file is a directory",
       {"config", "a", "1"},
       "wconfig.dat",
       "Dateizugriff verweigert"},
      {"list in a missing directory",
       {"hs_eintrag", "/none/s.txt", "A", "1"},
       "",
       "Ungültiger Dateiname"},
      {"check in a missing directory", {"hs_check", "/none/s.txt"}, "", "Ungültiger Dateiname"},
      {"list below a file", {"hs_reset", "/plain/s.txt"}, "", "Ungültiger Dateiname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Workspace space;
    WriteBytes(space.File("w/plain"), "x");
    if (!c.make_dir.empty()) {
      ASSERT_EQ(mkdir(space.File(c.make_dir).c_str(), 0755), 0);
    }
    const Snapshot before = Take(space.path());
    Launch launch;
    launch.args = c.args;
    launch.cwd = space.File("w");
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "swfhelper: " + c.message + ".\n");
    EXPECT_EQ(Take(space.path()), before) << Difference(before, Take(space.path()));
  }
}

TEST(Permissions, ARewrittenFileKeepsItsModeAndOwner) {
  const bool root = geteuid() == 0;
  for (const Command& command : Commands()) {
    const std::string expected = CleanResult(command);
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0444}) {
      SCOPED_TRACE(command.label + " mode " + std::to_string(mode));
      if (!root && (mode & 0200) == 0) continue;  // not writable for us: see Refusals
      Workspace space;
      const std::string file = space.File(command.file);
      WriteBytes(file, command.existing);
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
      if (root) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
      }
      const RunResult run = Execute(space.For(command));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadBytes(file), expected);
      EXPECT_EQ(ModeOf(file), mode);
      if (root) {
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
      }
    }
  }
}

TEST(Permissions, ANewFileGetsTheModeTheUmaskAllows) {
  for (const Command& command : Commands()) {
    for (const mode_t mask : {022, 027, 077}) {
      SCOPED_TRACE(command.label + " umask " + std::to_string(mask));
      Workspace space;
      Launch launch = space.For(command);
      launch.umask = mask;
      const RunResult run = Execute(launch);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ModeOf(space.File(command.file)), 0666 & ~mask);
    }
  }
}

// Root passes over permission bits, so these run as nobody when the tests run as root.
TEST(Refusals, AReadOnlyFileOrDirectoryIsLeftAsItIs) {
  std::optional<Unprivileged> user;
  if (geteuid() == 0) {
    user = UnprivilegedUser();
    if (!user) GTEST_SKIP() << "running as root and cannot change to an unprivileged user";
  }
  const struct {
    std::string label;
    mode_t file_mode;
    mode_t dir_mode;  // of the directory the file lies in
  } cases[] = {
      {"read-only file", 0444, 0755},
      {"file without any permission", 0000, 0755},
      // (A file the user may write in a read-only directory is written in place: in_place_test.)
      {"read-only directory and file", 0444, 0555},
  };
  for (const Command& command : Commands()) {
    if (command.label == "hs_check") continue;  // writes nothing when the file is there
    for (const auto& c : cases) {
      SCOPED_TRACE(command.label + ": " + c.label);
      Workspace space;
      const std::string file = space.File(command.file);
      const std::string dir = file.substr(0, file.rfind('/'));
      WriteBytes(file, command.existing);
      if (user) {
        for (const std::string& p : {space.path(), space.File("w"), file}) {
          ASSERT_EQ(chown(p.c_str(), user->uid, user->gid), 0);
        }
      }
      const Snapshot before = Take(space.path());  // while this process may still read it
      ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
      ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
      Launch launch = space.For(command);
      if (user) {
        launch.uid = user->uid;
        launch.gid = user->gid;
      }
      const RunResult run = Execute(launch);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n");
      EXPECT_EQ(ModeOf(file), c.file_mode);
      ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
      ASSERT_EQ(chmod(file.c_str(), 0644), 0);
      const Snapshot after = Take(space.path());
      EXPECT_EQ(after, before) << Difference(before, after);
    }
  }
}

// A small file system of its own that fills up; needs root and mount.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    mount_point_ = dir_.File("mnt");
    ASSERT_EQ(mkdir(mount_point_.c_str(), 0755), 0);
    disk_ = std::make_unique<SmallDisk>(mount_point_);
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  void Fill() { disk_->Fill(); }

  TempDir dir_;
  std::string mount_point_;
  std::unique_ptr<SmallDisk> disk_;
};

TEST_F(FullDisk, NoSpaceLeftIsReportedAndTheOldFileStays) {
  for (const Command& command : Commands()) {
    if (command.label == "hs_check") continue;
    SCOPED_TRACE(command.label);
    const std::string work = mount_point_ + "/w";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    const std::string file = mount_point_ + "/" + command.file;
    WriteBytes(file, command.existing);
    Fill();
    const Snapshot before = Take(mount_point_);
    Launch launch;
    launch.args = command.args;
    launch.cwd = work;
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: Zu wenig Speicherplatz.\n");
    EXPECT_EQ(Take(mount_point_), before) << Difference(before, Take(mount_point_));

    // With room again the same run goes through.
    ASSERT_EQ(unlink((mount_point_ + "/filler").c_str()), 0);
    const RunResult again = Execute(launch);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(file), CleanResult(command));
    std::filesystem::remove_all(work);
    std::filesystem::remove(file);
  }
}

// Leftovers of killed runs on the command's own file, by this build (mkstemp's six characters) or
// by the Windows build on a shared folder (a process id and a count), are removed; nothing else
// is: not the temporary files of other lists, not names of an older form, not the list itself.
TEST(LeftTempFiles, OnlyThoseOfTheFileTheRunLocksAreRemoved) {
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.label);
    Workspace space;
    const std::string file = space.File(command.file);
    const std::string dir = file.substr(0, file.rfind('/'));
    const std::string base = file.substr(file.rfind('/') + 1);
    const std::string other = base == "s.txt" ? "t.txt" : "s.txt";
    const std::vector<std::string> left = {
        "." + base + ".Ab12Cd.swfhelper-tmp",
        "." + base + ".4711-3.swfhelper-tmp",
        "." + base + "." + std::string(22, 'z') + ".swfhelper-tmp",
    };
    const std::vector<std::string> kept = {
        "." + other + ".Ab12Cd.swfhelper-tmp",  // another list's: its own runs clean it
        "." + base + ".swfhelper-Ab12Cd",       // the older form
        "." + base + "..swfhelper-tmp",         // no unique part
        "." + base + ".Ab_2Cd.swfhelper-tmp",   // a character no run uses
        "." + base + "." + std::string(23, 'z') + ".swfhelper-tmp",  // longer than any run's
        base + ".Ab12Cd.swfhelper-tmp",                              // not hidden
        "." + base + ".Ab12Cd.swfhelper-tmpx",
        ".notes.swfhelper-old001",
        ".hidden",
        "notes.txt",
    };
    WriteBytes(file, command.existing);
    for (const std::string& name : left) WriteBytes(dir + "/" + name, "half a list");
    for (const std::string& name : kept) WriteBytes(dir + "/" + name, "keep me");
    const std::string not_a_file = dir + "/." + base + ".abcdef.swfhelper-tmp";
    ASSERT_EQ(mkdir(not_a_file.c_str(), 0755), 0);
    const RunResult run = Execute(space.For(command));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(file), CleanResult(command));
    for (const std::string& name : left) EXPECT_FALSE(Exists(dir + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(ReadBytes(dir + "/" + name), "keep me") << name;
    EXPECT_TRUE(Exists(not_a_file));
  }
}

// A list whose own name has the form of a temporary file of some other name is a list like any
// other: entering twice keeps both entries (runs once took it for a leftover and removed it).
TEST(LeftTempFiles, AListNamedLikeATemporaryFileIsKept) {
  for (const std::string name :
       {".scores.swfhelper-backup", ".scores.Ab12Cd.swfhelper-tmp", ".s.txt.swfhelper-lock.x"}) {
    SCOPED_TRACE(name);
    Workspace space;
    for (const auto& [player, points] : {std::pair{"Anna", "500"}, {"Bert", "400"}}) {
      Launch launch;
      launch.args = {"hs_eintrag", "/" + name, player, points};
      launch.cwd = space.File("w");
      const RunResult run = Execute(launch);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    const auto entries = ParseListText(Kind::kSimple, ReadBytes(space.File("w/" + name)));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "Anna");
    EXPECT_EQ((*entries)[1].name, "Bert");
  }
}

// The lock: what a run does while another program holds the lock file's byte.
class Lock : public ::testing::Test {
 protected:
  Lock() {
    EXPECT_EQ(mkdir(work_.c_str(), 0755), 0);
    WriteBytes(work_ + "/s.txt", ListText(Kind::kSimple, kTwo));
  }
  Launch Entry(const std::string& name) const {
    Launch launch;
    launch.args = {"hs_eintrag", "/s.txt", name, "35"};
    launch.cwd = work_;
    return launch;
  }
  TempDir dir_;
  std::string work_ = dir_.File("w");
};

TEST_F(Lock, ARunGivesUpWithAnErrorWhileAnotherHoldsTheLock) {
  // A temporary file as a run in the middle of writing has it: it must not be touched either.
  WriteBytes(work_ + "/.s.txt.AbCdEf.swfhelper-tmp", "being written");
  LockHolder holder(work_ + "/s.txt");
  ASSERT_TRUE(holder.held());
  const Snapshot before = Take(dir_.path());
  const RunResult run = Execute(Entry("Neu"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.\n");
  EXPECT_EQ(Take(dir_.path()), before) << Difference(before, Take(dir_.path()));
  holder.Kill();
  const RunResult again = Execute(Entry("Neu"));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(ReadBytes(work_ + "/s.txt").find("=Neu&"), std::string::npos);
}

// The run is held just before its third attempt at the lock: it has found the lock taken (a run
// that gets it tries only twice) and waits. Let go on once the lock is free, it takes it.
TEST_F(Lock, ARunWaitsForTheLockAndGoesOnWhenItIsFree) {
  auto holder = std::make_unique<LockHolder>(work_ + "/s.txt");
  ASSERT_TRUE(holder->held());
  Launch launch = Entry("Neu");
  StopAtLockAttempt(launch, 3);
  Child run(launch);
  ASSERT_TRUE(run.StopsWithin(60)) << "the run did not try the lock a third time";
  EXPECT_EQ(ReadBytes(work_ + "/s.txt"), ListText(Kind::kSimple, kTwo)) << "ran without the lock";
  holder.reset();
  run.Continue();
  const RunResult result = run.Wait();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(ReadBytes(work_ + "/s.txt").find("=Neu&"), std::string::npos);
}

TEST_F(Lock, AKilledHolderDoesNotBlockTheNextRun) {
  LockHolder holder(work_ + "/s.txt");
  ASSERT_TRUE(holder.held());
  holder.Kill();
  const RunResult run = Execute(Entry("Neu"));
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(Lock, TheLockIsBesideTheFileALinkLeadsTo) {
  const std::string data = dir_.File("data");
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  WriteBytes(data + "/real.txt", ListText(Kind::kSimple, kTwo));
  ASSERT_EQ(unlink((work_ + "/s.txt").c_str()), 0);
  ASSERT_EQ(symlink("../data/real.txt", (work_ + "/s.txt").c_str()), 0);
  LockHolder holder(data + "/real.txt");
  ASSERT_TRUE(holder.held());
  const RunResult run = Execute(Entry("Neu"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.\n");
  EXPECT_EQ(ReadBytes(data + "/real.txt"), ListText(Kind::kSimple, kTwo));
  EXPECT_FALSE(Exists(LockFileBeside(work_ + "/s.txt"))) << "a lock beside the link";
}

// Each list has a lock of its own: a run on one list does not wait for a run on another in the
// same folder, not even for one more attempt at its lock (it would stop before a third).
TEST_F(Lock, ListsInOneFolderDoNotWaitForEachOther) {
  LockHolder holder(work_ + "/other.txt");
  ASSERT_TRUE(holder.held());
  for (const bool lock_file_there : {false, true}) {
    SCOPED_TRACE(lock_file_there ? "lock file there" : "lock file made");
    Launch launch = Entry(lock_file_there ? "Zwei" : "Eins");
    StopAtLockAttempt(launch, 3);
    Child child(launch);
    ASSERT_TRUE(child.EndsWithin(60)) << "the run tried the lock a third time";
    const RunResult run = child.Wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Exists(LockFileBeside(work_ + "/s.txt")));
  }
  const auto entries = ParseListText(Kind::kSimple, ReadBytes(work_ + "/s.txt"));
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(entries->size(), 4u);
}

TEST(Names, AFileNameNearTheLongestAllowedIsWritten) {
  for (const size_t length : {200u, 240u, 255u}) {
    SCOPED_TRACE(length);
    Workspace space;
    const std::string name(length, 'n');
    Launch launch;
    launch.args = {"hs_eintrag", "/" + name, "Neu", "1"};
    launch.cwd = space.File("w");
    const RunResult run = Execute(launch);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(e2e::ListDir(space.File("w")), std::vector<std::string>{name});
    const auto entries = ParseListText(Kind::kSimple, ReadBytes(space.File("w/" + name)));
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 1u);
  }
}

}  // namespace
}  // namespace swf::reliability
