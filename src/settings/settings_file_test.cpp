/*
 * Exercises the settings code from plain text to written file. Parsing and changing a table are
 * tested on strings alone, while SetSetting runs against a fake platform, where the whole cycle of
 * reading, changing and replacing the file can be inspected.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace swf {
namespace {

// Brackets and bars make empty values and dropped pairs visible: "&a=" gives "[a|]", "&=x" gives
// nothing.
std::string Pairs(const SettingsTable& table) {
  std::string out;
  for (const Setting& s : table) out += "[" + s.key + "|" + s.value + "]";
  return out;
}

TEST(ParseSettings, DividesLinesIntoPairs) {
  const struct {
    std::string content;
    std::string pairs;
  } cases[] = {
      {"&sound=1&lang=de", "[sound|1][lang|de]"},
      {"&sound=1\r\n&lang=de\r\n", "[sound|1][lang|de]"},
      {"&sound=1&lang=de\r\n&x=y", "[sound|1][lang|de][x|y]"},
      {"sound=1&lang=de", "[sound|1][lang|de]"},
      {"&a=b=c", "[a|b=c]"},
      {"&a=", "[a|]"},
      {"&=x&junk&&b=2", "[b|2]"},
      {"", ""},
      {"\r\n\r\n", ""},
      {"&a=1\x1A&b=2", "[a|1]"},
  };
  // The row with the byte 0x1A shows that reading ends there: the b=2 behind it gives no pair.
  for (const auto& c : cases) EXPECT_EQ(Pairs(ParseSettings(c.content)), c.pairs) << c.content;
}

TEST(SetSettingIn, ReplacesTheLastEqualKeyOrAppends) {
  const struct {
    std::string content, key, value, after;
  } cases[] = {
      {"", "volume", "80", "&volume=80"},
      {"&a=1&b=2", "a", "9", "&a=9&b=2"},
      {"&a=1&b=2&a=3", "a", "9", "&a=1&b=2&a=9"},
      {"&a=1", "A", "2", "&a=1&A=2"},
      {"&a=1", "b", "", "&a=1&b="},
      {"&a=1", "k=&", "v\n", "&a=1&k%3D%26=v%0A"},
      {"&k%3D=1", "k=", "2", "&k%3D=2"},
  };
  for (const auto& c : cases) {
    SettingsTable table = ParseSettings(c.content);
    // The key is encoded before it is compared: "k=" becomes "k%3D" and so finds the pair already
    // written that way.
    SetSettingIn(table, c.key, c.value);
    EXPECT_EQ(FormatSettings(table), c.after) << c.content << " " << c.key;
  }
}

TEST(SetSetting, ManyKeysSurviveRoundTrips) {
  fakes::FakePlatform platform;
  // Every call reads and rewrites the whole file, so a pair lost in any round would show in the
  // count below.
  for (int i = 1; i <= 150; ++i)
    SetSetting(platform, "config.dat", "k" + std::to_string(i), std::to_string(i));
  SetSetting(platform, "config.dat", "k75", "x");
  const SettingsTable table = ParseSettings(platform.files.at("config.dat"));
  ASSERT_EQ(table.size(), 150u);
  // Index 74 holds k75, as k1 stands at index 0; the size of 150 shows that its value was replaced
  // in place, not appended.
  EXPECT_EQ(table[74].value, "x");
  EXPECT_EQ(table[149].key, "k150");
  EXPECT_EQ(platform.files.at("config.dat").find('\n'), std::string::npos);
}

TEST(SetSetting, AFailedWriteKeepsTheOldFile) {
  fakes::FakePlatform platform;
  platform.files["config.dat"] = "&a=1&b=2";
  platform.fail_replace_code = 5;
  // The failure leaves SetSetting by exception, and the old text must still be there in full.
  EXPECT_THROW(SetSetting(platform, "config.dat", "a", "3"), Failure);
  EXPECT_EQ(platform.files.at("config.dat"), "&a=1&b=2");
}

}  // namespace
}  // namespace swf
