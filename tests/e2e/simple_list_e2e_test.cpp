// The simple score list end to end: the built program in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace swf::e2e {
namespace {

// Runs the built program on a list file in a temporary directory and checks exit status, output
// and the exact bytes of the file. The expected bytes come from ListFile, which is handed a
// function giving the text of one place: FreshLine describes an empty place, and FilledList puts
// its entries first and falls back to FreshLine behind them. Runs within a test build on each
// other through the file, so their order matters. A table of failure cases checks that an error is
// reported once and leaves a stored list unchanged.
std::string FreshLine(int i) {
  const std::string n = std::to_string(i);
  return "&n" + n + "=&p" + n + "=0&d" + n + "=";
}

const std::string kFresh = ListFile(FreshLine);

// A list whose places 1..entries.size() hold the given names and points, dated `date`.
std::string FilledList(const std::vector<std::pair<std::string, int>>& entries,
                       const std::string& date) {
  return ListFile([&](int i) {
    // Keeps entries[i - 1] in bounds: places count from 1, the vector from 0, so with two entries
    // place 3 is already fresh. Names go in as given, so callers pass them in encoded form.
    if (i > static_cast<int>(entries.size())) return FreshLine(i);
    const std::string n = std::to_string(i);
    const auto& [name, points] = entries[i - 1];
    return "&n" + n + "=" + name + "&p" + n + "=" + std::to_string(points) + "&d" + n + "=" + date;
  });
}

TEST(SimpleListE2E, ResetWritesAFreshListByteForByte) {
  TempDir dir;
  WriteBytes(dir.File("s.txt"), "old content");
  const RunResult run = RunProgram({"hs_reset", "/s.txt"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(dir.File("s.txt")), kFresh);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"s.txt"}) << "no stray files";
}

TEST(SimpleListE2E, CheckCreatesAMissingListAndLeavesAnExistingOneAlone) {
  TempDir dir;
  ASSERT_EQ(RunProgram({"hs_check", "/s.txt"}, dir.path()).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("s.txt")), kFresh);

  // The points are no number and the other places are absent, so a check that parsed or repaired
  // the list would fail here.
  const std::string damaged = "&n1=x&p1=nonsense\r\n";
  WriteBytes(dir.File("s.txt"), damaged);
  const RunResult run = RunProgram({"hs_check", "/s.txt"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(dir.File("s.txt")), damaged);
}

TEST(SimpleListE2E, EntriesArePlacedByPointsWithTodaysDate) {
  TempDir dir;
  struct Entry {
    std::string name, points;
  };
  // Missing file first: it is created fresh, then the entry goes in.
  const std::vector<Entry> entries = {
      {"Anna", "420"}, {"Bert", "100"}, {"Cleo", "420"},
      {"Dora", "-5"},  {"Emil", "0"},   {"Finn Maria", "$10"},
  };
  // After three runs the order is Cleo, Anna, Bert. Dora's -5 then takes place 4 although a free
  // place also stores 0 points, so an empty place does not rank as a result of 0. Emil's 0 goes
  // ahead of her, and Finn Maria's $10, hexadecimal for 16, ahead of both.
  for (const Entry& e : entries) {
    const RunResult run = RunProgram({"hs_eintrag", "/s.txt", e.name, e.points}, dir.path());
    ASSERT_EQ(run.status, 0) << e.name << ": " << run.err;
    EXPECT_EQ(run.out + run.err, "");
  }
  // Equal points go ahead of stored ones; a negative result takes a free place.
  EXPECT_EQ(ReadBytes(dir.File("s.txt")), FilledList({{"Cleo", 420},
                                                      {"Anna", 420},
                                                      {"Bert", 100},
                                                      {"Finn Maria", 16},
                                                      {"Emil", 0},
                                                      {"Dora", -5}},
                                                     Today()));
}

TEST(SimpleListE2E, AFullListDropsPlace100AndIgnoresAResultBelowIt) {
  TempDir dir;
  std::vector<std::pair<std::string, int>> full;
  // Points fall from 990 at place 1 to 10 at place 99 and 0 at place 100, so -1 ranks below the
  // list and 0 ties with its last place.
  for (int i = 1; i <= 100; ++i) full.push_back({"P" + std::to_string(i), 1000 - 10 * i});
  WriteBytes(dir.File("s.txt"), FilledList(full, "01.01.2000"));

  // Below all 100 places: the file stays as it was.
  ASSERT_EQ(RunProgram({"hs_eintrag", "/s.txt", "Low", "-1"}, dir.path()).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("s.txt")), FilledList(full, "01.01.2000"));

  // Equal to place 100 (0 points): goes ahead of it and the old place 100 is dropped.
  ASSERT_EQ(RunProgram({"hs_eintrag", "/s.txt", "Zero", "0"}, dir.path()).status, 0);
  const std::string content = ReadBytes(dir.File("s.txt"));
  EXPECT_NE(content.find("&n100=Zero&p100=0&d100=" + Today() + "\r\n&ok=1\r\n"), std::string::npos)
      << content;
  EXPECT_EQ(content.find("=P100&"), std::string::npos);
  EXPECT_NE(content.find("&n99=P99&p99=10&d99=01.01.2000\r\n"), std::string::npos);
}

TEST(SimpleListE2E, SpecialCharactersInANameCannotBreakTheList) {
  TempDir dir;
  // Stored plainly, this name would give "&n1=x&p1=999&p1=5", and a reader taking the first "&p1="
  // would see 999 points instead of 5. The falling points 5, 4, 3, 1 keep the places in the order
  // of the runs.
  ASSERT_EQ(RunProgram({"hs_eintrag", "/s.txt", "x&p1=999", "5"}, dir.path()).status, 0);
  // Ctrl-Z ends a file for its reader: written plainly, the runs after it would fail.
  ASSERT_EQ(RunProgram({"hs_eintrag", "/s.txt",
                        "c\x1A"
                        "d",
                        "4"},
                       dir.path())
                .status,
            0);
  ASSERT_EQ(RunProgram({"hs_eintrag", "/s.txt", "a\r\nb", "3"}, dir.path()).status, 0);
  ASSERT_EQ(RunProgram({"hs_eintrag", "/s.txt", "100%+ ü", "1"}, dir.path()).status, 0);
  EXPECT_EQ(
      ReadBytes(dir.File("s.txt")),
      FilledList({{"x%26p1=999", 5}, {"c%1Ad", 4}, {"a%0D%0Ab", 3}, {AsArgument("100%+ ü"), 1}},
                 Today()));
}

TEST(SimpleListE2E, FileNamesAreJoinedToTheCurrentDirectory) {
  TempDir dir;
  const std::string quiz = dir.File("quiz");
  ASSERT_EQ(mkdir(quiz.c_str(), 0755), 0);
  // Callers written for Windows pass a backslash.
  ASSERT_EQ(RunProgram({"hs_reset", "\\s.txt"}, quiz).status, 0);
  EXPECT_EQ(ReadBytes(quiz + "/s.txt"), kFresh);
  // Without a separator the name is joined directly: it lands beside the folder.
  ASSERT_EQ(RunProgram({"hs_reset", "s.txt"}, quiz).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("quizs.txt")), kFresh);
}

struct FailureCase {
  // Becomes part of the test name, so it must be unique and hold no blanks or punctuation.
  std::string label;
  std::vector<std::string> args;
  std::string existing;  // content of /s.txt before the run; empty: no file
  std::string message;   // the one line on stderr after "swfhelper: "
};

// Test names and failures show the row's label, not a dump of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class SimpleListFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SimpleListFailure, ReportsOnceExitsOneAndKeepsTheFile) {
  const FailureCase& c = GetParam();
  TempDir dir;
  if (!c.existing.empty()) WriteBytes(dir.File("s.txt"), c.existing);
  const RunResult run = RunProgram(c.args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "swfhelper: " + c.message + "\n");
  if (!c.existing.empty()) {
    EXPECT_EQ(ReadBytes(dir.File("s.txt")), c.existing);
  }
  // An empty directory passes too, since a row without a stored list may leave nothing behind; a
  // leftover under another name fails.
  for (const std::string& name : ListDir(dir.path())) {
    EXPECT_TRUE(name == "s.txt") << "stray file " << name;
  }
}

const std::string kOneEntry = FilledList({{"Anna", 420}}, "01.01.2000");
// The simple reader looks for "&p1=", which "&punkte1=0" does not contain, so the points come out
// as empty text and the entry fails.
const std::string kTimed = ListFile([](int i) {
  const std::string n = std::to_string(i);
  return "&name" + n + "=&punkte" + n + "=0&zeit" + n + "=0&datum" + n + "=";
});

// The text quoted in the message tells which number failed. A missing points argument reads as ''.
// ShortenedList is cut before place 4, so places 1 to 3 still read and the points of place 4 are
// ''. There and in TimedLayout the argument 5 is valid, so the '' comes from the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleListFailure,
    ::testing::Values(
        FailureCase{"PointsNotANumber",
                    {"hs_eintrag", "/s.txt", "Bob", "abc"},
                    kOneEntry,
                    "'abc' ist kein gültiger Integerwert."},
        FailureCase{"PointsWithTrailingBlank",
                    {"hs_eintrag", "/s.txt", "Bob", "12 "},
                    kOneEntry,
                    "'12 ' ist kein gültiger Integerwert."},
        FailureCase{"PointsMissing",
                    {"hs_eintrag", "/s.txt", "Bob"},
                    kOneEntry,
                    "'' ist kein gültiger Integerwert."},
        FailureCase{"ShortenedList",
                    {"hs_eintrag", "/s.txt", "Bob", "5"},
                    kOneEntry.substr(0, kOneEntry.find("&n4=")),
                    "'' ist kein gültiger Integerwert."},
        FailureCase{"TimedLayout",
                    {"hs_eintrag", "/s.txt", "Bob", "5"},
                    kTimed,
                    "'' ist kein gültiger Integerwert."},
        FailureCase{"MissingDirectory", {"hs_reset", "/nodir/s.txt"}, "", "Ungültiger Dateiname."},
        FailureCase{"NoFileName", {"hs_reset"}, "", "Dateizugriff verweigert."}),
    [](const auto& info) { return info.param.label; });

// Something existing at the path is not enough for hs_check: a directory must be reported, not
// taken for a list that is already there.
TEST(SimpleListE2E, ADirectoryWhereTheListShouldBeIsNotAFile) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("s.txt").c_str(), 0755), 0);
  for (const char* command : {"hs_check", "hs_reset"}) {
    const RunResult run = RunProgram({command, "/s.txt"}, dir.path());
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "swfhelper: Dateizugriff verweigert.\n") << command;
  }
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"s.txt"});
}

// The missing list is created before the points are converted, so the run fails and still leaves a
// new file behind.
TEST(SimpleListE2E, BadPointsOnAMissingListLeaveAFreshList) {
  TempDir dir;
  const RunResult run = RunProgram({"hs_eintrag", "/s.txt", "Bob", "x"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(dir.File("s.txt")), kFresh);
}

}  // namespace
}  // namespace swf::e2e
