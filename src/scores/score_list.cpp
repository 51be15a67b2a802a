/*
 * Keeps a score list in a file that is read and replaced as a whole: entering a result loads the
 * table, finds the place, moves the lower ones down and writes everything back.
 */
#include "scores/score_list.h"

#include "vartext/integer_text.h"

namespace swf {

void ScoreListFile::Reset() { Write(ScoreTable()); }

void ScoreListFile::Check() {
  if (!platform_.FileExists(path_)) Reset();
}

ScoreTable ScoreListFile::Read() {
  Check();
  return ParseList(platform_.ReadFile(path_), layout_);
}

void ScoreListFile::Write(const ScoreTable& table) {
  platform_.ReplaceFile(path_, FormatList(table, layout_));
}

int SimplePlaceFor(const ScoreTable& table, int32_t points) {
  for (int k = 1; k <= kPlaces; ++k) {
    // With 50 and 40 stored, 45 takes place 2, and so does 40, ahead of its equal.
    if (IsEmptySlot(table[k]) || table[k].Points <= points) return k;
  }
  return 0;
}

void EnterScore(ScoreListFile& file, const std::string& name, const std::string& points_text,
                const std::string& today) {
  // Reading comes first, so a missing list is created even when the points then fail to convert.
  ScoreTable table = file.Read();
  const int32_t points = ParseInteger(points_text, TextOrigin::kArgument);
  const int place = SimplePlaceFor(table, points);
  if (place == 0) return;
  InsertAt(table, place, ScoreEntry{name, today, points, 0});
  file.Write(table);
}

}  // namespace swf
