/*
 * Pins the reference functions to literal texts: a table of cases for ExtractValue, then pairs
 * appended to one line and contents split into lines.
 */
#include "support/reference_text.h"

#include <gtest/gtest.h>

namespace swf::reference {
namespace {

using Lines = std::vector<std::string>;

TEST(ExtractValue, FindsTheValueAfterTheFirstOccurrenceOfTheKey) {
  const struct {
    const char* key;
    const char* line;
    const char* value;
  } cases[] = {
      {"&n1=", "&n1=Anna&p1=420&d1=29.10.2004", "Anna"},
      {"&p1=", "&n1=Anna&p1=420&d1=29.10.2004", "420"},
      {"&d1=", "&n1=Anna&p1=420&d1=29.10.2004", "29.10.2004"},  // runs to the line's end
      {"&n1=", "&n1=&p1=0", ""},
      {"&p1=", "&n1=&p1=0", "0"},
      {"&x1=", "&n1=&p1=0", ""},  // key missing
      {"&n1=", "", ""},
      {"&n1=", "&n10=a&n11=b&n100=c", ""},  // position 1 is not found inside 10 or 100
      {"&n10=", "&n1=a&n10=b&n100=c", "b"},
      {"&p1=", "&n1=x&p1=999&p1=5", "999"},  // first occurrence, even inside a name
      {"&p1=", "&n1=a%26b&p1=7", "7"},
      {"&n1=", "&n1=a=b", "a=b"},
      {"&n1=", "&n1=ab\r", "ab\r"},
  };
  // Streams key and line so a failure names its case; EXPECT_EQ lets the remaining cases run.
  for (const auto& c : cases) EXPECT_EQ(ExtractValue(c.key, c.line), c.value) << c.key << c.line;
}

TEST(AppendPair, BuildsKeyFromWordAndPosition) {
  std::string line;
  // The & in the value must come out as %26, or it would read as the start of the next pair.
  AppendPair(line, "n", 1, "A&B");
  AppendPair(line, "punkte", 100, "-5");
  EXPECT_EQ(line, "&n1=A%26B&punkte100=-5");
}

TEST(ReadLines, GivesTheFirstLinesAndEmptyTextsPastTheEnd) {
  EXPECT_EQ(ReadLines("a\r\nb\r\nc\r\nd\r\n", 3), (Lines{"a", "b", "c"}));
  EXPECT_EQ(ReadLines("a\r\nb", 3), (Lines{"a", "b", ""}));
  EXPECT_EQ(ReadLines("", 2), (Lines{"", ""}));
  // The literal is split because \x1A takes every hex digit after it and would swallow the b.
  // Reading stops at that character, so the second line is padding.
  EXPECT_EQ(ReadLines("a\x1A"
                      "b\r\nc\r\n",
                      2),
            (Lines{"a", ""}));
}

TEST(ReadAllLines, ReadsToTheEndWithoutAnExtraEmptyLine) {
  EXPECT_EQ(ReadAllLines("&a=1\r\n&b=2\r\n"), (Lines{"&a=1", "&b=2"}));
  EXPECT_EQ(ReadAllLines("&a=1"), (Lines{"&a=1"}));
  EXPECT_EQ(ReadAllLines(""), Lines{});
  EXPECT_EQ(ReadAllLines("x\x1Ay"), Lines{"x"});
}

}  // namespace
}  // namespace swf::reference
