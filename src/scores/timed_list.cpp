/*
 * Ranks and enters results where fewer points, then less time, are better, using the same read,
 * insert and replace steps as the simple list.
 */
#include "scores/timed_list.h"

#include "vartext/integer_text.h"

namespace swf {

int TimedPlaceFor(const ScoreTable& table, int32_t points, int32_t time) {
  for (int n = 1; n <= kPlaces; ++n) {
    const ScoreEntry& slot = table[n];
    // With 12 points in time 95 stored, an equal result goes ahead of it and one with time 96
    // behind it.
    if (IsEmptySlot(slot) || slot.Points > points || (slot.Points == points && slot.Time >= time))
      return n;
  }
  return 0;
}

int EnterTimedScore(ScoreListFile& file, const std::string& name, const std::string& points_text,
                    const std::string& time_text, const std::string& today) {
  ScoreTable table = file.Read();
  const int32_t points = ParseInteger(points_text, TextOrigin::kArgument);
  const int32_t time = ParseInteger(time_text, TextOrigin::kArgument);
  const int place = TimedPlaceFor(table, points, time);
  if (place == 0) return 0;
  InsertAt(table, place, ScoreEntry{name, today, points, time});
  file.Write(table);
  return place;
}

}  // namespace swf
