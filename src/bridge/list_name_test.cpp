#include "bridge/list_name.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(ListNameAllowed(c.name), c.allowed) << c.name;
}

}  // namespace
}  // namespace swf
