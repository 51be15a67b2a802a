/*
 * Checks the reading of the command line and the text of --help against each other. ParseOptions
 * turns a list of arguments, without the program's name, into Options, or returns nothing and
 * fills the error text. PlayOptionTable serves as the list of what the parser must take and
 * PlayUsageText must print, so a row added there is tested without a change here.
 */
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

  // After -- a leading dash no longer marks an option. The checks that follow cover the values of
  // options that were not given.
  const std::optional<Options> plain = ParseOptions({"--", "-quiz.swf"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->movie, "-quiz.swf");
  // 0 stands for no port given; as an argument it is refused below.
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

// Every row of the table is one line of --help (more where its text goes on) in the options'
// column, and the parser takes it under that name, with a value where the row names one.
TEST(PlayOptionTable, EachRowIsParsedAndListedInTheColumn) {
  const std::string usage = PlayUsageText();
  for (const PlayOption& option : PlayOptionTable()) {
    std::string left = "\n  " + std::string(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    // The 23 counts the leading newline, so help texts start 22 characters into the line. For
    // --desktop the left side has 12 characters and gets 11 spaces; one of 22 or more gets a
    // single space.
    left.resize(std::max<size_t>(left.size() + 1, 23), ' ');
    const std::string first_line(option.help.substr(0, option.help.find('\n')));
    EXPECT_NE(usage.find(left + first_line + "\n"), std::string::npos) << option.name;

    std::vector<std::string> args = {std::string(option.name)};
    // 7 will do for every option with a value, as it is also a valid port.
    if (!option.value.empty()) args.push_back("7");
    args.push_back("q.swf");
    std::string error;
    EXPECT_TRUE(ParseOptions(args, error)) << option.name << ": " << error;
    if (!option.value.empty()) {
      // With the option as the last argument, nothing is left to take as its value.
      EXPECT_FALSE(ParseOptions({std::string(option.name)}, error)) << option.name;
      EXPECT_EQ(error, "Die Option " + std::string(option.name) + " braucht einen Wert.");
    }
  }
  std::string error;
  const std::optional<Options> short_help = ParseOptions({"-h"}, error);
  ASSERT_TRUE(short_help) << error;
  EXPECT_TRUE(short_help->help);
}

// 65536 is one above the highest port number, 80x has a rest after its digits, and an empty value
// is refused for --data and --root. No movie and two movies are errors too.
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
    // A fresh string per case, so an earlier message cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(ParseOptions(args, error)) << ::testing::PrintToString(args);
    EXPECT_NE(error, "");
  }
}

}  // namespace
}  // namespace swf::play
