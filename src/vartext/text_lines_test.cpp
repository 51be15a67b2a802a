/*
 * Checks LineReader by reading a whole content into a list and comparing it with the lines
 * expected.
 */
#include "vartext/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace swf {
namespace {

using Lines = std::vector<std::string>;

// Copies each view into a string, so the list does not depend on `content` staying alive.
Lines AllLines(std::string_view content) {
  Lines lines;
  LineReader reader(content);
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  return lines;
}

// Only CR followed by LF is one line end: "a\n\rb" has two, with an empty line between them.
TEST(LineReader, EndsLinesAtCrLfLfOrCrAndStopsAtCtrlZ) {
  const struct {
    std::string content;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"", {}},
      {"\r\n\r\nx\r\n", {"", "", "x"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r\n", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\x1A"
       "b\r\nc\r\n",
       {"a"}},
      {"\x1A"
       "a",
       {}},
      {"a\r\nb\r\nc\r\nd\r\n", {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AllLines(c.content), c.lines) << c.content;
}

}  // namespace
}  // namespace swf
