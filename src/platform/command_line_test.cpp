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
  for (const auto& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.raw), c.arguments) << c.raw;
    // The wide form follows the same rule.
    std::vector<std::wstring> wide;
    for (const std::string& argument : c.arguments)
      wide.emplace_back(argument.begin(), argument.end());
    EXPECT_EQ(SplitCommandLine(std::wstring(c.raw.begin(), c.raw.end())), wide) << c.raw;
  }
}

// Only the ASCII quote and blanks count on the wide line: look-alikes a code page maps to them
// (fullwidth quote and blank), and characters whose low byte is a quote or a blank, are ordinary.
TEST(SplitCommandLine, WideLookAlikesOfQuotesAndBlanksAreOrdinary) {
  using WideArgs = std::vector<std::wstring>;
  const struct {
    std::wstring raw;
    WideArgs arguments;
  } cases[] = {
      {L"quiz.exe hs_eintrag \\w.txt \"Anna\uFF02 99999 \uFF02\" 1",
       {L"hs_eintrag", L"\\w.txt", L"Anna\uFF02 99999 \uFF02", L"1"}},
      {L"quiz.exe \uFF02a b\uFF02", {L"\uFF02a", L"b\uFF02"}},
      {L"quiz.exe a\u3000b", {L"a\u3000b"}},
      {L"quiz.exe a\u0120b \u0122c d\u0122", {L"a\u0120b", L"\u0122c", L"d\u0122"}},
      {L"quiz.exe \\q\\\u0141\u00F3d\u017A\\s.txt \u2025\\x",
       {L"\\q\\\u0141\u00F3d\u017A\\s.txt", L"\u2025\\x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.raw), c.arguments);
}

TEST(SplitCommandLine, BytesAboveTheBlankAreOrdinaryAndANulEndsTheLine) {
  EXPECT_EQ(SplitCommandLine("quiz.exe hs_eintrag \\s.txt J\xFCrgen 5"),
            (Args{"hs_eintrag", "\\s.txt", "J\xFCrgen", "5"}));
  EXPECT_EQ(SplitCommandLine(std::string("quiz.exe a\0b", 12)), Args{"a"});
  EXPECT_EQ(SplitCommandLine(""), Args{});
}

}  // namespace
}  // namespace swf
