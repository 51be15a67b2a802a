/*
 * Checks the ranking of the simple list on tables in memory, then the entering of results through
 * a fake platform whose stored files and count of replacements show what was written. The cases
 * cover a missing list, a full one, bad points and a failing write.
 */
#include "scores/score_list.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace swf {
namespace {

// Fills the places from 1 in the order given and leaves the rest empty, so {50, 40} has its first
// free place at 3. The name and date keep a result of 0 points from looking like an empty place.
ScoreTable WithPoints(std::initializer_list<int32_t> points) {
  ScoreTable table;
  int i = 1;
  for (int32_t p : points) table[i++] = {"P", "d", p, 0};
  return table;
}

TEST(SimplePlaceFor, HigherPointsFirstEqualPointsAheadEmptyPlacesLast) {
  ScoreTable full;
  // Points fall from 990 to 0, so 0 still takes place 100 and -1 finds none.
  for (int i = 1; i <= kPlaces; ++i) full[i] = {"P", "d", 1000 - 10 * i, 0};
  const struct {
    std::string label;
    ScoreTable table;
    int32_t points;
    int place;
  } cases[] = {
      {"fresh list, zero", ScoreTable(), 0, 1},
      {"fresh list, negative", ScoreTable(), -5, 1},
      {"equal to first", WithPoints({50, 40}), 50, 1},
      {"between", WithPoints({50, 40}), 45, 2},
      {"below all stored, free place", WithPoints({50, 40}), -1, 3},
      {"equal goes ahead", WithPoints({50, 40, 40}), 40, 2},
      {"stored zero result counts", WithPoints({50, 0}), 0, 2},
      {"unsorted table, first as read", WithPoints({10, 90, 5}), 50, 1},
      {"full list, equal to place 100", full, 0, 100},
      {"full list, below place 100", full, -1, 0},
      {"full list, top", full, INT32_MAX, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(SimplePlaceFor(c.table, c.points), c.place) << c.label;
}

class EnterScoreTest : public ::testing::Test {
 protected:
  // Declared before `file_`, which keeps a reference to it.
  fakes::FakePlatform platform_;
  ScoreListFile file_{platform_, "C:\\q\\s.txt", SimpleLayout()};
};

TEST_F(EnterScoreTest, CreatesAMissingListThenEnters) {
  EnterScore(file_, "Anna", "420", "29.10.2004");
  const std::string& content = platform_.files.at("C:\\q\\s.txt");
  EXPECT_TRUE(content.starts_with("&n1=Anna&p1=420&d1=29.10.2004\r\n&n2=&p2=0&d2=\r\n"));
}

TEST_F(EnterScoreTest, NoPlaceLeavesTheFileUnwritten) {
  ScoreTable full;
  for (int i = 1; i <= kPlaces; ++i) full[i] = {"P", "d", 100, 0};
  file_.Write(full);
  const std::string before = platform_.files.at("C:\\q\\s.txt");
  // Counted after the setup has written the full list, so that only a write by EnterScore could
  // change it.
  const int writes = platform_.replace_count;
  EnterScore(file_, "Low", "99", "x");
  EXPECT_EQ(platform_.replace_count, writes);
  EXPECT_EQ(platform_.files.at("C:\\q\\s.txt"), before);
}

TEST_F(EnterScoreTest, BadPointsFailAfterTheMissingListWasCreated) {
  // The list is read, and so created, before "4x" is converted; the fresh file therefore stays
  // behind.
  EXPECT_THROW(EnterScore(file_, "Anna", "4x", "d"), Failure);
  EXPECT_EQ(platform_.files.at("C:\\q\\s.txt"), FormatList(ScoreTable(), SimpleLayout()));
}

TEST_F(EnterScoreTest, AWriteFailureLeavesTheOldFile) {
  // With the list already there, the write that fails is the one for the new entry and not the
  // creation of the file.
  file_.Reset();
  const std::string before = platform_.files.at("C:\\q\\s.txt");
  platform_.fail_replace_code = 101;
  try {
    EnterScore(file_, "Anna", "1", "d");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Message(), "Zu wenig Speicherplatz");
  }
  EXPECT_EQ(platform_.files.at("C:\\q\\s.txt"), before);
}

TEST_F(EnterScoreTest, CheckLeavesAnyExistingFileAlone) {
  platform_.files["C:\\q\\s.txt"] = "garbage";
  file_.Check();
  EXPECT_EQ(platform_.files.at("C:\\q\\s.txt"), "garbage");
  EXPECT_EQ(platform_.replace_count, 0);
}

}  // namespace
}  // namespace swf
