// The timed score list end to end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace swf::e2e {
namespace {

// Runs the program on a timed list, whose places hold name, points, time and date, and compares
// the whole file with one built by TimedList. Ranking runs opposite to the simple list: fewer
// points come first, and at equal points a lower or equal time goes ahead. A Placement row gives
// the list before, the arguments and the list after; EntersAtTheRightPlace writes the first, runs
// the program once and expects the last. Separate tests cover reset, a full list and failures that
// must leave the file alone.
struct Timed {
  std::string name;
  int points;
  int time;
  std::string date;
};

std::string TimedList(const std::vector<Timed>& entries) {
  return ListFile([&](int i) {
    const std::string n = std::to_string(i);
    // Places behind the entries get a blank value, so the index stays inside the vector and an
    // empty vector gives a whole fresh list.
    const Timed e = i <= static_cast<int>(entries.size()) ? entries[i - 1] : Timed{"", 0, 0, ""};
    return "&name" + n + "=" + e.name + "&punkte" + n + "=" + std::to_string(e.points) + "&zeit" +
           n + "=" + std::to_string(e.time) + "&datum" + n + "=" + e.date;
  });
}

TEST(TimedListE2E, ResetWritesAFreshList) {
  TempDir dir;
  ASSERT_EQ(RunProgram({"hs2_reset", "/t.txt"}, dir.path()).status, 0);
  const std::string fresh = TimedList({});
  EXPECT_EQ(ReadBytes(dir.File("t.txt")), fresh);
  // The expected text comes from TimedList itself, so the first line is spelt out as well to pin
  // the keys, their order and the line end.
  EXPECT_TRUE(fresh.starts_with("&name1=&punkte1=0&zeit1=0&datum1=\r\n"));
}

struct Placement {
  std::string label;
  std::vector<Timed> before;
  std::vector<std::string> args;  // name, points[, time]
  std::vector<Timed> after;       // dates of new entries are today's
};

// Test names and failures show the row's label, not a dump of its bytes.
void PrintTo(const Placement& c, std::ostream* os) { *os << c.label; }

class TimedPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(TimedPlacement, EntersAtTheRightPlace) {
  const Placement& c = GetParam();
  TempDir dir;
  WriteBytes(dir.File("t.txt"), TimedList(c.before));
  std::vector<std::string> args = {"hs2_eintrag", "/t.txt"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult run = RunProgram(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Timed> expected = c.after;
  // The rows are fixed text, so the real date goes in here. Entries stored before the run keep
  // 01.01.2000, which shows that their dates are not touched.
  for (Timed& e : expected)
    if (e.date == "today") e.date = Today();
  EXPECT_EQ(ReadBytes(dir.File("t.txt")), TimedList(expected));
}

const Timed kA{"A", 10, 50, "01.01.2000"};
const Timed kB{"B", 20, 30, "01.01.2000"};
const Timed kZero{"Z", 0, 40, "01.01.2000"};

// In FewerPointsGoAhead, 15 points land between 10 and 20 despite the time of 99: time counts only
// when points are equal. The three EqualPoints rows try 49, 50 and 51 against kA's 50. In
// TimeDefaultsToPoints the time becomes 10, below 50, so N goes ahead. $10 is 16 and x1E is 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimedPlacement,
    ::testing::Values(
        Placement{"FirstResultTakesPlaceOne", {}, {"N", "500", "9"}, {{"N", 500, 9, "today"}}},
        Placement{"MorePointsGoBelow", {kA}, {"N", "11", "1"}, {kA, {"N", 11, 1, "today"}}},
        Placement{
            "FewerPointsGoAhead", {kA, kB}, {"N", "15", "99"}, {kA, {"N", 15, 99, "today"}, kB}},
        Placement{
            "EqualPointsLowerTimeGoesAhead", {kA}, {"N", "10", "49"}, {{"N", 10, 49, "today"}, kA}},
        Placement{
            "EqualPointsAndTimeGoAhead", {kA}, {"N", "10", "50"}, {{"N", 10, 50, "today"}, kA}},
        Placement{"EqualPointsHigherTimeStaysBehind",
                  {kA},
                  {"N", "10", "51"},
                  {kA, {"N", 10, 51, "today"}}},
        Placement{"NegativePointsGoAheadOfAll",
                  {kZero, kA},
                  {"N", "-3", "5"},
                  {{"N", -3, 5, "today"}, kZero, kA}},
        // A stored result of 0 points is a real result, not an empty place.
        Placement{
            "ZeroPointsResultIsKept", {kZero}, {"N", "7", "5"}, {kZero, {"N", 7, 5, "today"}}},
        // Without a time the points serve as the time too.
        Placement{"TimeDefaultsToPoints", {kA}, {"N", "10"}, {{"N", 10, 10, "today"}, kA}},
        Placement{"HexPointsAndTime", {}, {"N", "$10", "x1E"}, {{"N", 16, 30, "today"}}}),
    [](const auto& info) { return info.param.label; });

TEST(TimedListE2E, PlaceHundredCanBeTakenAndNothingRanksBelowAFullList) {
  TempDir dir;
  std::vector<Timed> full;
  // Place i holds i points, so place 99 has the highest result and 500 points must go behind it.
  for (int i = 1; i <= 99; ++i) full.push_back({"P" + std::to_string(i), i, 0, "01.01.2000"});
  WriteBytes(dir.File("t.txt"), TimedList(full));

  // Place 100 is empty: a result behind all 99 takes it.
  ASSERT_EQ(RunProgram({"hs2_eintrag", "/t.txt", "Last", "500", "1"}, dir.path()).status, 0);
  std::vector<Timed> expected = full;
  expected.push_back({"Last", 500, 1, Today()});
  EXPECT_EQ(ReadBytes(dir.File("t.txt")), TimedList(expected));

  // A result ahead of place 100 replaces it; one behind it is not entered.
  ASSERT_EQ(RunProgram({"hs2_eintrag", "/t.txt", "Better", "400", "1"}, dir.path()).status, 0);
  expected.back() = {"Better", 400, 1, Today()};
  EXPECT_EQ(ReadBytes(dir.File("t.txt")), TimedList(expected));
  // Place 100 now holds 400 points, so 401 ranks just behind it and finds no place left.
  ASSERT_EQ(RunProgram({"hs2_eintrag", "/t.txt", "Worse", "401", "1"}, dir.path()).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("t.txt")), TimedList(expected));
}

TEST(TimedListE2E, FailuresKeepTheFile) {
  TempDir dir;
  const std::string simple = ListFile([](int i) {
    const std::string n = std::to_string(i);
    return "&n" + n + "=&p" + n + "=0&d" + n + "=";
  });
  // The first row's arguments are valid; its error comes from the list, which has "&p1=" where
  // "&punkte1=" is looked for, so the points read as ''. The third row has two bad numbers but one
  // message, about 'x': the points are converted before the time.
  const struct {
    std::string existing;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {simple, {"N", "5", "5"}, "'' ist kein gültiger Integerwert."},
      {TimedList({kA}), {"N", "5", "abc"}, "'abc' ist kein gültiger Integerwert."},
      {TimedList({kA}), {"N", "x", "abc"}, "'x' ist kein gültiger Integerwert."},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("t.txt"), c.existing);
    std::vector<std::string> args = {"hs2_eintrag", "/t.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunProgram(args, dir.path());
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, "swfhelper: " + c.message + "\n");
    EXPECT_EQ(ReadBytes(dir.File("t.txt")), c.existing) << c.message;
  }
}

}  // namespace
}  // namespace swf::e2e
