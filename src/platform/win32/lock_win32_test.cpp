// The Windows platform's lock: exclusive per file, however its name is spelled, and its leftovers.
#include <gtest/gtest.h>

#include <thread>

#include "platform/protocol.h"
#include "platform/side_file_names.h"
#include "platform/win32/platform_win32_test.h"

namespace swf::win32_test {
namespace {

// Another handle of the lock file, as another run has it, waits its whole bound, trying between
// pauses and finding the lock taken each time, and gives up. The lock file is hidden.
TEST_F(Win32PlatformTest, AWaitingRunTriesAtEveryPauseAndTheLockFileIsHidden) {
  std::unique_ptr<Platform::Lock> held = platform_->LockFile(Path("s.txt"));
  ASSERT_NE(held, nullptr);
  PausedPrimitives waiter;
  EXPECT_EQ(CodeOf([&] { protocol::LockTarget(waiter, Path("s.txt")); }), 33);
  EXPECT_GE(waiter.pauses.load(), static_cast<int>(protocol::kLockWaitMs / protocol::kLockPollMs));
  EXPECT_EQ(waiter.busy_tries.load(), waiter.pauses + 1);
  const DWORD attributes = GetFileAttributesW(Wide(Path(".s.txt.swfhelper-lock")).c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
}

// A run that waits for the lock takes it as soon as its holder lets go: here the waiter is held
// in its first pause until the holder has let go.
TEST_F(Win32PlatformTest, AWaitingRunTakesTheLockWhenItsHolderLetsGo) {
  std::unique_ptr<Platform::Lock> held = platform_->LockFile(Path("s.txt"));
  ASSERT_NE(held, nullptr);
  std::atomic<bool> waiting = false, let_go = false;
  PausedPrimitives waiter([&] {
    waiting = true;
    WaitFor([&] { return let_go.load(); });
  });
  std::unique_ptr<Platform::Lock> taken;
  int code = -1;
  std::thread run(
      [&] { code = CodeOf([&] { taken = protocol::LockTarget(waiter, Path("s.txt")); }); });
  const bool waited = WaitFor([&] { return waiting.load(); });
  EXPECT_TRUE(waited) << "the run never waited";
  EXPECT_GE(waiter.busy_tries.load(), 1);
  held.reset();
  let_go = true;
  run.join();
  EXPECT_EQ(code, 0);
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(waiter.busy_tries.load(), waiter.pauses.load())
      << "the try after the holder let go took it";
  PausedPrimitives another;
  EXPECT_EQ(CodeOf([&] { protocol::LockTarget(another, Path("s.txt")); }), 33)
      << "the run that took it holds it";
}

// The lock belongs to the file, not to the spelling of its name.
TEST_F(Win32PlatformTest, EverySpellingOfAFileTakesTheSameLock) {
  const std::string list = Path("bestenliste.txt");
  std::string short_name;
  ASSERT_NO_FATAL_FAILURE(PutWithShortName(list, "x", short_name));
  std::wstring wide_upper = Wide(list);
  CharUpperBuffW(wide_upper.data(), static_cast<DWORD>(wide_upper.size()));
  const std::string upper = ToUtf8(wide_upper);
  std::string other_form = dir_ + "\\.\\bestenliste.txt.";
  std::replace(other_form.begin(), other_form.end(), '\\', '/');
  // Each spelling holds the lock while the next one waits for it in vain.
  const std::string spellings[] = {list, short_name, upper, other_form};
  for (size_t i = 0; i < std::size(spellings); ++i) {
    const std::string& holder = spellings[i];
    const std::string& waiter = spellings[(i + 1) % std::size(spellings)];
    const auto held = platform_->LockFile(holder);
    ASSERT_NE(held, nullptr) << holder;
    PausedPrimitives waiting;  // its clock moves by its pauses: the whole wait without the time
    EXPECT_EQ(CodeOf([&] { protocol::LockTarget(waiting, waiter); }), 33)
        << holder << " / " << waiter;
  }
  EXPECT_EQ(Names(),
            (std::vector<std::string>{".bestenliste.txt.swfhelper-lock", "bestenliste.txt"}));
}

TEST_F(Win32PlatformTest, ALockDiesWithItsHolder) {
  // A process that ends while it holds the lock: the system lets go of it. The child runs this
  // test again from its start, with a folder of its own: the list lies in one folder both know.
  const std::wstring shared =
      wide_dir_.substr(0, wide_dir_.find_last_of(L'\\')) + L"\\swfhelper-lock-holder-dies";
  CreateDirectoryW(shared.c_str(), nullptr);
  const std::string path = ToUtf8(shared) + "\\t.txt";
  EXPECT_EXIT(
      {
        const auto lock = MakeSystemPlatform(0, nullptr)->LockFile(path);
        RemoveTree(wide_dir_);                 // the child's own folder
        ExitProcess(lock != nullptr ? 7 : 8);  // ends without releasing
      },
      ::testing::ExitedWithCode(7), "");
  // Held still, the lock would end this in Failure::Locked after the bounded wait.
  EXPECT_NE(platform_->LockFile(path), nullptr);
  RemoveTree(shared);
}

// A name too long for "." + name + a suffix still gets its temporary and lock files.
TEST_F(Win32PlatformTest, AListWithALongNameIsLockedAndReplaced) {
  const std::string name(240, 'n');
  const auto lock = platform_->LockFile(Path(name));
  ASSERT_NE(lock, nullptr);
  platform_->ReplaceFile(Path(name), "new");
  EXPECT_EQ(Get(Path(name)), "new");
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], LockFileName(name));
  EXPECT_EQ(names[1], name);
}

}  // namespace
}  // namespace swf::win32_test
