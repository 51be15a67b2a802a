/*
 * Pins the text form of both list layouts, and what reading makes of files that were written by
 * hand, mixed up or damaged. Writing is compared with literal lines, and reading with the table
 * that was written or with a reference extractor applied to the same line. The failure cases
 * expect the exact message, which quotes the value that could not be converted.
 */
#include "scores/list_layout.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "support/reference_text.h"

namespace swf {
namespace {

TEST(FormatList, FreshListsHaveTheirExactLines) {
  const std::string simple = FormatList(ScoreTable(), SimpleLayout());
  EXPECT_TRUE(simple.starts_with("&n1=&p1=0&d1=\r\n&n2=&p2=0&d2=\r\n"));
  EXPECT_TRUE(simple.ends_with("&n99=&p99=0&d99=\r\n&n100=&p100=0&d100=\r\n&ok=1\r\n"));
  const std::string timed = FormatList(ScoreTable(), TimedLayout());
  EXPECT_TRUE(timed.starts_with("&name1=&punkte1=0&zeit1=0&datum1=\r\n"));
  EXPECT_TRUE(timed.ends_with("&name100=&punkte100=0&zeit100=0&datum100=\r\n&ok=1\r\n"));
  for (const std::string* content : {&simple, &timed}) {
    size_t line_ends = 0;
    // Steps over both bytes of the line end just found, or the search would find it again.
    for (size_t at = 0; (at = content->find("\r\n", at)) != std::string::npos; at += 2) ++line_ends;
    // 100 places and the end marker.
    EXPECT_EQ(line_ends, 101u);
  }
}

TEST(FormatList, WritesEveryFieldOfTheLayout) {
  ScoreTable table;
  table[1] = {"Anna", "29.10.2004", 12, 95};
  // The "&" in the name would open a new key when read back, so it must come out as %26. The time
  // 3 has no key in the simple layout and is dropped there.
  table[100] = {"a&b", "x", -7, 3};
  const std::string simple = FormatList(table, SimpleLayout());
  EXPECT_TRUE(simple.starts_with("&n1=Anna&p1=12&d1=29.10.2004\r\n"));
  EXPECT_NE(simple.find("\r\n&n100=a%26b&p100=-7&d100=x\r\n&ok=1"), std::string::npos);
  const std::string timed = FormatList(table, TimedLayout());
  EXPECT_TRUE(timed.starts_with("&name1=Anna&punkte1=12&zeit1=95&datum1=29.10.2004\r\n"));
}

TEST(ParseList, ReadsBackWhatWasWritten) {
  ScoreTable table;
  // Points run from 999 down to 900 and times from 1 to 100, so a value read into the wrong place
  // or field shows up.
  for (int i = 1; i <= kPlaces; ++i) table[i] = {"N" + std::to_string(i), "d", 1000 - i, i};
  for (const ListLayout* layout : {&SimpleLayout(), &TimedLayout()}) {
    const ScoreTable back = ParseList(FormatList(table, *layout), *layout);
    for (int i = 1; i <= kPlaces; ++i) {
      EXPECT_EQ(back[i].Name, table[i].Name);
      EXPECT_EQ(back[i].Date, table[i].Date);
      EXPECT_EQ(back[i].Points, table[i].Points);
      // The simple layout has no time key, so the entries keep their initial 0.
      EXPECT_EQ(back[i].Time, layout == &TimedLayout() ? i : 0);
    }
  }
}

TEST(ParseList, TakesLinesInFileOrderWithoutSorting) {
  std::string content;
  for (int i = 1; i <= kPlaces; ++i) {
    const std::string n = std::to_string(i);
    content += "&n" + n + "=&p" + n + "=" + std::to_string(i) + "&d" + n + "=\n";
  }
  const ScoreTable table = ParseList(content + "&ok=1\nrubbish", SimpleLayout());
  EXPECT_EQ(table[1].Points, 1);
  EXPECT_EQ(table[100].Points, 100);
}

TEST(ParseList, FindsValuesAsExtractValueDoes) {
  // Keys out of order, repeated, glued to other text, or for another place: every value is the
  // one ExtractValue gives for the line.
  const std::string lines[] = {
      "&d1=29.10.2004&p1=5&n1=Anna",  "&n2=x&p2=7&n2=y&d2=&p2=8",  "junk&n3=a=b&p3=0&&d3=z\t",
      "&n40=no&n4=&p4=-1&p40=2&d4=d", "&p5=3&name5=timed&n5=&d5=",
  };
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  // The other places need a number each, because an empty points value would throw before anything
  // is compared.
  for (int i = 6; i <= kPlaces; ++i) content += "&p" + std::to_string(i) + "=0\r\n";
  const ScoreTable table = ParseList(content, SimpleLayout());
  for (int i = 1; i <= 5; ++i) {
    const std::string& line = lines[i - 1];
    const std::string n = std::to_string(i);
    EXPECT_EQ(table[i].Name, reference::ExtractValue("&n" + n + "=", line)) << line;
    EXPECT_EQ(table[i].Date, reference::ExtractValue("&d" + n + "=", line)) << line;
    // Comparing as text works because the sample numbers are written as std::to_string writes
    // them; "05" would differ.
    EXPECT_EQ(std::to_string(table[i].Points), reference::ExtractValue("&p" + n + "=", line))
        << line;
  }
}

TEST(ParseList, DamagedFilesFailWithTheValueThatIsNoNumber) {
  const std::string fresh = FormatList(ScoreTable(), SimpleLayout());
  // Four of the cases fail on an empty value: place 50 is missing, the file has no lines, or the
  // other layout's key words are not found ("&punkte1=" is not "&p1="). Only the last has a value
  // to quote.
  const struct {
    std::string label;
    std::string content;
    const ListLayout& layout;
    std::string message;
  } cases[] = {
      {"shortened", fresh.substr(0, fresh.find("&n50=")), SimpleLayout(),
       "'' ist kein gültiger Integerwert"},
      {"empty file", "", SimpleLayout(), "'' ist kein gültiger Integerwert"},
      {"timed read as simple", FormatList(ScoreTable(), TimedLayout()), SimpleLayout(),
       "'' ist kein gültiger Integerwert"},
      {"simple read as timed", fresh, TimedLayout(), "'' ist kein gültiger Integerwert"},
      {"bad points", "&n1=a&p1=zwei&d1=\r\n" + fresh.substr(fresh.find("&n2=")), SimpleLayout(),
       "'zwei' ist kein gültiger Integerwert"},
  };
  for (const auto& c : cases) {
    try {
      ParseList(c.content, c.layout);
      ADD_FAILURE() << c.label << " was accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Message(), c.message) << c.label;
    }
  }
}

}  // namespace
}  // namespace swf
