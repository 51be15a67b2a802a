#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace swf {

constexpr int kPlaces = 100;

struct ScoreEntry {
  std::string Name;
  std::string Date;
  int32_t Points = 0;
  int32_t Time = 0;  // kept by the timed list only
};

// The 100 places of a score list, addressed by position 1 (best) to 100.
class ScoreTable {
 public:
  ScoreEntry& operator[](int position) { return slots_.at(position - 1); }
  const ScoreEntry& operator[](int position) const { return slots_.at(position - 1); }

 private:
  std::array<ScoreEntry, kPlaces> slots_;
};

// True for a place nobody has taken: exactly what a fresh list holds (no name, no date, no
// points, no time). A stored result of 0 points is not empty.
bool IsEmptySlot(const ScoreEntry& entry);

// Puts `entry` at `position`, moving that place and those below it down by one; the old place
// 100 is dropped.
void InsertAt(ScoreTable& table, int position, ScoreEntry entry);

}  // namespace swf
