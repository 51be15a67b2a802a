// The POSIX platform against the real disk.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace swf {
namespace {

namespace fs = std::filesystem;

class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "swfhelper-posix-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<Platform> Make(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    return MakeSystemPlatform(static_cast<int>(argv_.size()), argv_.data());
  }

  int ErrorCodeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Failure& failure) {
      return failure.code();
    }
    return 0;
  }

  std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

TEST_F(PosixPlatformTest, EmptyArgumentsAreDroppedProgramPathKept) {
  const auto platform = Make({"/bin/swfhelper", "", "hs_reset", "", "/s.txt"});
  EXPECT_EQ(platform->Arguments(),
            (std::vector<std::string>{"/bin/swfhelper", "hs_reset", "/s.txt"}));
}

TEST_F(PosixPlatformTest, BackslashesInFileNamesBecomeSlashes) {
  const auto platform = Make({"x"});
  EXPECT_EQ(platform->NativeFileName("\\sub\\s.txt"), "/sub/s.txt");
  EXPECT_EQ(platform->NativeFileName("s.txt"), "s.txt");
}

TEST_F(PosixPlatformTest, ReplaceWritesExactBytesAndLeavesNothingElse) {
  const auto platform = Make({"x"});
  const std::string path = (dir_ / "s.txt").string();
  const std::string content("a\r\nb\0\xFC", 6);
  platform->ReplaceFile(path, content);
  platform->ReplaceFile(path, content + "more");
  EXPECT_EQ(Slurp(path), content + "more");
  EXPECT_EQ(platform->ReadFile(path), content + "more");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PosixPlatformTest, FileExistsIsFalseForADirectory) {
  const auto platform = Make({"x"});
  fs::create_directory(dir_ / "d");
  std::ofstream(dir_ / "f") << "x";
  EXPECT_FALSE(platform->FileExists((dir_ / "d").string()));
  EXPECT_TRUE(platform->FileExists((dir_ / "f").string()));
  EXPECT_FALSE(platform->FileExists((dir_ / "none").string()));
}

TEST_F(PosixPlatformTest, ErrorsMapToTheProgramsCodes) {
  const auto platform = Make({"x"});
  fs::create_directory(dir_ / "d");
  std::ofstream(dir_ / "plain") << "x";
  const std::string d = dir_.string();
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReadFile(d + "/none"); }), 2);
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReadFile(d + "/nodir/none"); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReplaceFile(d + "/nodir/s.txt", "x"); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReplaceFile(d + "/plain/s.txt", "x"); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReplaceFile(d + "/d", "x"); }), 5);
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReadFile(d + "/d"); }), 5);
  EXPECT_EQ(ErrorCodeOf([&] { platform->ReplaceFile(d + "/" + std::string(300, 'n'), "x"); }), 3);
  EXPECT_TRUE(fs::is_directory(dir_ / "d"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(PosixPlatformTest, ReplaceKeepsPermissionBitsAndSymbolicLinks) {
  const auto platform = Make({"x"});
  const fs::path target = dir_ / "real.txt";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.txt", dir_ / "link.txt");
  platform->ReplaceFile((dir_ / "link.txt").string(), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(Slurp(target.string()), "new");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PosixPlatformTest, DateUsesTheLocaleOrTheGermanFormInTheCLocale) {
  const char* saved = std::getenv("LC_ALL");
  const std::string restore = saved ? saved : "";
  const auto platform = Make({"x"});
  setenv("LC_ALL", "C", 1);
  const std::string c_date = platform->TodayText();
  ASSERT_EQ(c_date.size(), 10u) << c_date;
  EXPECT_EQ(c_date[2], '.');
  EXPECT_EQ(c_date[5], '.');
  if (std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(platform->TodayText(), c_date);
  }
  if (std::setlocale(LC_TIME, "en_US.UTF-8") != nullptr) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    const std::string us = platform->TodayText();
    EXPECT_EQ(us, c_date.substr(3, 2) + "/" + c_date.substr(0, 2) + "/" + c_date.substr(6));
  }
  if (saved)
    setenv("LC_ALL", restore.c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
}

TEST_F(PosixPlatformTest, CurrentDirectoryHasNoTrailingSlash) {
  const auto platform = Make({"x"});
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(platform->CurrentDirectory(), fs::canonical(dir_).string());
  fs::current_path("/");
  EXPECT_EQ(platform->CurrentDirectory(), "/");
  fs::current_path(saved);
}

}  // namespace
}  // namespace swf
