/*
 * Runs both name checks over tables of names and expected answers; "\.\liste.txt" passes the first
 * check and fails the second.
 */
#include "bridge/list_name.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

// The row with two ".." parts is refused at the first of them: no depth is counted, so
// "\daten\..\x.txt" would be refused too.
TEST(ListNameAllowed, OnlyNamesThatStayInTheFolderOrBesideIt) {
  const struct {
    std::string name;
    bool allowed;
  } cases[] = {
      {"\\highscore.txt", true},
      {"/highscore.txt", true},
      {"\\daten\\liste.txt", true},
      {"\\.\\liste.txt", true},
      {"highscore.txt", true},  // beside the folder: <folder>highscore.txt
      {"\\..\\x.txt", false},
      {"/../x.txt", false},
      {"\\daten\\..\\..\\x.txt", false},
      {"\\..", false},
      {"..\\x.txt", false},
      {"daten\\x.txt", false},  // beside, but into another folder
      {"C:\\x.txt", false},
      {"c:x.txt", false},
      {"\\x.txt:stream", false},
      {"\\x\n.txt", false},
      {"\\.liste.txt.swfhelper-lock", false},
      {"\\.liste.txt.a1B2c3.swfhelper-tmp", false},
      {"", false},
  };
  // EXPECT_EQ lets the loop go on after a failed row, and the streamed name tells which row it
  // was.
  for (const auto& c : cases) EXPECT_EQ(ListNameAllowed(c.name), c.allowed) << c.name;
}

// The last two rows already fail in ListNameAllowed, the three before them only in the search for
// "." folders.
TEST(ListNameServable, TheHelpersRuleWithoutWhatAUrlWouldDrop) {
  const struct {
    std::string name;
    bool servable;
  } cases[] = {
      {"\\highscore.txt", true}, {"/daten/liste.txt", true},
      {"highscore.txt", true},   {"config.dat", true},
      {"\\.\\liste.txt", false},  // allowed to the helper, but a URL drops "/."
      {"/daten/.", false},       {"/daten/./x.txt", false},
      {"/../x.txt", false},      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ListNameServable(c.name), c.servable) << c.name;
}

}  // namespace
}  // namespace swf
