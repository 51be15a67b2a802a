// Score list files: any content that reads as a list writes back the same, and a result entered
// with any name and date reads back from the written file with every other place kept.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "platform/failure.h"
#include "scores/list_layout.h"
#include "support/reference_text.h"
#include "vartext/var_line.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(const swf::ScoreEntry& a, const swf::ScoreEntry& b) {
  return a.Name == b.Name && a.Date == b.Date && a.Points == b.Points && a.Time == b.Time;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const swf::ListLayout& layout = input.ConsumeBool() ? swf::TimedLayout() : swf::SimpleLayout();
  const bool timed = &layout == &swf::TimedLayout();
  swf::ScoreEntry entry;
  entry.Name = input.ConsumeRandomLengthString(40);
  entry.Date = input.ConsumeRandomLengthString(20);
  entry.Points = input.ConsumeIntegral<int32_t>();
  entry.Time = timed ? input.ConsumeIntegral<int32_t>() : 0;
  const int place = input.ConsumeIntegralInRange(1, swf::kPlaces);
  const std::string content = input.ConsumeRemainingBytesAsString();

  swf::ScoreTable table;
  try {
    table = swf::ParseList(content, layout);
    // The list reader finds every value by ExtractValue's rule, on the same lines.
    const std::vector<std::string> lines = swf::reference::ReadLines(content, swf::kPlaces);
    const std::string_view name_word = layout.keys.front().word;
    const std::string_view date_word = layout.keys.back().word;
    for (int i = 1; i <= swf::kPlaces; ++i) {
      const std::string n = std::to_string(i);
      const std::string& line = lines[i - 1];
      Check(table[i].Name ==
            swf::reference::ExtractValue("&" + std::string(name_word) + n + "=", line));
      Check(table[i].Date ==
            swf::reference::ExtractValue("&" + std::string(date_word) + n + "=", line));
    }
    const std::string written = swf::FormatList(table, layout);
    const swf::ScoreTable back = swf::ParseList(written, layout);
    for (int i = 1; i <= swf::kPlaces; ++i) Check(Same(back[i], table[i]));
    Check(swf::FormatList(back, layout) == written);
  } catch (const swf::Failure&) {
    table = swf::ScoreTable();  // a damaged list: the program stops there; go on from a fresh one
  }

  const swf::ScoreTable before = table;
  swf::InsertAt(table, place, entry);
  const std::string written = swf::FormatList(table, layout);
  swf::ScoreTable back;
  try {
    back = swf::ParseList(written, layout);
  } catch (const swf::Failure&) {
    std::abort();  // a list the program wrote must always read back
  }
  Check(back[place].Name == swf::EncodeValue(entry.Name));
  Check(back[place].Date == swf::EncodeValue(entry.Date));
  Check(back[place].Points == entry.Points && back[place].Time == entry.Time);
  for (int i = 1; i < place; ++i) Check(Same(back[i], before[i]));
  for (int i = place + 1; i <= swf::kPlaces; ++i) Check(Same(back[i], before[i - 1]));
  return 0;
}
