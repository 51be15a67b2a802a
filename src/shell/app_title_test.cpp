#include "shell/app_title.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(ApplicationTitle, FileNameCutAtFirstDotLowerCaseAfterTheFirstLetter) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"C:\\Games\\Quiz\\quiz.exe", "quiz"},
      {"C:\\Games\\Quiz\\QUIZ.EXE", "Quiz"},
      {"C:\\x\\FlashTool.exe", "Flashtool"},
      {"C:\\x\\quiz.v2.exe", "quiz"},
      {"C:\\x.y\\Tool.exe", "Tool"},
      {"C:\\x\\noext", "noext"},
      {"C:\\x\\.hidden.exe", ""},
      {"/usr/local/bin/swfhelper", "swfhelper"},
      {"./SWFHELPER", "Swfhelper"},
      {"swfhelper", "swfhelper"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}

}  // namespace
}  // namespace swf
