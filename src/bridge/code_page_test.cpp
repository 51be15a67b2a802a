#include "bridge/code_page.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(Utf8ToWindows1252, HoldsWhatTheCodePageHasAndALookAlikeOrQuestionMarkElse) {
  const struct {
    std::string utf8;
    std::string windows_1252;
  } cases[] = {
      {"Anna Maria", "Anna Maria"},
      {"J\xC3\xBCrgen \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", "J\xFCrgen \xC4\xD6\xDC\xDF"},
      // The 0x80..0x9F row: euro, dashes, quotes, Š, Ÿ.
      {"\xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\x9E\xE2\x80\x9C \xC5\xA0\xC5\xB8",
       "\x80 \x96 \x97 \x84\x93 \x8A\x9F"},
      // Letters 1252 lacks: their base letter.
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xF3"
       "dz"},
      {"Dvo\xC5\x99\xC3\xA1k", "Dvor\xE1k"},
      {"\xC4\x8C\xC4\x87\xC5\x91\xC8\x9B", "Ccot"},
      // Typographic marks 1252 lacks: their plain forms.
      {"a\xE2\x80\x90"
       "b\xE2\x88\x92"
       "c\xE2\x80\x89"
       "d",
       "a-b-c d"},
      {"\xEF\xBC\xA1\xEF\xBD\x9A", "Az"},  // full-width forms
      // No look-alike: "?".
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},
      {"\xF0\x9F\x98\x80", "?"},
      {"\xCE\xA9", "?"},
      // Not UTF-8 at all: "?" per bad byte.
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC3", "?"},
      {"\xE0\x80\xAF", "???"},  // overlong
      {"\xED\xA0\x80", "???"},  // a surrogate
      // The unassigned C1 bytes keep their value, as Windows maps them.
      {"\xC2\x81\xC2\x90", "\x81\x90"},
      {"\xC2\x80", "?"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.windows_1252) << c.utf8;
}

TEST(Windows1252ToUtf8, EveryByteGoesThereAndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Windows1252ToUtf8(all);
  EXPECT_EQ(ValidUtf8(utf8), utf8);
  EXPECT_EQ(Utf8ToWindows1252(utf8), all);
  EXPECT_EQ(Windows1252ToUtf8("J\xFCrgen \x80"), "J\xC3\xBCrgen \xE2\x82\xAC");
}

TEST(ValidUtf8, ReplacesOnlyBadSequences) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFC"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace swf
