#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scores/score_table.h"

namespace swf {

// How one kind of score list file spells its places: the key words of a line in their order.
// Every line i (1 to 100) is "&" word i "=" value for each key, and line 101 is "&ok=1"; every
// line ends with CR LF.
struct ListLayout {
  enum class Field { kName, kPoints, kTime, kDate };
  struct Key {
    std::string_view word;
    Field field;
  };
  std::vector<Key> keys;
};

// The simple list: &n1=Anna&p1=420&d1=29.10.2004
const ListLayout& SimpleLayout();
// The timed list: &name1=Anna&punkte1=12&zeit1=95&datum1=29.10.2004
const ListLayout& TimedLayout();

// The file content for `table`.
std::string FormatList(const ScoreTable& table, const ListLayout& layout);

// The table a file holds: its first 100 lines, in file order, missing lines read as empty.
// Numbers are converted in line order; a value that is not an integer (an empty one included)
// throws Failure::NotAnInteger.
ScoreTable ParseList(std::string_view content, const ListLayout& layout);

}  // namespace swf
