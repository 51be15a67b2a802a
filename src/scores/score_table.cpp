/*
 * Tells free places from taken ones and makes room for a new entry.
 */
#include "scores/score_table.h"

#include <utility>

namespace swf {

bool IsEmptySlot(const ScoreEntry& entry) {
  return entry.Name.empty() && entry.Date.empty() && entry.Points == 0 && entry.Time == 0;
}

void InsertAt(ScoreTable& table, int position, ScoreEntry entry) {
  // From the bottom up, so that each entry moves on before its place is overwritten.
  for (int i = kPlaces; i > position; --i) table[i] = std::move(table[i - 1]);
  table[position] = std::move(entry);
}

}  // namespace swf
