/*
 * Tables of inputs and expected outputs pin down the percent-encoding of text and the turning of a
 * folder path into a single file name.
 */
#include "play/files/url_encoding.h"

#include <gtest/gtest.h>

namespace swf::play {
namespace {

TEST(PercentEncode, KeepsOnlyTheUnreservedBytes) {
  const struct {
    std::string_view text, also_plain, encoded;
  } cases[] = {
      {"Quiz-1_x.y", "", "Quiz-1_x.y"},
      {"a b/c", "", "a%20b%2Fc"},
      {"~me", "", "%7Eme"},
      {"~me", "~", "~me"},
      {"J\xC3\xBCrgen%", "", "J%C3%BCrgen%25"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentEncode(c.text, c.also_plain), c.encoded) << c.text;
  }
}

TEST(MangleFolder, OneFileNamePerFolder) {
  EXPECT_EQ(MangleFolder("/media/cdrom/Quiz"), "media%2Fcdrom%2FQuiz");
  EXPECT_EQ(MangleFolder("/home/a b/Quiz-1_x.y"), "home%2Fa%20b%2FQuiz-1_x.y");
  EXPECT_EQ(MangleFolder("/.."), "%2E..");
  // The slash becomes %2F while an underscore stays as it is, so a%2Fb and a_b cannot collide.
  EXPECT_NE(MangleFolder("/a/b"), MangleFolder("/a_b"));
}

}  // namespace
}  // namespace swf::play
