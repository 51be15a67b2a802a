/*
 * Checks how one named field is read from a URL-encoded form body, with a missing field kept apart
 * from an empty one.
 */
#include "play/form_body.h"

#include <gtest/gtest.h>

namespace swf::play {
namespace {

TEST(FormField, DecodesTheFieldOrSaysItIsMissing) {
  const struct {
    std::string body;
    std::optional<std::string> line;
  } cases[] = {
      {"line=swfhelper.exe%09hs_reset%09%2Fl.txt", "swfhelper.exe\ths_reset\t/l.txt"},
      {"x=1&line=Anna+Maria%20J%C3%BCrgen&y=2", "Anna Maria J\xC3\xBCrgen"},
      {"line=a%26b%3Dc&line=second", "a&b=c"},
      {"line=", ""},
      {"line", ""},
      {"lines=a", std::nullopt},
      {"", std::nullopt},
      {"line=%zz", std::nullopt},
      {"line=%4", std::nullopt},
  };
  // The first of two equal names wins, and a broken escape such as %4 yields nullopt, not partial
  // text.
  for (const auto& c : cases) EXPECT_EQ(FormField(c.body, "line"), c.line) << c.body;
}

}  // namespace
}  // namespace swf::play
