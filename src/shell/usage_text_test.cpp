/*
 * Checks the help and version texts in two ways. The option tests run the whole form on a
 * FakePlatform and look at the one box it shows, the exit code and the files; the text tests call
 * UsageText and VersionText directly and compare them with CommandTable(), so they follow the
 * table when it changes.
 */
#include "shell/usage_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/form.h"
#include "support/fake_platform.h"

namespace swf {
namespace {

using fakes::FakePlatform;

struct OptionCase {
  std::vector<std::string> args;  // after the program path
  std::string expected_text;
};

// Only the first argument decides: words after the option, even a command word such as "hs_reset",
// change nothing, and the run still ends with kExitOk.
TEST(UsageOptionsTest, ShowUsageOrVersionAndTouchNoFile) {
  const std::vector<OptionCase> cases = {
      {{"--help"}, UsageText()},
      {{"--help", "/s.txt", "Anna", "420"}, UsageText()},
      {{"--version"}, VersionText()},
      {{"--version", "hs_reset", "/s.txt"}, VersionText()},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " with " + std::to_string(c.args.size() - 1) + " more arguments");
    FakePlatform platform;
    platform.args.insert(platform.args.end(), c.args.begin(), c.args.end());
    TForm1 form(platform);

    EXPECT_EQ(form.FormCreate(), kExitOk);
    // ASSERT rather than EXPECT, since the lines below read shown[0], which an empty list does not
    // have.
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].kind, "message");
    EXPECT_EQ(platform.shown[0].title, "swfhelper");
    EXPECT_EQ(platform.shown[0].text, c.expected_text);
    EXPECT_TRUE(platform.files.empty());
    EXPECT_EQ(platform.replace_count, 0);
    EXPECT_TRUE(form.end_requested());
  }
}

// An option must match as a whole and in its exact case; a short form, a prefix such as "--vers"
// or an added "=1" is handled like any other unknown word and quoted back unchanged.
TEST(UsageOptionsTest, NearMissesAreUnknownCommandWords) {
  for (const std::string word : {"-h", "-help", "--HELP", "--help=1", "--vers", "-v", "help"}) {
    SCOPED_TRACE(word);
    FakePlatform platform;
    platform.args.push_back(word);
    TForm1 form(platform);

    EXPECT_EQ(form.FormCreate(), kExitUnknownCommand);
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].kind, "unknown");
    EXPECT_EQ(platform.shown[0].text, word);
  }
}

TEST(UsageTextTest, ListsEveryCommandWordAndBothOptionsOnLinesOfTheirOwn) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.find('\n'), std::string::npos) << "lines are separated by a single CR";
  std::vector<std::string_view> words;
  for (const Command& command : CommandTable()) words.push_back(command.word);
  words.push_back(kHelpOption);
  words.push_back(kVersionOption);
  for (const std::string_view word : words) {
    // The CR and two spaces tie the match to the start of a row, and the space after the word
    // keeps a longer word with the same beginning from passing for it.
    EXPECT_NE(usage.find("\r  " + std::string(word) + " "), std::string::npos) << word;
  }
}

TEST(UsageTextTest, EachCommandRowIsTheTableRowWithItsArgumentsAndMeaning) {
  const std::string usage = UsageText();
  for (const Command& command : CommandTable()) {
    SCOPED_TRACE(command.word);
    EXPECT_FALSE(command.arguments.empty());
    EXPECT_FALSE(command.meaning.empty());
    const size_t row = usage.find("\r  " + std::string(command.word) + " ");
    ASSERT_NE(row, std::string::npos);
    // `row` is the position of the CR before the row, so the search for the next CR starts one
    // further on; otherwise it would find the same one and the line would be empty.
    const std::string line = usage.substr(row + 1, usage.find('\r', row + 1) - row - 1);
    // The space at the end holds even for a left part wider than the column, as AppendRow puts at
    // least one before the meaning.
    EXPECT_NE(line.find(std::string(command.word) + " " + std::string(command.arguments) + " "),
              std::string::npos)
        << line;
    EXPECT_TRUE(line.ends_with(command.meaning)) << line;
  }
}

TEST(UsageTextTest, VersionIsProgramNameThreePartNumberAndLicense) {
  EXPECT_TRUE(
      std::regex_match(VersionText(), std::regex(R"(swfhelper \d+\.\d+\.\d+ \(MIT-Lizenz\))")))
      << VersionText();
  const std::string version = VersionText().substr(0, VersionText().find(" ("));
  // rfind with position 0 looks at the start of the text only, so it is a prefix test.
  EXPECT_EQ(UsageText().rfind(version + " - ", 0), 0u) << "the usage starts with the version";
}

}  // namespace
}  // namespace swf
