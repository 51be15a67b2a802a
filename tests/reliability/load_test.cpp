// Many runs at once on the same files: several processes enter distinct results into one simple
// list and one timed list and set distinct keys in one settings file, while another process keeps
// reading the files. Afterwards every file holds exactly what running the same inputs one after
// the other would give, and no read ever saw a part of a file.
//
// Every run must get each lock within the program's bounded wait, so the number of runs at once
// is kept to what a busy machine serves well within it: a build with sanitizers (each run
// several times as long) has fewer workers, each entering more, as many entries in all.
// SWFHELPER_LOAD_WORKERS and SWFHELPER_LOAD_RUNS (inputs per worker) change the size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::Exists;
using e2e::ReadBytes;
using e2e::TempDir;

struct Input {
  std::string name;
  int32_t points;
  int32_t time;
  std::string key, value;
};

// The inputs of each worker: every result and key distinct, points spread so that later results
// land anywhere in the lists and more than 100 are entered.
std::vector<std::vector<Input>> Inputs(int workers, int runs) {
  const int total = workers * runs;
  std::vector<int> order(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) order[static_cast<size_t>(i)] = i;
  std::mt19937 random(20041029);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<std::vector<Input>> inputs(static_cast<size_t>(workers));
  for (int w = 0; w < workers; ++w) {
    for (int r = 0; r < runs; ++r) {
      const int n = order[static_cast<size_t>(w * runs + r)];
      const std::string id = std::to_string(w) + "_" + std::to_string(r);
      // Timed: few distinct points, so the time decides among equal points; times distinct.
      inputs[static_cast<size_t>(w)].push_back(
          {"w" + id, n * 7 - 300, n, "k" + id, "v" + id + "&=" + std::to_string(n)});
    }
  }
  return inputs;
}

// Runs one worker's inputs one after the other; failures go to `log`, one line each.
void Work(const std::vector<Input>& inputs, const std::string& cwd, const std::string& log) {
  std::ofstream out(log);
  for (const Input& in : inputs) {
    const std::vector<std::vector<std::string>> commands = {
        {"hs_eintrag", "/s.txt", in.name, std::to_string(in.points)},
        {"hs2_eintrag", "/t.txt", in.name, std::to_string(in.points % 5), std::to_string(in.time)},
        {"config", in.key, in.value},
    };
    for (const auto& args : commands) {
      Launch launch;
      launch.args = args;
      launch.cwd = cwd;
      launch.leak_check = false;
      const RunResult run = Execute(launch);
      if (run.status != 0 || !run.out.empty() || !run.err.empty())
        out << args[0] << " " << args[2] << ": status " << run.status << " " << run.err << "\n";
    }
  }
}

// Reads the three files over and over until SIGTERM; every read must be a whole file. Writes
// "<reads> <bad reads>" and the first bad content to `log`.
[[noreturn]] void Read(const std::string& dir, const std::string& log) {
  static volatile sig_atomic_t stop = 0;
  signal(SIGTERM, [](int) { stop = 1; });
  long reads = 0, bad = 0;
  std::string first_bad;
  while (!stop) {
    for (const auto& [file, kind] : {std::pair{"w/s.txt", 0}, {"w/t.txt", 1}, {"wconfig.dat", 2}}) {
      const std::string path = dir + "/" + file;
      if (!Exists(path)) continue;
      const std::string content = ReadBytes(path);
      const bool whole =
          kind == 2 ? ParseSettingsText(content).has_value()
                    : ParseListText(kind == 0 ? Kind::kSimple : Kind::kTimed, content).has_value();
      ++reads;
      if (!whole && bad++ == 0) first_bad = std::string(file) + ": " + content;
    }
    usleep(1000);  // leaves the processor to the writers
  }
  std::ofstream(log) << reads << " " << bad << "\n" << first_bad;
  _exit(0);
}

bool SimpleOrder(const Entry& a, const Entry& b) { return a.points > b.points; }
bool TimedOrder(const Entry& a, const Entry& b) {
  return a.points != b.points ? a.points < b.points : a.time < b.time;
}

std::vector<Entry> Top100(std::vector<Entry> all, bool (*order)(const Entry&, const Entry&)) {
  std::sort(all.begin(), all.end(), order);
  if (all.size() > 100) all.resize(100);
  return all;
}

TEST(Load, ConcurrentRunsLoseNothing) {
  const int workers = RunCount("SWFHELPER_LOAD_WORKERS", 4, 2);
  const int runs = RunCount("SWFHELPER_LOAD_RUNS", 40, 40);
  const auto inputs = Inputs(workers, runs);
  TempDir dir;
  const std::string cwd = dir.File("w");
  ASSERT_EQ(mkdir(cwd.c_str(), 0755), 0);
  const std::string today = e2e::Today();

  const pid_t reader = fork();
  if (reader == 0) Read(dir.path(), dir.path() + ".reader");
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      Work(inputs[static_cast<size_t>(w)], cwd, dir.path() + ".worker" + std::to_string(w));
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (const pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  kill(reader, SIGTERM);
  waitpid(reader, nullptr, 0);

  for (int w = 0; w < workers; ++w) {
    const std::string log = dir.path() + ".worker" + std::to_string(w);
    EXPECT_EQ(ReadBytes(log), "") << "worker " << w << " had failing runs";
    unlink(log.c_str());
  }
  std::ifstream reader_log(dir.path() + ".reader");
  long reads = -1, bad = -1;
  reader_log >> reads >> bad;
  const std::string first_bad((std::istreambuf_iterator<char>(reader_log)), {});
  unlink((dir.path() + ".reader").c_str());
  EXPECT_EQ(bad, 0) << "a reader saw a part of a file:" << first_bad;
  EXPECT_GT(reads, 0);

  // What a serial run of the same inputs gives, computed here.
  std::vector<Entry> simple, timed;
  for (const auto& worker : inputs) {
    for (const Input& in : worker) {
      simple.push_back({in.name, in.points, 0, today});
      timed.push_back({in.name, in.points % 5, in.time, today});
    }
  }
  EXPECT_EQ("", FirstDifference(ListText(Kind::kSimple, Top100(simple, SimpleOrder)),
                                DatedAs(today, ReadBytes(cwd + "/s.txt"))));
  EXPECT_EQ("", FirstDifference(ListText(Kind::kTimed, Top100(timed, TimedOrder)),
                                DatedAs(today, ReadBytes(cwd + "/t.txt"))));

  // Settings: every key once with its value, each worker's keys in the order it set them.
  const auto pairs = ParseSettingsText(ReadBytes(dir.File("wconfig.dat")));
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(pairs->size(), static_cast<size_t>(workers * runs));
  std::map<std::string, std::string> values(pairs->begin(), pairs->end());
  EXPECT_EQ(values.size(), pairs->size()) << "a key is there twice";
  for (const auto& worker : inputs) {
    size_t at = 0;
    for (const Input& in : worker) {
      std::string written = in.value;
      written.replace(written.find('&'), 1, "%26");
      EXPECT_EQ(values[in.key], written) << in.key;
      while (at < pairs->size() && (*pairs)[at].first != in.key) ++at;
      EXPECT_LT(at, pairs->size()) << in.key << " is out of its worker's order";
    }
  }

  EXPECT_EQ(e2e::ListDir(cwd), (std::vector<std::string>{"s.txt", "t.txt"}));
  EXPECT_EQ(e2e::ListDir(dir.path()), (std::vector<std::string>{"w", "wconfig.dat"}));
  std::cout << workers << " workers x " << runs << " inputs x 3 commands = " << workers * runs * 3
            << " runs; " << reads << " concurrent reads, all whole\n";
}

}  // namespace
}  // namespace swf::reliability
