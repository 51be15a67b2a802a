/*
 * Checks the about text by taking it apart at its CRs. Version and web address are build settings,
 * so the expected lines are put together from the same macros and hold for a build with or without
 * an address.
 */
#include "shell/about_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace swf {
namespace {

TEST(AboutText, ThreeLinesJoinedByCr) {
  const std::string text = AboutText();
  EXPECT_TRUE(text.starts_with("Tool für Flash-Anwendungen\r"));
  // Two CRs for three lines: they stand between the lines, with none after the last.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("\rInternet: "), std::string::npos);
}

TEST(AboutText, MakersNoticeNamesVersionMakerAndLicense) {
  const std::string text = AboutText();
  const size_t first = text.find('\r');
  const size_t second = text.find('\r', first + 1);
  // Without a second CR the length taken below would run to the end of the text and blur the
  // comparison.
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.substr(first + 1, second - first - 1),
            "swfhelper " SWFHELPER_VERSION ", © 2026 die swfhelper-Entwickler, MIT-Lizenz");
}

TEST(AboutText, WebAddressIsTheConfiguredOneOrNone) {
  const std::string text = AboutText();
  const std::string address = SWFHELPER_WEB_ADDRESS;
  const std::string last = text.substr(text.rfind('\r') + 1);
  EXPECT_EQ(last, "Internet: " + (address.empty() ? std::string("(keine Angabe)") : address));
  EXPECT_EQ(text.find("example"), std::string::npos) << "no invented address";
}

}  // namespace
}  // namespace swf
