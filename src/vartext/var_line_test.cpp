/*
 * Checks how a list's path is joined and which bytes are escaped in values and in keys.
 */
#include "vartext/var_line.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

// A name without a leading separator runs into the folder's last part, and that result is expected
// here, not an error.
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

// Each text is encoded both ways; only "=" tells them apart. The space in "Anna Maria" is below
// 0x27, so ValueMayNeedEncoding returns true, yet the full pass leaves the text unchanged. "%" is
// not escaped either.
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

}  // namespace
}  // namespace swf
