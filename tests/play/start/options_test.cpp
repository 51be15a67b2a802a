#include "play/start/options.h"

#include <gtest/gtest.h>

namespace swf::play {
namespace {

TEST(ParseOptions, ReadsEveryOption) {
  std::string error;
  const std::optional<Options> options =
      ParseOptions({"--port", "8080", "--no-browser", "--data", "/d", "--helper-name", "quiz.exe",
                    "--helper-name", "tool", "--codepage", "--runtime", "/r", "--allow-home",
                    "--network", "--root", "/media/cd", "--desktop", "quiz.swf"},
                   error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->port, 8080);
  EXPECT_FALSE(options->open_browser);
  EXPECT_EQ(options->data_dir, "/d");
  EXPECT_EQ(options->helper_names, (std::vector<std::string>{"quiz.exe", "tool"}));
  EXPECT_TRUE(options->codepage);
  EXPECT_TRUE(options->network);
  EXPECT_EQ(options->runtime_dir, "/r");
  EXPECT_TRUE(options->allow_home);
  EXPECT_EQ(options->root, "/media/cd");
  EXPECT_TRUE(options->desktop);
  EXPECT_EQ(options->movie, "quiz.swf");

  const std::optional<Options> plain = ParseOptions({"--", "-quiz.swf"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->movie, "-quiz.swf");
  EXPECT_EQ(plain->port, 0);
  EXPECT_TRUE(plain->open_browser);
  EXPECT_FALSE(plain->allow_home);
  EXPECT_FALSE(plain->network);
  EXPECT_EQ(plain->root, "");
  EXPECT_FALSE(plain->desktop);
}

// --help names every form of what may be played and every option the parser takes.
TEST(PlayUsageText, ListsTheFormsAndEveryOption) {
  const std::string usage = PlayUsageText();
  for (const char* part : {"FILM.swf", "PROJEKTOR.exe", "ORDNER\n", "--port", "--no-browser",
                           "--data", "--root", "--helper-name", "--codepage", "--runtime",
                           "--allow-home", "--network", "--desktop", "--help", "--version"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

TEST(ParseOptions, RefusesWrongCommandLines) {
  const std::vector<std::string> cases[] = {
      {},
      {"--port", "0", "q.swf"},
      {"--port", "65536", "q.swf"},
      {"--port", "80x", "q.swf"},
      {"--port"},
      {"--data", "", "q.swf"},
      {"--helper-name"},
      {"--root", "", "q.swf"},
      {"--fast", "q.swf"},
      {"a.swf", "b.swf"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(ParseOptions(args, error)) << ::testing::PrintToString(args);
    EXPECT_NE(error, "");
  }
}

}  // namespace
}  // namespace swf::play
