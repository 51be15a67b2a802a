// The contract of the Platform file calls (platform.h), checked against the system platform of
// the build: the same cases natively on Linux and under Wine for the Windows build. Each system's
// own behaviour has its own tests beside its implementation. Setup uses only the C++ library.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/failure_code_test.h"
#include "platform/platform.h"
#include "platform/side_file_names.h"

namespace swf {
namespace {

namespace fs = std::filesystem;

// Platform takes paths as UTF-8 on Windows, where path::string() would convert to the code page
// instead. u8string() yields char8_t, hence the copy into a plain string.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Each test gets a fresh folder and its own platform, so Names() can be compared with an exact
// set.
class PlatformContract : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("swfhelper-contract-" + std::to_string(random()));
    // create_directory returns false for a folder that already exists, so a name collision stops
    // the test instead of mixing two runs.
    ASSERT_TRUE(fs::create_directory(dir_));
    char name[] = "swfhelper";
    char* argv[] = {name, nullptr};
    platform_ = MakeSystemPlatform(1, argv);
  }
  void TearDown() override {
    // The overload with an error code keeps a failed cleanup from throwing. Locks held in a test
    // body are already released here, as its locals are destroyed before TearDown runs.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return Utf8(dir_ / name); }
  // Replaces earlier content; binary mode keeps CR, LF and 0x1A unchanged on Windows.
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  // A missing file also reads as empty, so an empty result does not prove that the file exists.
  std::string Get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(Utf8(entry.path().filename()));
    return names;
  }

  fs::path dir_;
  std::unique_ptr<Platform> platform_;
};

// The explicit length is needed because of the NUL: without it the string would end after 12 of
// its 15 bytes. CR LF and 0x1A would expose a text-mode read or write on Windows.
const std::string kBytes(
    "&n1=J\xFC"
    "rgen\r\n\0\x1A\xFF",
    15);
// Leaves no room for a prefix or suffix, so a side file named by merely extending it would be too
// long.
const std::string kLongName = std::string(251, 'n') + ".txt";  // 255 bytes, the most a name has

TEST_F(PlatformContract, ReadReplaceAndExistsOnRegularFiles) {
  const struct {
    const char* label;
    std::string name;
    std::string old;  // empty: no file before
    std::string content;
  } cases[] = {
      {"new file", "s.txt", "", kBytes},
      {"over a longer file", "s.txt", std::string(5000, 'o'), kBytes},
      {"over a shorter file", "s.txt", "x", kBytes + kBytes},
      {"empty content", "s.txt", "old", ""},
      {"name of 255 bytes", kLongName, "old", kBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.old.empty()) Put(c.name, c.old);
    EXPECT_EQ(platform_->FileExists(Path(c.name)), !c.old.empty());
    platform_->ReplaceFile(Path(c.name), c.content);
    EXPECT_TRUE(platform_->FileExists(Path(c.name)));
    EXPECT_EQ(Get(c.name), c.content);
    EXPECT_EQ(platform_->ReadFile(Path(c.name)), c.content);
    EXPECT_EQ(Names(), std::set<std::string>{c.name}) << "nothing else is left beside it";
    // Several cases share s.txt, and each expects to find only what it put there itself.
    fs::remove(dir_ / c.name);
  }
}

// Codes separate the reasons: 2 for a missing file, 3 for a missing folder, 5 for something that
// is no regular file. CodeOf gives 0 when nothing is thrown, so a call that wrongly succeeds fails
// the comparison too.
TEST_F(PlatformContract, WhatIsNotARegularFileIsRefusedAndLeftAlone) {
  fs::create_directory(dir_ / "d");
  Put("d/inside", "x");
  const struct {
    const char* label;
    std::function<void()> action;
    int code;
  } cases[] = {
      {"read missing file", [&] { platform_->ReadFile(Path("missing")); }, 2},
      {"read in missing folder", [&] { platform_->ReadFile(Path("nodir/s.txt")); }, 3},
      {"read a folder", [&] { platform_->ReadFile(Path("d")); }, 5},
      {"replace a folder", [&] { platform_->ReplaceFile(Path("d"), "x"); }, 5},
      {"replace in missing folder", [&] { platform_->ReplaceFile(Path("nodir/s.txt"), "x"); }, 3},
      {"lock a folder", [&] { platform_->LockFile(Path("d")); }, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.label;
  EXPECT_FALSE(platform_->FileExists(Path("d")));
  EXPECT_FALSE(platform_->FileExists(Path("missing")));
  EXPECT_FALSE(platform_->FileExists(Path("nodir/s.txt")));
  EXPECT_EQ(Names(), std::set<std::string>{"d"}) << "nothing is made beside what is refused";
  EXPECT_EQ(Get("d/inside"), "x");
}

TEST_F(PlatformContract, TheLockIsTheKeptLockFileBesideTheTarget) {
  for (const std::string& name : {std::string("s.txt"), kLongName}) {
    SCOPED_TRACE(name.size());
    Put(name, "old");
    auto lock = platform_->LockFile(Path(name));
    ASSERT_NE(lock, nullptr);
    platform_->ReplaceFile(Path(name), kBytes);  // the holder writes
    // Let go before the folder is listed: the lock file must outlast its lock, and stay empty.
    lock.reset();
    EXPECT_EQ(Get(name), kBytes);
    EXPECT_EQ(Names(), (std::set<std::string>{name, LockFileName(name)}));
    EXPECT_EQ(fs::file_size(dir_ / LockFileName(name)), 0u);
    // This lock is a temporary, released at the end of the statement and so before the files are
    // removed.
    EXPECT_NE(platform_->LockFile(Path(name)), nullptr) << "taken again once let go";
    fs::remove(dir_ / name);
    fs::remove(dir_ / LockFileName(name));
  }
}

// Both holders live in one process, so the lock must also exclude there; classic POSIX record
// locks, which belong to the process, would let the second one through. s.txt is never created: a
// lock needs no existing target. The test lasts as long as the bounded wait.
TEST_F(PlatformContract, ASecondLockOnOneTargetWaitsBoundedThenFails) {
  const auto held = platform_->LockFile(Path("s.txt"));
  ASSERT_NE(held, nullptr);
  const auto other = MakeSystemPlatform(0, nullptr);
  EXPECT_EQ(CodeOf([&] { other->LockFile(Path("s.txt")); }), Failure::Locked().code());
  EXPECT_NE(other->LockFile(Path("t.txt")), nullptr) << "another target has its own lock";
}

TEST_F(PlatformContract, TheLockHolderRemovesOnlyLeftoversOfItsOwnTarget) {
  Put("s.txt", "old");
  // All three tags fit the pattern, letters and digits with hyphens between. The "-old" backup may
  // go only because s.txt itself exists.
  const std::set<std::string> leftovers = {TempFileName("s.txt", "abc123"),
                                           TempFileName("s.txt", "616-0"),
                                           TempFileName("s.txt", "616-0-old")};
  // Near misses, each breaking the pattern in one place, such as a space, an underscore or an
  // empty tag, so that a looser match would delete a user's file.
  const std::set<std::string> kept = {
      TempFileName("t.txt", "abc123"),  // another target's
      ".s.txt.has space.swfhelper-tmp",
      "s.txt.swfhelper-tmp",
      ".s.txt.a_b.swfhelper-tmp",
      ".s.txt..swfhelper-tmp",
      ".s.txt.1-0.swfhelper-tmp.x",
      ".s.txt.notes",
      "~s.txt.1-0.swfhelper.tmp",
      ".s.txt." + std::string(23, '1') + ".swfhelper-tmp",  // too long
      "t.txt"};
  for (const std::string& name : leftovers) Put(name, "left");
  for (const std::string& name : kept) Put(name, "kept");
  fs::create_directory(dir_ / TempFileName("s.txt", "dir1"));  // a folder is never removed
  const auto lock = platform_->LockFile(Path("s.txt"));
  ASSERT_NE(lock, nullptr);
  std::set<std::string> expected = kept;
  expected.insert({"s.txt", LockFileName("s.txt"), TempFileName("s.txt", "dir1")});
  // Checked while the lock is still held: the clean-up belongs to taking the lock, not to
  // releasing it.
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Get("s.txt"), "old");
}

// A replace that stopped halfway (Windows) can leave the old target only in its backup: while the
// target is missing, that backup is the target, and the next lock puts it back under its name.
TEST_F(PlatformContract, ABackupWhoseTargetIsMissingIsPutBackUnderTheLock) {
  // s.txt is deliberately absent; with it present, the same backup name counts as a leftover and
  // is deleted.
  Put(TempFileName("s.txt", "616-0-old"), kBytes);
  const auto lock = platform_->LockFile(Path("s.txt"));
  ASSERT_NE(lock, nullptr);
  // The backup's own name must be gone, so a copy that left it behind would fail here.
  EXPECT_EQ(Names(), (std::set<std::string>{"s.txt", LockFileName("s.txt")}));
  EXPECT_EQ(Get("s.txt"), kBytes);
}

}  // namespace
}  // namespace swf
