// System calls failing under a run: every call the program makes through the C library is made
// to fail in turn (the fault library in fault_shim.cpp), and each run must end in one of two
// clean ways: done, exactly as a run without the fault, or refused with one error line and every
// file as it was. Never a half-written file, never a stray temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::TempDir;

const std::vector<Entry> kThree = {
    {"Anna", 40, 7, "01.01.2000"}, {"Bert", 30, 9, "02.01.2000"}, {"Cleo", 20, 9, "03.01.2000"}};

struct Scenario {
  std::string label;
  std::vector<std::pair<std::string, std::string>> files;  // made before the run, relative
  std::vector<std::string> args;                           // run in <dir>/w
  std::string target;                                      // the file the command writes
  // Besides the old state, a failed run may leave this content at `target` (a run on a missing
  // list writes a fresh list before it enters the result).
  std::optional<std::string> failed_may_leave;
};

std::vector<Scenario> Scenarios() {
  return {
      {"simple entry",
       {{"w/s.txt", ListText(Kind::kSimple, kThree)}},
       {"hs_eintrag", "/s.txt", "Neu", "25"},
       "w/s.txt",
       std::nullopt},
      {"timed entry",
       {{"w/t.txt", ListText(Kind::kTimed, kThree)}},
       {"hs2_eintrag", "/t.txt", "Neu", "30", "8"},
       "w/t.txt",
       std::nullopt},
      {"reset",
       {{"w/s.txt", ListText(Kind::kSimple, kThree)}},
       {"hs_reset", "/s.txt"},
       "w/s.txt",
       std::nullopt},
      {"setting", {{"wconfig.dat", "&a=1&b=2"}}, {"config", "b", "3"}, "wconfig.dat", std::nullopt},
      {"entry into a missing list",
       {},
       {"hs_eintrag", "/s.txt", "Neu", "25"},
       "w/s.txt",
       ListText(Kind::kSimple, {})},
  };
}

// Lays out a scenario's files in a fresh directory.
void Prepare(const TempDir& dir, const Scenario& scenario) {
  ASSERT_EQ(mkdir(dir.File("w").c_str(), 0755), 0);
  for (const auto& [name, content] : scenario.files) e2e::WriteBytes(dir.File(name), content);
}

struct Outcome {
  RunResult run;
  bool hit = false;  // the fault was injected
  Snapshot after;
};

Outcome RunWithFault(const Scenario& scenario, const std::string& call, int nth,
                     const std::string& error) {
  TempDir dir;
  Prepare(dir, scenario);
  Launch launch;
  launch.args = scenario.args;
  launch.cwd = dir.File("w");
  Outcome outcome;
  if (!call.empty()) {
    const std::string mark = dir.path() + ".mark";
    launch.preload_fault_shim = true;
    launch.env = {{"SWF_FAULT_CALL", call},
                  {"SWF_FAULT_NTH", std::to_string(nth)},
                  {"SWF_FAULT_ERRNO", error},
                  {"SWF_FAULT_MARK", mark}};
    outcome.run = Execute(launch);
    outcome.hit = e2e::Exists(mark);
    unlink(mark.c_str());
  } else {
    outcome.run = Execute(launch);
  }
  outcome.after = Take(dir.path());
  return outcome;
}

Snapshot Before(const Scenario& scenario) {
  TempDir dir;
  Prepare(dir, scenario);
  return Take(dir.path());
}

// The messages a failure with `error` may give: the write and the read side name an I/O error
// differently, as the program's error codes do.
std::vector<std::string> MessagesFor(int error) {
  switch (error) {
    case ENOSPC:
      return {"Zu wenig Speicherplatz"};
    case EIO:
      return {"E/A-Fehler 29", "E/A-Fehler 30"};
    case EACCES:
      return {"Dateizugriff verweigert"};
    default:
      return {};
  }
}

// The errno values each call is failed with. The ways through the program are the same for each;
// a build with sanitizers, whose runs take several times as long, goes through them once.
std::vector<int> Errors() {
  if (RunCount("SWFHELPER_FAULT_ERRNOS", 2, 1) == 1) return {EIO};
  return {ENOSPC, EIO};
}

const char* const kCalls[] = {"open",  "read",  "mkstemp", "fchown", "fchmod", "write",
                              "fsync", "close", "rename",  "fcntl",  "stat"};

TEST(Faults, EveryFailingCallEndsCleanlyWithTheOldOrTheNewFiles) {
  int injected = 0, refused = 0, completed = 0;
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.label);
    const Snapshot before = Before(scenario);
    const Outcome clean = RunWithFault(scenario, "", 0, "");
    ASSERT_EQ(clean.run.status, 0) << clean.run.err;
    ASSERT_NE(clean.after, before) << "the command must change something";
    Snapshot intermediate = before;
    if (scenario.failed_may_leave) intermediate[scenario.target] = *scenario.failed_may_leave;

    for (const char* call : kCalls) {
      for (const int error : Errors()) {
        for (int nth = 1; nth <= 40; ++nth) {
          const Outcome got = RunWithFault(scenario, call, nth, std::to_string(error));
          if (!got.hit) break;  // fewer calls of this kind than nth
          ++injected;
          SCOPED_TRACE(std::string(call) + " #" + std::to_string(nth) + " errno " +
                       std::to_string(error));
          if (got.run.status == 0) {
            ++completed;
            EXPECT_EQ(got.run.err, "");
            EXPECT_EQ(got.after, clean.after) << Difference(clean.after, got.after);
            continue;
          }
          ++refused;
          EXPECT_EQ(got.run.status, 1);
          EXPECT_EQ(got.run.out, "");
          bool known = false;
          for (const std::string& message : MessagesFor(error))
            known = known || got.run.err == "swfhelper: " + message + ".\n";
          EXPECT_TRUE(known) << "stderr: " << got.run.err;
          EXPECT_TRUE(got.after == before || got.after == intermediate)
              << Difference(before, got.after);
        }
      }
    }
  }
  std::cout << "faults injected: " << injected << ", refused cleanly: " << refused
            << ", completed regardless: " << completed << "\n";
  EXPECT_GT(refused, 0);
}

// The steps of putting a new file in place that must never be passed over: each one failing
// makes the run fail with its own message and leaves the old file.
TEST(Faults, EachStepOfTheWriteReportsItsFailure) {
  const struct {
    const char* call;
    int error;
    std::string message;
  } cases[] = {
      {"mkstemp", ENOSPC, "Zu wenig Speicherplatz"},
      {"mkstemp", EACCES, "Dateizugriff verweigert"},
      {"fchmod", EIO, "E/A-Fehler 29"},
      {"write", ENOSPC, "Zu wenig Speicherplatz"},
      {"write", EIO, "E/A-Fehler 29"},
      {"fsync", EIO, "E/A-Fehler 29"},
      {"fsync", ENOSPC, "Zu wenig Speicherplatz"},
      {"rename", EIO, "E/A-Fehler 29"},
      {"rename", ENOSPC, "Zu wenig Speicherplatz"},
      {"read", EIO, "E/A-Fehler 30"},
  };
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.failed_may_leave) continue;  // two writes; covered above
    const Snapshot before = Before(scenario);
    for (const auto& c : cases) {
      if (std::string(c.call) == "read" && scenario.label == "reset") continue;  // reads nothing
      SCOPED_TRACE(scenario.label + ": " + c.call + " errno " + std::to_string(c.error));
      const Outcome got = RunWithFault(scenario, c.call, 1, std::to_string(c.error));
      EXPECT_TRUE(got.hit);
      EXPECT_EQ(got.run.status, 1);
      EXPECT_EQ(got.run.err, "swfhelper: " + c.message + ".\n");
      EXPECT_EQ(got.after, before) << Difference(before, got.after);
    }
  }
}

// A file system that cannot lock (the lock call says ENOLCK, EINVAL or EOPNOTSUPP, as some network
// file systems do) is used unlocked, as before locking existed; any other error from the lock is
// reported and nothing is touched.
TEST(Faults, WithoutLocksTheRunGoesOnOtherLockErrorsStopIt) {
  const Scenario scenario = Scenarios().front();
  const Snapshot before = Before(scenario);
  const Outcome clean = RunWithFault(scenario, "", 0, "");
  const struct {
    int error;
    bool goes_on;
  } cases[] = {{ENOLCK, true}, {EINVAL, true}, {EOPNOTSUPP, true},
               {EIO, false},   {EBADF, false}, {ENOMEM, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("fcntl errno " + std::to_string(c.error));
    const Outcome got = RunWithFault(scenario, "fcntl", 1, std::to_string(c.error));
    EXPECT_TRUE(got.hit);
    EXPECT_EQ(got.run.status, c.goes_on ? 0 : 1) << got.run.err;
    EXPECT_EQ(got.after, c.goes_on ? clean.after : before);
  }
}

// Interrupted and partial writes are part of normal work: the run goes on and writes everything.
TEST(Faults, InterruptedAndShortWritesStillWriteTheWholeFile) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.label);
    const Outcome clean = RunWithFault(scenario, "", 0, "");
    for (const std::string& error : {std::to_string(EINTR), std::string("short")}) {
      for (int nth = 1; nth <= 3; ++nth) {
        const Outcome got = RunWithFault(scenario, "write", nth, error);
        if (!got.hit) break;
        EXPECT_EQ(got.run.status, 0) << error << " #" << nth << ": " << got.run.err;
        EXPECT_EQ(got.after, clean.after) << error << " #" << nth;
      }
    }
  }
}

// When a run is killed around a call: both sides, or in a build with sanitizers only after it
// (killed before a call is mostly the same as after the call before).
std::vector<const char*> KillMoments() {
  if (RunCount("SWFHELPER_KILL_SIDES", 2, 1) == 1) return {"after"};
  return {"before", "after"};
}

// Killed at any moment: the process ends by SIGKILL just before or just after each call it makes
// in turn. The files are then the old ones or the new ones; a temporary file may be left, hidden,
// and the next run removes it and works as if the killed run had never been.
TEST(Faults, ARunKilledBeforeOrAfterAnyCallLeavesOldOrNewFilesAndTheNextRunWorks) {
  int kills = 0, left_temp = 0;
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.label);
    const Snapshot before = Before(scenario);
    const Outcome clean = RunWithFault(scenario, "", 0, "");
    Snapshot intermediate = before;
    if (scenario.failed_may_leave) intermediate[scenario.target] = *scenario.failed_may_leave;
    for (const char* call : kCalls) {
      for (const char* when : KillMoments()) {
        for (int nth = 1; nth <= 40; ++nth) {
          SCOPED_TRACE(std::string("killed ") + when + " " + call + " #" + std::to_string(nth));
          TempDir dir;
          Prepare(dir, scenario);
          const std::string mark = dir.path() + ".mark";
          Launch launch;
          launch.args = scenario.args;
          launch.cwd = dir.File("w");
          launch.preload_fault_shim = true;
          launch.env = {{"SWF_FAULT_CALL", call},
                        {"SWF_FAULT_NTH", std::to_string(nth)},
                        {"SWF_FAULT_KILL", when},
                        {"SWF_FAULT_MARK", mark}};
          Child child(launch);
          child.Wait();
          const bool hit = e2e::Exists(mark);
          unlink(mark.c_str());
          if (!hit) break;
          ++kills;
          EXPECT_TRUE(child.killed());

          Snapshot left = Take(dir.path());
          bool temp = false;
          for (auto it = left.begin(); it != left.end();) {
            const std::string name = it->first.substr(it->first.rfind('/') + 1);
            const bool is_temp = name.starts_with(".") && name.ends_with(".swfhelper-tmp");
            temp = temp || is_temp;
            it = is_temp ? left.erase(it) : std::next(it);
          }
          left_temp += temp ? 1 : 0;
          EXPECT_TRUE(left == before || left == clean.after || left == intermediate)
              << Difference(before, left);

          Launch next = launch;
          next.preload_fault_shim = false;
          next.leak_check = false;
          next.env.clear();
          const RunResult again = Execute(next);
          EXPECT_EQ(again.status, 0) << again.err;
          const Snapshot after_next = Take(dir.path());
          if (left == before) {
            EXPECT_EQ(after_next, clean.after) << Difference(clean.after, after_next);
          }
          EXPECT_TRUE(TempFilesIn(dir.File("w")).empty());
          EXPECT_TRUE(TempFilesIn(dir.path()).empty());
        }
      }
    }
  }
  std::cout << "runs killed at a chosen call: " << kills
            << ", of which left a temporary file: " << left_temp << "\n";
  EXPECT_GT(left_temp, 0);
}

}  // namespace
}  // namespace swf::reliability
