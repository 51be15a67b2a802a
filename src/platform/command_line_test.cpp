#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheProgramsRule) {
  const struct {
    std::string raw;
    Args arguments;
  } cases[] = {
      {"quiz.exe hs_reset \\s.txt", {"hs_reset", "\\s.txt"}},
      {R"("C:\Program Files\Quiz\quiz.exe" hs_eintrag \s.txt "Anna Maria" 420)",
       {"hs_eintrag", "\\s.txt", "Anna Maria", "420"}},
      // Quotes open and close mid-word and are dropped.
      {R"(quiz.exe ab"c d"e)", {"abc de"}},
      {R"(quiz.exe "unterminated arg  with  spaces)", {"unterminated arg  with  spaces"}},
      // "" pairs are skipped where an argument would begin.
      {R"(quiz.exe "" hs_reset \s.txt)", {"hs_reset", "\\s.txt"}},
      {R"(quiz.exe hs_eintrag "" Anna 5)", {"hs_eintrag", "Anna", "5"}},
      {R"(quiz.exe """" hs_check)", {"hs_check"}},
      {R"(quiz.exe """)", {}},
      {R"(quiz.exe """ x)", {" x"}},
      {R"(quiz.exe x "" y)", {"x", "y"}},
      {R"(quiz.exe "" "")", {}},
      {R"(quiz.exe hs_eintrag \s.txt Anna "" 5)", {"hs_eintrag", "\\s.txt", "Anna", "5"}},
      // Every byte up to the blank separates.
      {"quiz.exe\ths_reset\t\\s.txt", {"hs_reset", "\\s.txt"}},
      {"quiz.exe a\x01"
       "b",
       {"a", "b"}},
      {"quiz.exe   ", {}},
      {R"(quiz.exe " " x)", {" ", "x"}},
      // No escapes: a backslash is an ordinary byte, also before a quote.
      {R"(quiz.exe config a\"b c)", {"config", "a\\b c"}},
      {R"(quiz.exe config "a\" b")", {"config", "a\\", "b"}},
      {R"(quiz.exe \\server\share\x "\")", {"\\\\server\\share\\x", "\\"}},
      // A doubled quote inside a word closes and reopens: no quote is kept.
      {R"(quiz.exe "a""b")", {"ab"}},
      {R"(quiz.exe a""b)", {"ab"}},
      {R"(quiz.exe ""x)", {"x"}},
      // The program name is read by the same rule and may swallow what follows it.
      {R"("quiz.exe"hs_reset x)", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.raw), c.arguments) << c.raw;
}

TEST(SplitCommandLine, BytesAboveTheBlankAreOrdinaryAndANulEndsTheLine) {
  EXPECT_EQ(SplitCommandLine("quiz.exe hs_eintrag \\s.txt J\xFCrgen 5"),
            (Args{"hs_eintrag", "\\s.txt", "J\xFCrgen", "5"}));
  EXPECT_EQ(SplitCommandLine(std::string("quiz.exe a\0b", 12)), Args{"a"});
  EXPECT_EQ(SplitCommandLine(""), Args{});
}

}  // namespace
}  // namespace swf
