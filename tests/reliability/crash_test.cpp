// Runs killed with SIGKILL at random moments. After each kill the file is exactly as before the
// run or exactly as after it (or, for a list that was missing, a fresh list): never a part. The
// next run works and leaves no temporary file, whatever the killed one left.
//
// Runs are also killed while they wait for the lock and while they hold it, with another run
// waiting: the file stays as it was, and the waiting or next run gets the lock and works.
//
// SWFHELPER_CRASH_KILLS and SWFHELPER_CRASH_LOCK_KILLS change how many runs are killed; a build
// with sanitizers kills fewer by default.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::Exists;
using e2e::ReadBytes;
using e2e::TempDir;

// One file and what the test knows it holds.
class Tracked {
 public:
  enum class Type { kSimple, kTimed, kSettings };
  Tracked(Type type, std::string path) : type_(type), path_(std::move(path)) {}

  // The arguments of the next run and the content it must leave.
  std::vector<std::string> NextRun(int n, const std::string& today) {
    const std::string id = std::to_string(n);
    next_ = entries_;
    next_pairs_ = pairs_;
    // Values are distinct and spread, so each result lands somewhere in the list.
    const int32_t spread = static_cast<int32_t>((n * 7919) % 1009);
    switch (type_) {
      case Type::kSimple:
        next_.push_back({"s" + id, spread, 0, today});
        std::sort(next_.begin(), next_.end(),
                  [](const Entry& a, const Entry& b) { return a.points > b.points; });
        if (next_.size() > 100) next_.resize(100);
        return {"hs_eintrag", "/s.txt", "s" + id, std::to_string(spread)};
      case Type::kTimed:
        next_.push_back({"t" + id, spread % 4, spread, today});
        std::sort(next_.begin(), next_.end(), [](const Entry& a, const Entry& b) {
          return a.points != b.points ? a.points < b.points : a.time < b.time;
        });
        if (next_.size() > 100) next_.resize(100);
        return {"hs2_eintrag", "/t.txt", "t" + id, std::to_string(spread % 4),
                std::to_string(spread)};
      case Type::kSettings:
        next_pairs_.emplace_back("k" + id, "v" + id);
        return {"config", "k" + id, "v" + id};
    }
    return {};
  }

  std::optional<std::string> Now() const {
    if (!exists_) return std::nullopt;
    return Text(entries_, pairs_);
  }
  std::string After() const { return Text(next_, next_pairs_); }
  // A fresh list, which a run on a missing list writes before it enters the result.
  std::optional<std::string> Intermediate() const {
    if (exists_ || type_ == Type::kSettings) return std::nullopt;
    return Text({}, {});
  }

  // Takes what the file holds now as known: one of Now(), After() and Intermediate().
  void Observe(const std::optional<std::string>& content) {
    if (!content) return;
    if (*content == After()) {
      entries_ = next_;
      pairs_ = next_pairs_;
    }
    exists_ = true;  // Now() or Intermediate(): entries_ already hold it
  }

  const std::string& path() const { return path_; }

 private:
  std::string Text(const std::vector<Entry>& entries,
                   const std::vector<std::pair<std::string, std::string>>& pairs) const {
    if (type_ == Type::kSimple) return ListText(Kind::kSimple, entries);
    if (type_ == Type::kTimed) return ListText(Kind::kTimed, entries);
    std::string text;
    for (const auto& [key, value] : pairs) text += "&" + key + "=" + value;
    return text;
  }

  Type type_;
  std::string path_;
  bool exists_ = false;
  std::vector<Entry> entries_, next_;
  std::vector<std::pair<std::string, std::string>> pairs_, next_pairs_;
};

// What the file holds, its entries dated as the test expects (`today`, when the test began).
std::optional<std::string> Content(const std::string& path, const std::string& today) {
  if (!Exists(path)) return std::nullopt;
  return DatedAs(today, ReadBytes(path));
}

std::string Show(const std::optional<std::string>& content) {
  return content ? "\"" + content->substr(0, 80) + "...\"" : "(no file)";
}

TEST(Crash, KilledRunsLeaveTheOldOrTheNewFileAndTheNextRunWorks) {
  const int kills = RunCount("SWFHELPER_CRASH_KILLS", 300, 60);
  TempDir dir;
  const std::string cwd = dir.File("w");
  ASSERT_EQ(mkdir(cwd.c_str(), 0755), 0);
  std::vector<Tracked> files = {{Tracked::Type::kSimple, cwd + "/s.txt"},
                                {Tracked::Type::kTimed, cwd + "/t.txt"},
                                {Tracked::Type::kSettings, dir.File("wconfig.dat")}};
  const std::string today = e2e::Today();
  std::mt19937 random(29102004);
  double mean_run_us = 0;
  int timed_runs = 0;
  int finished_first = 0, changed = 0, left_temp = 0;

  for (int n = 0; n < kills; ++n) {
    Tracked& file = files[static_cast<size_t>(n) % files.size()];
    SCOPED_TRACE("kill " + std::to_string(n) + " on " + file.path());

    // A run killed after a random time up to about as long as a run takes.
    Launch killed;
    killed.args = file.NextRun(2 * n, today);
    killed.cwd = cwd;
    killed.leak_check = false;
    const auto before = file.Now();
    const auto intermediate = file.Intermediate();
    const int limit_us = timed_runs == 0 ? 20000 : static_cast<int>(mean_run_us);
    const int delay_us = std::uniform_int_distribution<int>(0, limit_us)(random);
    Child child(killed);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    child.Kill();
    const RunResult result = child.Wait();
    const auto now = Content(file.path(), today);
    if (!child.killed()) {
      ++finished_first;
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(now, file.After());
    }
    const bool known =
        now == before || now == file.After() || (intermediate && now == intermediate);
    ASSERT_TRUE(known) << "after the kill the file holds " << Show(now)
                       << "\nbefore: " << Show(before) << "\nafter: " << file.After().substr(0, 80);
    if (child.killed() && now != before) ++changed;
    if (!TempFilesIn(cwd).empty() || !TempFilesIn(dir.path()).empty()) ++left_temp;
    file.Observe(now);

    // The next run on the same file, not killed, finds its way whatever was left.
    Launch next;
    next.args = file.NextRun(2 * n + 1, today);
    next.cwd = cwd;
    next.leak_check = false;
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Execute(next);
    const double took_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    mean_run_us = (mean_run_us * timed_runs + took_us) / (timed_runs + 1);
    ++timed_runs;
    ASSERT_EQ(run.status, 0) << run.err;
    const auto after = Content(file.path(), today);
    ASSERT_EQ(after, file.After()) << FirstDifference(file.After(), after.value_or(""));
    file.Observe(after);
    EXPECT_EQ(TempFilesIn(cwd), std::vector<std::string>{});
    EXPECT_EQ(TempFilesIn(dir.path()), std::vector<std::string>{});
  }
  std::cout << kills - finished_first << " runs killed: " << changed
            << " of them had changed the file, " << left_temp
            << " had left a temporary file (killed while writing), " << finished_first
            << " more had finished before the kill came\n";
}

TEST(Crash, RunsKilledWhileWaitingForOrHoldingTheLockLeaveTheFileAndFreeTheLock) {
  const int kills = RunCount("SWFHELPER_CRASH_LOCK_KILLS", 40, 10);
  TempDir dir;
  const std::string cwd = dir.File("w");
  ASSERT_EQ(mkdir(cwd.c_str(), 0755), 0);
  Tracked file(Tracked::Type::kSimple, cwd + "/s.txt");
  const std::string today = e2e::Today();
  std::mt19937 random(16122026);
  int n = 0;
  auto launch_next = [&](Launch& launch) {
    launch.args = file.NextRun(n++, today);
    launch.cwd = cwd;
    launch.leak_check = false;
  };
  auto run_to_the_end = [&] {
    Launch next;
    launch_next(next);
    const RunResult run = Execute(next);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto after = Content(file.path(), today);
    ASSERT_EQ(after, file.After()) << FirstDifference(file.After(), after.value_or(""));
    file.Observe(after);
  };
  run_to_the_end();

  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const auto before = file.Now();
    if (k % 2 == 0) {
      // Waiting: another program holds the lock; the run is killed once it has found the lock
      // taken, after one of its first attempts at it.
      LockHolder holder(file.path());
      ASSERT_TRUE(holder.held());
      Launch waiting;
      launch_next(waiting);
      StopAtLockAttempt(waiting, std::uniform_int_distribution<int>(1, 4)(random), true);
      Child child(waiting);
      ASSERT_TRUE(child.StopsWithin(60)) << "the run never tried the lock";
      child.Kill();
      child.Wait();
      EXPECT_TRUE(child.killed());
      ASSERT_EQ(Content(file.path(), today), before);
    } else {
      // Holding: the run stops just after it took the lock, a second run starts and waits for
      // it (stopped before a later attempt, when it has found the lock taken), and the first is
      // killed there. The second then gets the lock.
      Launch holding;
      launch_next(holding);
      StopAtLockAttempt(holding, 1, true);
      Child holder(holding);
      ASSERT_TRUE(holder.StopsWithin(60)) << "the run never took the lock";
      Launch waiting;
      launch_next(waiting);
      StopAtLockAttempt(waiting, std::uniform_int_distribution<int>(3, 6)(random));
      Child waiter(waiting);
      ASSERT_TRUE(waiter.StopsWithin(60)) << "the second run did not wait for the lock";
      ASSERT_EQ(Content(file.path(), today), before) << "a run went on while another held the lock";
      holder.Kill();
      holder.Wait();
      EXPECT_TRUE(holder.killed());
      waiter.Continue();
      const RunResult result = waiter.Wait();
      ASSERT_EQ(result.status, 0) << result.err;
      const auto after = Content(file.path(), today);
      ASSERT_EQ(after, file.After()) << FirstDifference(file.After(), after.value_or(""));
      file.Observe(after);
    }
    EXPECT_EQ(TempFilesIn(cwd), std::vector<std::string>{});
    run_to_the_end();
  }
}

}  // namespace
}  // namespace swf::reliability
