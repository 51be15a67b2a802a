/*
 * Checks that one filled field is enough to make a place taken, and that inserting shifts only the
 * places from the given position down.
 */
#include "scores/score_table.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(IsEmptySlot, OnlyAFreshSlotIsEmpty) {
  EXPECT_TRUE(IsEmptySlot({}));
  EXPECT_FALSE(IsEmptySlot({"A", "", 0, 0}));
  EXPECT_FALSE(IsEmptySlot({"", "01.01.2000", 0, 0}));
  EXPECT_FALSE(IsEmptySlot({"", "", -1, 0}));
  EXPECT_FALSE(IsEmptySlot({"", "", 0, 4}));
}

TEST(InsertAt, MovesTheRestDownAndDropsPlaceHundred) {
  ScoreTable table;
  for (int i = 1; i <= kPlaces; ++i) table[i].Name = std::to_string(i);
  InsertAt(table, 3, {"new", "d", 1, 2});
  EXPECT_EQ(table[2].Name, "2");
  EXPECT_EQ(table[3].Name, "new");
  EXPECT_EQ(table[3].Time, 2);
  EXPECT_EQ(table[4].Name, "3");
  EXPECT_EQ(table[100].Name, "99");

  // Nothing moves at the last place: "99" is replaced, and place 99 keeps the "98" from the first
  // insertion.
  InsertAt(table, 100, {"last", "", 0, 0});
  EXPECT_EQ(table[99].Name, "98");
  EXPECT_EQ(table[100].Name, "last");
}

}  // namespace
}  // namespace swf
