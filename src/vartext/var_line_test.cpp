#include "vartext/var_line.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(ExtractValue(c.key, c.line), c.value) << c.key << c.line;
}

TEST(BuildListPath, JoinsWithoutAddingOrRemovingSeparators) {
  const struct {
    const char* dir;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:\\Games\\Quiz", "\\scores.txt", "C:\\Games\\Quiz\\scores.txt"},
      {"C:\\Games\\Quiz", "scores.txt", "C:\\Games\\Quizscores.txt"},
      {"C:\\Games\\Quiz", "config.dat", "C:\\Games\\Quizconfig.dat"},
      {"C:\\", "config.dat", "C:\\config.dat"},
      {"/home/a", "", "/home/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildListPath(c.dir, c.name), c.path) << c.name;
}

TEST(EncodeValue, OnlyCharactersThatBreakTheLineAreEscaped) {
  const struct {
    std::string in, value, key;
  } cases[] = {
      {"Anna Maria", "Anna Maria", "Anna Maria"},
      {"a&b", "a%26b", "a%26b"},
      {"a\r\nb", "a%0D%0Ab", "a%0D%0Ab"},
      {"a=b", "a=b", "a%3Db"},
      {"a\x1A"
       "b",
       "a%1Ab", "a%1Ab"},  // Ctrl-Z would end the file for the next read
      {"100% + ü\t", "100% + ü\t", "100% + ü\t"},
      {std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeValue(c.in), c.value) << c.in;
    EXPECT_EQ(EncodeKey(c.in), c.key) << c.in;
  }
}

TEST(AppendPair, BuildsKeyFromWordAndPosition) {
  std::string line;
  AppendPair(line, "n", 1, "A&B");
  AppendPair(line, "punkte", 100, "-5");
  EXPECT_EQ(line, "&n1=A%26B&punkte100=-5");
}

}  // namespace
}  // namespace swf
