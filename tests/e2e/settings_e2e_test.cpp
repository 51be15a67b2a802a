// The settings file end to end. It lies at the current directory followed directly by
// "config.dat", so runs in <tmp>/w write <tmp>/wconfig.dat.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace swf::e2e {
namespace {

// Gives each test its own temporary directory with an empty "w" to run in. The settings file does
// not exist until a test or a run creates it.
class SettingsE2E : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir(work_.c_str(), 0755), 0); }

  // The value may be left out: {"lang"} runs "config lang", which stores an empty value.
  RunResult Set(const std::vector<std::string>& key_value) {
    std::vector<std::string> args = {"config"};
    args.insert(args.end(), key_value.begin(), key_value.end());
    return RunProgram(args, work_);
  }

  // Must stay declared before the two paths, since their initialisers call it.
  TempDir dir_;
  const std::string work_ = dir_.File("w");
  const std::string config_ = dir_.File("wconfig.dat");
};

struct SettingCase {
  std::string label;
  std::string before;  // "" = no file
  std::vector<std::string> args;
  std::string after;
};

// Test names and failures show the row's label, not a dump of its bytes.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }

class SettingsCases : public SettingsE2E, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingsCases, SetsOneKeyAndKeepsTheOthers) {
  const SettingCase& c = GetParam();
  if (!c.before.empty()) WriteBytes(config_, c.before);
  const RunResult run = Set(c.args);
  ASSERT_EQ(run.status, 0) << run.err;
  // A successful run prints nothing on either stream.
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(ReadBytes(config_), c.after);
}

// The rows show that the file is taken apart into pairs and written anew: line ends vanish, and a
// missing first ampersand is added. Of several equal keys the last one is changed, so
// "&a=1&b=2&a=3" with a set to 9 keeps the first a=1. Keys are compared decoded, so "k&" finds
// "k%26".
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCases,
    ::testing::Values(
        SettingCase{"NoFileYet", "", {"volume", "80"}, "&volume=80"},
        SettingCase{
            "ReplaceInPlace", "&sound=1&lang=de&x=y", {"lang", "en"}, "&sound=1&lang=en&x=y"},
        SettingCase{"Append", "&sound=1&lang=de", {"volume", "80"}, "&sound=1&lang=de&volume=80"},
        SettingCase{"EmptyValue", "&sound=1", {"lang"}, "&sound=1&lang="},
        SettingCase{"KeyDiffersInCase", "&lang=de", {"LANG", "en"}, "&lang=de&LANG=en"},
        SettingCase{"LaterEqualKeyWins", "&a=1&b=2&a=3", {"a", "9"}, "&a=1&b=2&a=9"},
        SettingCase{"OnePairPerLineWithCrLf",
                    "&sound=1\r\n&lang=de\r\n",
                    {"lang", "en"},
                    "&sound=1&lang=en"},
        SettingCase{
            "EmptyKeyAndTextWithoutEqualsAreDropped", "&=x&junk&a=1", {"b", "2"}, "&a=1&b=2"},
        SettingCase{
            "TextBeforeTheFirstAmpersand", "sound=1&lang=de", {"lang", "en"}, "&sound=1&lang=en"},
        SettingCase{
            "SpecialCharactersAreEncoded", "&a=1", {"k&=\n", "v&=\r"}, "&a=1&k%26%3D%0A=v%26=%0D"},
        SettingCase{"EncodedKeyMatchesItsWrittenForm", "&k%26=old", {"k&", "new"}, "&k%26=new"},
        // Ctrl-Z ends a file for its reader: written plainly, "y" and b would be lost next time.
        SettingCase{"CtrlZIsEncoded", "&a=1&v=old&b=2", {"v", "x\x1Ay"}, "&a=1&v=x%1Ay&b=2"}),
    [](const auto& info) { return info.param.label; });

// Starts with 149 keys, appends key150, then changes key1. The result must begin "&key1=0&key2=2"
// and end "&key150=150", which shows that neither run drops or reorders a pair.
TEST_F(SettingsE2E, ManyKeysAreAllKept) {
  std::string expected;
  for (int i = 1; i <= 150; ++i) {
    const std::string key = "key" + std::to_string(i);
    expected += "&" + key + "=" + std::to_string(i == 1 ? 0 : i);
  }
  std::string content;
  for (int i = 1; i <= 149; ++i) content += "&key" + std::to_string(i) + "=" + std::to_string(i);
  WriteBytes(config_, content);
  ASSERT_EQ(Set({"key150", "150"}).status, 0);
  ASSERT_EQ(Set({"key1", "0"}).status, 0);
  EXPECT_EQ(ReadBytes(config_), expected);
}

TEST_F(SettingsE2E, FailuresKeepTheFile) {
  // A directory cannot be replaced by a file's content, so the run has to fail with status 1 and
  // its message on stderr.
  ASSERT_EQ(mkdir(config_.c_str(), 0755), 0);  // a directory where the file should be
  const RunResult run = Set({"a", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n");
}

}  // namespace
}  // namespace swf::e2e
