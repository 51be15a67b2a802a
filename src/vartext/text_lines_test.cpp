#include "vartext/text_lines.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

using Lines = std::vector<std::string>;

TEST(ReadLines, EndsLinesAtCrLfLfOrCrAndStopsAtCtrlZ) {
  const struct {
    std::string content;
    Lines first_three;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\r\nb", {"a", "b", ""}},
      {"", {"", "", ""}},
      {"\r\n\r\nx\r\n", {"", "", "x"}},
      {"a\nb\n", {"a", "b", ""}},
      {"a\rb\r\n", {"a", "b", ""}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\x1A"
       "b\r\nc\r\n",
       {"a", "", ""}},
      {"a\r\nb\r\nc\r\nd\r\n", {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.content, 3), c.first_three) << c.content;
}

TEST(ReadAllLines, ReadsToTheEndWithoutAnExtraEmptyLine) {
  EXPECT_EQ(ReadAllLines("&a=1\r\n&b=2\r\n"), (Lines{"&a=1", "&b=2"}));
  EXPECT_EQ(ReadAllLines("&a=1"), (Lines{"&a=1"}));
  EXPECT_EQ(ReadAllLines(""), Lines{});
  EXPECT_EQ(ReadAllLines("x\x1Ay"), Lines{"x"});
}

}  // namespace
}  // namespace swf
