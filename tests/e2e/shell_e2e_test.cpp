// Start-up and dispatch end to end.
#include <gtest/gtest.h>

#include "e2e/run_program.h"

namespace swf::e2e {
namespace {

TEST(ShellE2E, NoArgumentPrintsTheAboutTextAndTouchesNothing) {
  TempDir dir;
  const RunResult run = RunProgram({}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(run.out.starts_with("Tool für Flash-Anwendungen\n")) << run.out;
  EXPECT_NE(run.out.find("\nInternet: "), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST(ShellE2E, EmptyArgumentsAreSkipped) {
  TempDir dir;
  // "" before the command word: the next argument becomes the command word.
  ASSERT_EQ(RunProgram({"", "hs_reset", "/s.txt"}, dir.path()).status, 0);
  EXPECT_TRUE(Exists(dir.File("s.txt")));
  // "" in place of the list name: the player name moves up and becomes the list name.
  ASSERT_EQ(RunProgram({"hs_eintrag", "", "/t.txt", "Anna", "5"}, dir.path()).status, 0);
  EXPECT_NE(ReadBytes(dir.File("t.txt")).find("&n1=Anna&p1=5&d1="), std::string::npos);
  // Only empty arguments: like no argument at all.
  const RunResult about = RunProgram({"", ""}, dir.path());
  EXPECT_EQ(about.status, 0);
  EXPECT_TRUE(about.out.starts_with("Tool für Flash-Anwendungen")) << about.out;
}

TEST(ShellE2E, UnknownCommandWordsRunNothingAndExitTwo) {
  for (const char* word : {"HS_RESET", "hs_resetx", "reset", "Config"}) {
    TempDir dir;
    const RunResult run = RunProgram({word, "/s.txt", "a", "1"}, dir.path());
    EXPECT_EQ(run.status, 2) << word;
    EXPECT_EQ(run.out, "") << word;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << word << ": " << run.err;
    EXPECT_NE(run.err.find(word), std::string::npos) << run.err;
    EXPECT_TRUE(ListDir(dir.path()).empty()) << word;
  }
}

TEST(ShellE2E, GuardedCommandsWithoutArgumentTwoDoNothing) {
  for (const char* word : {"hs_eintrag", "hs2_eintrag", "config"}) {
    TempDir dir;
    const RunResult run = RunProgram({word}, dir.path());
    EXPECT_EQ(run.status, 0) << word;
    EXPECT_EQ(run.out + run.err, "") << word;
    EXPECT_TRUE(ListDir(dir.path()).empty()) << word;
  }
}

}  // namespace
}  // namespace swf::e2e
