// The protocol's decisions over scripted primitives: which lock a run takes, what it does when
// the lock file is swapped, and how a failed write in place is undone. The system
// implementations are tested against the real disk (platform_contract_test.cpp,
// tests/reliability).
#include "platform/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/failure_code_test.h"
#include "platform/side_file_names.h"

namespace swf {
namespace {

using Kind = Primitives::Kind;
using State = Primitives::LockFileState;

// One folder "/d" with the target "s.txt" and whatever the test puts there; every call is
// logged, and a test may make one call fail.
class ScriptedPrimitives : public Primitives {
 public:
  std::map<std::string, std::string> files;                // name in /d -> content
  std::vector<State> lock_file_states = {State::kOpened};  // one per OpenLockFile, last repeats
  bool may_write = true;
  bool temp_refused = false;
  int lock_file_swaps = 0;         // IsAt on the lock file says "no" this many times
  bool lock_file_appears = false;  // another run makes the lock file as this one locks the target
  int busy_puts = 0;               // PutInPlace finds the target held this many times
  std::optional<std::string> fail_call;  // e.g. "WriteAt#2"
  std::vector<std::string> log;
  uint64_t now = 0;
  unsigned pause_overshoot = 0;  // a busy machine wakes a run late

  // A file of the folder, by name; its operations work on `files`.
  class File : public OpenFile {
   public:
    File(ScriptedPrimitives& system, std::string name) : system_(system), name_(std::move(name)) {}
    ByteLock TryByteLock(uint64_t offset, bool shared) override {
      system_.Log("TryByteLock(" + name_ + (offset == 0 ? ",0" : ",2^62") +
                  (shared ? ",shared)" : ")"));
      if (system_.lock_file_appears && name_ == "target" && !shared)
        system_.files[LockFileName("s.txt")] = "";
      return ByteLock::kTaken;
    }
    bool IsAt(const std::string&) override {
      system_.Log("IsAt(" + name_ + ")");
      if (name_ == "lock" && system_.lock_file_swaps > 0) return system_.lock_file_swaps-- == 0;
      return true;
    }
    std::string ReadAll() override { return system_.files.at(name_); }
    void WriteAt(uint64_t offset, std::string_view bytes) override {
      system_.MaybeFail("WriteAt");
      std::string& content = system_.files[name_];
      if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size());
      content.replace(offset, bytes.size(), bytes);
    }
    void Reserve(uint64_t size) override {
      system_.MaybeFail("Reserve");
      std::string& content = system_.files[name_];
      content.resize(std::max<size_t>(content.size(), size));
    }
    void Cut(uint64_t size) override {
      system_.MaybeFail("Cut");
      system_.files[name_].resize(size);
    }
    void Flush() override { system_.MaybeFail("Flush"); }
    void Close() override {}

   private:
    ScriptedPrimitives& system_;
    std::string name_;
  };

  Place PlaceOf(const std::string& path) override {
    return {path, "/d", path.substr(path.rfind('/') + 1)};
  }
  std::string PathBeside(const Place&, std::string_view name) override {
    return "/d/" + std::string(name);
  }
  Kind KindOf(const std::string& path) override {
    return files.contains(Name(path)) ? Kind::kRegular : Kind::kMissing;
  }
  bool MayWrite(const std::string&) override { return may_write; }
  std::string ReadFile(const std::string& path) override { return files.at(Name(path)); }
  LockFile OpenLockFile(const std::string&, const Place&) override {
    const State state = lock_file_states.size() > 1 ? Pop() : lock_file_states.front();
    Log("OpenLockFile");
    if (state != State::kOpened && state != State::kMade) return {nullptr, state};
    return {std::make_unique<File>(*this, "lock"), state};
  }
  std::unique_ptr<OpenFile> OpenTargetForLock(const std::string& target, bool write) override {
    Log(write ? "OpenTargetForLock(write)" : "OpenTargetForLock(read)");
    if (!files.contains(Name(target)) || (write && !may_write)) return nullptr;
    return std::make_unique<File>(*this, "target");
  }
  uint64_t NowMilliseconds() override { return now; }
  void Pause(unsigned milliseconds) override {
    Log("Pause(" + std::to_string(milliseconds) + ")");
    now += milliseconds + pause_overshoot;
  }
  void ForEachNameIn(const std::string&,
                     const std::function<void(const std::string&)>& visit) override {
    const auto names = files;
    for (const auto& [name, content] : names) visit(name);
  }
  void RemoveLeftover(const std::string& path) override {
    Log("RemoveLeftover(" + Name(path) + ")");
    files.erase(Name(path));
  }
  bool PutBack(const std::string& path, const std::string& target) override {
    Log("PutBack(" + Name(path) + ")");
    if (files.contains(Name(target))) return false;
    files[Name(target)] = files.at(Name(path));
    files.erase(Name(path));
    return true;
  }
  TempFile MakeTempFile(const Place&, bool) override {
    if (temp_refused) return {};
    files[".s.txt.t1.swfhelper-tmp"] = "";
    return {std::make_unique<File>(*this, ".s.txt.t1.swfhelper-tmp"), "/d/.s.txt.t1.swfhelper-tmp"};
  }
  Put PutInPlace(const std::string& temp, const Place& target, bool) override {
    Log("PutInPlace");
    if (busy_puts > 0) {
      --busy_puts;
      return Put::kBusy;
    }
    files[target.name] = files.at(Name(temp));
    files.erase(Name(temp));
    return Put::kDone;
  }
  std::unique_ptr<OpenFile> OpenInPlace(const std::string& target) override {
    return std::make_unique<File>(*this, Name(target));
  }

 private:
  static std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  State Pop() {
    const State state = lock_file_states.front();
    lock_file_states.erase(lock_file_states.begin());
    return state;
  }
  void Log(const std::string& call) { log.push_back(call); }
  void MaybeFail(const std::string& call) {
    const std::string counted = call + "#" + std::to_string(++counts_[call]);
    if (fail_call == counted) throw Failure::File(29);
  }
  std::map<std::string, int> counts_;
};

TEST(Protocol, TheFilesChooseTheLockNotWhoRuns) {
  const struct {
    const char* label;
    State lock_file;
    bool target_exists;
    bool may_write;
    std::string outcome;  // "lock file", "target lock", "none" or an error code
  } cases[] = {
      {"a lock file to open", State::kOpened, true, true, "lock file"},
      {"a lock file this run makes", State::kMade, true, true, "lock file"},
      {"a writer who may not open the lock file", State::kNotOpenable, true, true, "5"},
      {"a new target, lock file not openable", State::kNotOpenable, false, false, "5"},
      {"a reader who may not open the lock file", State::kNotOpenable, true, false, "none"},
      {"no lock file can be made, a writer", State::kCannotBeMade, true, true, "target lock"},
      {"no lock file can be made, a reader", State::kCannotBeMade, true, false, "none"},
      {"no lock file can be made, no target", State::kCannotBeMade, false, true, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedPrimitives system;
    if (c.target_exists) system.files["s.txt"] = "old";
    system.lock_file_states = {c.lock_file};
    system.may_write = c.may_write;
    std::unique_ptr<Platform::Lock> lock;
    const int code = CodeOf([&] { lock = protocol::LockTarget(system, "/d/s.txt"); });
    std::string outcome = code != 0 ? std::to_string(code) : lock == nullptr ? "none" : "";
    if (lock != nullptr) {
      const bool target =
          std::count(system.log.begin(), system.log.end(), "TryByteLock(target,2^62)") == 1;
      outcome = target ? "target lock" : "lock file";
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

// A writer who may not open the lock file is refused, not told the file is locked, however late
// its last pause ends.
TEST(Protocol, AWriterRefusedTheLockFileIsRefusedWhateverThePausesTake) {
  for (const unsigned overshoot : {0u, 1u, 5u, 20u}) {
    SCOPED_TRACE(overshoot);
    ScriptedPrimitives system;
    system.files["s.txt"] = "old";
    system.lock_file_states = {State::kNotOpenable};
    system.pause_overshoot = overshoot;
    EXPECT_EQ(CodeOf([&] { protocol::LockTarget(system, "/d/s.txt"); }), 5);
  }
}

TEST(Protocol, ASwappedLockFileIsLeftAndLeftoversGoOnlyUnderTheRealLock) {
  ScriptedPrimitives system;
  system.files = {{"s.txt", "old"}, {TempFileName("s.txt", "abc123"), "left"}, {"t.txt", "t"}};
  system.lock_file_states = {State::kMade};
  system.lock_file_swaps = 1;
  ASSERT_NE(protocol::LockTarget(system, "/d/s.txt"), nullptr);
  EXPECT_EQ(system.log, (std::vector<std::string>{
                            "OpenLockFile", "TryByteLock(lock,0)", "IsAt(lock)",  // swapped
                            "OpenLockFile", "TryByteLock(lock,0)", "IsAt(lock)",
                            // runs under the target lock go first
                            "OpenTargetForLock(read)", "TryByteLock(target,2^62,shared)",
                            "RemoveLeftover(" + TempFileName("s.txt", "abc123") + ")"}));
  EXPECT_EQ(system.files.size(), 2u);
}

// A run that found no lock file and none could be made takes the target lock; a lock file another
// run made meanwhile is the lock from then on, so the run starts again and takes that one.
TEST(Protocol, ALockFileMadeWhileTheTargetLockIsTakenIsTheLock) {
  ScriptedPrimitives system;
  system.files["s.txt"] = "old";
  system.lock_file_states = {State::kCannotBeMade, State::kOpened};
  system.lock_file_appears = true;
  ASSERT_NE(protocol::LockTarget(system, "/d/s.txt"), nullptr);
  EXPECT_EQ(system.log, (std::vector<std::string>{
                            "OpenLockFile", "OpenTargetForLock(write)", "TryByteLock(target,2^62)",
                            "IsAt(target)",  // then the lock file is found there
                            "OpenLockFile", "TryByteLock(lock,0)", "IsAt(lock)",
                            "OpenTargetForLock(read)", "TryByteLock(target,2^62,shared)"}));
}

// Where a reader holds the target, the system answers "busy"; the protocol tries again on its own
// clock, and gives up at the end of its wait with the old file alone in the folder.
TEST(Protocol, AReplaceTheSystemFindsHeldIsTriedAgainUntilTheWaitRunsOut) {
  const int polls = static_cast<int>(protocol::kReplaceWaitMs / protocol::kReplacePollMs);
  const struct {
    const char* label;
    int busy_puts;
    int code;
    std::string content;
  } cases[] = {
      {"let go at once", 0, 0, "new"},
      {"let go after three tries", 3, 0, "new"},
      {"let go at the last try", polls, 0, "new"},
      {"held on", polls + 1, 5, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedPrimitives system;
    system.files["s.txt"] = "old";
    system.busy_puts = c.busy_puts;
    EXPECT_EQ(CodeOf([&] { protocol::ReplaceTarget(system, "/d/s.txt", "new"); }), c.code);
    EXPECT_EQ(system.files, (std::map<std::string, std::string>{{"s.txt", c.content}}));
    const auto pauses = std::count(system.log.begin(), system.log.end(),
                                   "Pause(" + std::to_string(protocol::kReplacePollMs) + ")");
    EXPECT_EQ(pauses, std::min(c.busy_puts, polls));
  }
}

TEST(Protocol, AFailedWriteInPlacePutsTheOldBytesBack) {
  const std::string old = "0123456789";
  const struct {
    const char* label;
    std::string content;
    std::string fail;
  } cases[] = {
      {"growing: no room", old + "abcdef", "Reserve#1"},
      {"growing: the new end", old + "abcdef", "WriteAt#1"},
      {"growing: the overwrite", old + "abcdef", "WriteAt#2"},
      {"growing: the flush", old + "abcdef", "Flush#1"},
      {"shrinking: the overwrite", "abc", "WriteAt#1"},
      {"shrinking: the cut", "abc", "Cut#1"},
      {"shrinking: the flush", "abc", "Flush#1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedPrimitives system;
    system.files["s.txt"] = old;
    system.temp_refused = true;
    system.fail_call = c.fail;
    EXPECT_EQ(CodeOf([&] { protocol::ReplaceTarget(system, "/d/s.txt", c.content); }), 29);
    EXPECT_EQ(system.files.at("s.txt"), old);
  }
  ScriptedPrimitives system;
  system.files["s.txt"] = old;
  system.temp_refused = true;
  protocol::ReplaceTarget(system, "/d/s.txt", "abc");
  EXPECT_EQ(system.files.at("s.txt"), "abc");
}

}  // namespace
}  // namespace swf
