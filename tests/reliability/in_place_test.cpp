// Lists the user may write in a folder where they may not create files (a score file in a
// root-owned games folder, writable by its group): the list is written in place, under a lock on
// the list itself, which also holds against runs that may create files there and use the lock
// file. Needs root, to run as a user the folder refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::ReadBytes;
using e2e::TempDir;
using e2e::WriteBytes;

// A folder of root's that others may enter but not write, with a list in it.
class ClosedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = UnprivilegedUser();
    if (!user_) GTEST_SKIP() << "needs root, to run as a user the folder refuses";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    folder_ = dir_.File("games");
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
  }
  void Close(mode_t list_mode) {
    ASSERT_EQ(chmod(list_.c_str(), list_mode), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  }
  Launch AsUser(std::vector<std::string> args) const {
    Launch launch;
    launch.args = std::move(args);
    launch.cwd = folder_;
    launch.uid = user_->uid;
    launch.gid = user_->gid;
    return launch;
  }

  std::optional<Unprivileged> user_;
  TempDir dir_;
  std::string folder_;
  std::string list_ = dir_.File("games/s.txt");
};

TEST_F(ClosedFolder, AWritableListIsWrittenInPlaceAndNothingIsLeft) {
  const struct {
    std::vector<std::string> args;
    std::string file;  // in the folder
    std::string existing;
    std::optional<std::string> expected;  // none: a list with Neu in place 2
  } cases[] = {
      {{"hs_eintrag", "/s.txt", "Neu", "35"}, "s.txt", ListText(Kind::kSimple, kTwo), {}},
      {{"hs_reset", "/s.txt"},
       "s.txt",
       ListText(Kind::kSimple, kTwo),
       ListText(Kind::kSimple, {})},  // shorter than before: cut to length
      {{"hs_check", "/s.txt"},
       "s.txt",
       ListText(Kind::kSimple, kTwo),
       ListText(Kind::kSimple, kTwo)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    WriteBytes(list_, c.existing);
    Close(0666);
    const RunResult run = Execute(AsUser(c.args));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string after = ReadBytes(list_);
    if (c.expected) {
      EXPECT_EQ(after, *c.expected) << FirstDifference(*c.expected, after);
    } else {
      const auto entries = ParseListText(Kind::kSimple, after);
      ASSERT_TRUE(entries.has_value()) << "not a whole list";
      ASSERT_EQ(entries->size(), 3u);
      EXPECT_EQ((*entries)[1].name, "Neu");
    }
    EXPECT_EQ(AllNames(folder_), std::vector<std::string>{"s.txt"}) << "something was left";
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  }
}

TEST_F(ClosedFolder, AListTheUserMayNotWriteIsRefusedAsBefore) {
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list_, content);
  Close(0644);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"hs_eintrag", "/s.txt", "Neu", "35"}, {"hs_reset", "/s.txt"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult run = Execute(AsUser(args));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n");
    EXPECT_EQ(ReadBytes(list_), content);
    EXPECT_EQ(AllNames(folder_), std::vector<std::string>{"s.txt"});
  }
}

// Runs that write in place (the user) and runs that may make files there (root, whom the folder
// does not stop), all at once on one list: every entry is there, as a serial run gives. Every
// run must get the lock within the program's bounded wait: a build with sanitizers (each run
// several times as long) has fewer workers of each kind, each entering more.
// SWFHELPER_IN_PLACE_WORKERS (of each kind) and SWFHELPER_IN_PLACE_RUNS change the size.
TEST_F(ClosedFolder, RunsOfBothKindsAtOnceLoseNothing) {
  const int per_kind = RunCount("SWFHELPER_IN_PLACE_WORKERS", 2, 1);
  const int runs = RunCount("SWFHELPER_IN_PLACE_RUNS", 15, 12);
  const struct {
    std::string label;
    int root_workers;
    int user_workers;
  } cases[] = {{"only runs that write in place", 0, per_kind + 1},
               {"both kinds", per_kind, per_kind}};
  const std::string today = e2e::Today();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    std::filesystem::remove(LockFileBeside(list_));
    WriteBytes(list_, ListText(Kind::kSimple, {}));
    Close(0666);
    std::vector<Entry> all;
    std::vector<pid_t> workers;
    const int count = c.root_workers + c.user_workers;
    for (int w = 0; w < count; ++w) {
      std::vector<Launch> launches;
      for (int r = 0; r < runs; ++r) {
        const std::string name = "w" + std::to_string(w) + "_" + std::to_string(r);
        const int points = (w * runs + r) * 37 % 1000;
        all.push_back({name, points, 0, today});
        Launch launch = AsUser({"hs_eintrag", "/s.txt", name, std::to_string(points)});
        launch.leak_check = false;
        if (w < c.root_workers) launch.uid.reset();
        launches.push_back(launch);
      }
      const pid_t pid = fork();
      if (pid == 0) {
        int failed = 0;
        for (const Launch& launch : launches) failed += Execute(launch).status != 0 ? 1 : 0;
        _exit(failed == 0 ? 0 : 1);
      }
      workers.push_back(pid);
    }
    for (const pid_t pid : workers) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run failed";
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Entry& a, const Entry& b) { return a.points > b.points; });
    const auto entries = ParseListText(Kind::kSimple, ReadBytes(list_));
    ASSERT_TRUE(entries.has_value()) << "not a whole list";
    EXPECT_EQ(entries->size(), all.size()) << "entries were lost";
    std::vector<std::string> want, got;
    for (const Entry& e : all) want.push_back(e.name);
    for (const Entry& e : *entries) got.push_back(e.name);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    std::cout << c.label << ": " << count << " workers x " << runs << " entries, "
              << entries->size() << " in the list\n";
  }
}

}  // namespace
}  // namespace swf::reliability
