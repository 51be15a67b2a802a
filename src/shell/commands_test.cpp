// Which arguments become file text and which stay as the caller gave them.
#include <gtest/gtest.h>

#include "shell/form.h"
#include "support/fake_platform.h"

namespace swf {
namespace {

// Stands in for a system whose files hold a one-byte code page: the UTF-8 "ü" becomes 0xFC.
std::string ToLatin1(const std::string& argument) {
  std::string text;
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument.compare(i, 2, "\xC3\xBC") == 0) {
      text += '\xFC';
      ++i;
    } else {
      text += argument[i];
    }
  }
  return text;
}

class ArgumentTextTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    platform_.file_text = ToLatin1;
    platform_.current_directory = "C:\\Spi\xC3\xBC";
    platform_.args.insert(platform_.args.end(), args.begin(), args.end());
    return form_.FormCreate();
  }

  fakes::FakePlatform platform_;
  TForm1 form_{platform_};
};

TEST_F(ArgumentTextTest, NamesKeysAndValuesBecomeFileTextPathsStayAsGiven) {
  const struct {
    std::vector<std::string> args;
    std::string path;
    std::string content;
  } cases[] = {
      {{"hs_eintrag", "\\J\xC3\xBCrgen.txt", "J\xC3\xBCrgen", "5"},
       "C:\\Spi\xC3\xBC\\J\xC3\xBCrgen.txt",
       "&n1=J\xFCrgen&p1=5&"},
      {{"hs2_eintrag", "\\z\xC3\xBC.txt", "J\xC3\xBCrgen", "5", "7"},
       "C:\\Spi\xC3\xBC\\z\xC3\xBC.txt",
       "&name1=J\xFCrgen&punkte1=5&zeit1=7&"},
      {{"config", "Gr\xC3\xBC\xC3\x9F", "gr\xC3\xBCn"},
       "C:\\Spi\xC3\xBC"
       "config.dat",
       "&Gr\xFC\xC3\x9F=gr\xFCn"},
  };
  for (const auto& c : cases) {
    platform_.files.clear();
    platform_.args.resize(1);
    ASSERT_EQ(Run(c.args), kExitOk) << c.args[0];
    ASSERT_EQ(platform_.files.size(), 1u) << c.args[0];
    EXPECT_EQ(platform_.files.begin()->first, c.path);
    EXPECT_NE(platform_.files.begin()->second.find(c.content), std::string::npos)
        << platform_.files.begin()->second;
  }
}

// A number is read from the caller's own text: a look-alike of a digit is no digit, whatever a
// code page would make of it, and the box quotes the text as the caller gave it.
TEST_F(ArgumentTextTest, NumbersAreReadFromTheArgumentNotTheFileText) {
  platform_.args.resize(1);
  platform_.file_text = [](const std::string&) { return std::string("99999"); };
  const std::string fullwidth_nine = "\xEF\xBC\x99";
  platform_.args.insert(platform_.args.end(), {"hs_eintrag", "\\s.txt", "Anna", fullwidth_nine});
  ASSERT_EQ(form_.FormCreate(), kExitFailed);
  ASSERT_EQ(platform_.shown.size(), 1u);
  EXPECT_EQ(platform_.shown[0].text, "'" + fullwidth_nine + "' ist kein gültiger Integerwert.");
  EXPECT_EQ(platform_.shown[0].subject_origin, TextOrigin::kArgument);
  EXPECT_EQ(platform_.files.at("C:\\Games\\Quiz\\s.txt").find("99999"), std::string::npos);
}

TEST_F(ArgumentTextTest, ANumberInTheFileIsQuotedAsFileText) {
  platform_.files["C:\\Games\\Quiz\\s.txt"] = "&n1=A&p1=zwei&d1=\r\n";
  platform_.args.insert(platform_.args.end(), {"hs_eintrag", "\\s.txt", "Anna", "5"});
  ASSERT_EQ(form_.FormCreate(), kExitFailed);
  ASSERT_EQ(platform_.shown.size(), 1u);
  EXPECT_EQ(platform_.shown[0].text, "'zwei' ist kein gültiger Integerwert.");
  EXPECT_EQ(platform_.shown[0].subject_origin, TextOrigin::kFile);
}

}  // namespace
}  // namespace swf
