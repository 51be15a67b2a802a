/*
 * Checks the timed list at two levels: TimedPlaceFor ranks a result against a table in memory, and
 * EnterTimedScore goes through a ScoreListFile whose fake platform keeps the written files for
 * reading back. Lower points come first, then lower time; an equal result goes ahead of the stored
 * one, and 0 means no place.
 */
#include "scores/timed_list.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace swf {
namespace {

struct Result {
  int32_t points, time;
};

ScoreTable With(std::initializer_list<Result> results) {
  ScoreTable table;
  // Places count from 1, and those left unfilled stay empty: a stored 0 points still ranks ahead
  // of 3, while an empty place can be taken.
  int i = 1;
  for (const Result& r : results) table[i++] = {"P", "d", r.points, r.time};
  return table;
}

TEST(TimedPlaceFor, LowerPointsThenLowerTimeFirst) {
  ScoreTable full;
  // Points equal to the place number make the results easy to follow: 99 ties with place 99 and
  // takes it, 101 falls behind place 100.
  for (int i = 1; i <= kPlaces; ++i) full[i] = {"P", "d", i, 0};
  ScoreTable ninety_nine = full;
  ninety_nine[100] = {};
  const struct {
    std::string label;
    ScoreTable table;
    Result result;
    int place;
  } cases[] = {
      {"fresh list", ScoreTable(), {500, 0}, 1},
      {"more points than the first", With({{10, 5}}), {20, 5}, 2},
      {"fewer points", With({{10, 5}, {30, 5}}), {20, 99}, 2},
      {"equal points, lower time", With({{10, 5}}), {10, 4}, 1},
      {"equal points, equal time", With({{10, 5}}), {10, 5}, 1},
      {"equal points, higher time", With({{10, 5}}), {10, 6}, 2},
      {"stored zero points is a result", With({{0, 9}}), {3, 1}, 2},
      {"negative ahead of zero", With({{0, 9}}), {-1, 100}, 1},
      {"empty place 100", ninety_nine, {500, 0}, 100},
      {"equal to place 99", full, {99, 0}, 99},
      {"equal to place 100", full, {100, 0}, 100},
      {"behind a full list", full, {101, 0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TimedPlaceFor(c.table, c.result.points, c.result.time), c.place) << c.label;
}

TEST(EnterTimedScore, PlacesAndReportsThePlaceOrNothing) {
  fakes::FakePlatform platform;
  ScoreListFile file(platform, "t.txt", TimedLayout());
  EXPECT_EQ(EnterTimedScore(file, "Anna", "12", "95", "29.10.2004"), 1);
  // Equal points, so the time decides: 80 is lower than 95, and Anna's row moves down to place 2.
  EXPECT_EQ(EnterTimedScore(file, "Bert", "12", "80", "30.10.2004"), 1);
  EXPECT_TRUE(platform.files.at("t.txt").starts_with(
      "&name1=Bert&punkte1=12&zeit1=80&datum1=30.10.2004\r\n"
      "&name2=Anna&punkte2=12&zeit2=95&datum2=29.10.2004\r\n"));

  // Points are converted before time: the points text is the one reported.
  try {
    EnterTimedScore(file, "C", "p", "t", "d");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.subject(), "p");
  }
}

}  // namespace
}  // namespace swf
