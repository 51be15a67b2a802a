/*
 * Runs ApplicationTitle over a table of Windows and Unix paths, with several full stops, none, or
 * nothing before the first one.
 */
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
      // UTF-8 names (the Windows program's argument text): characters stay whole.
      {"C:\\x\\\xC3\x84RGER.EXE", "\xC3\x84rger"},
      {"C:\\x\\\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.exe", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88"},
      {"C:\\x\\\xE3\x82\xA2\xE3\x82\xA4.exe", "\xE3\x82\xA2\xE3\x82\xA4"},
      {"/usr/local/bin/swfhelper", "swfhelper"},
      {"./SWFHELPER", "Swfhelper"},
      {"swfhelper", "swfhelper"},
      {"", ""},
  };
  // The directory must go before the cut: "C:\x.y\Tool.exe" would otherwise end at "x". Bytes of a
  // multi-byte UTF-8 character are all 0x80 or above, so neither the search nor the lowering can
  // hit one.
  for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}

}  // namespace
}  // namespace swf
