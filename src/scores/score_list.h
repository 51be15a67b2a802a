#pragma once

#include <string>

#include "platform/platform.h"
#include "scores/list_layout.h"
#include "scores/score_table.h"

namespace swf {

// A score list file at `path` in one layout; every operation opens, uses and closes the file.
class ScoreListFile {
 public:
  ScoreListFile(Platform& platform, std::string path, const ListLayout& layout)
      : platform_(platform), path_(std::move(path)), layout_(layout) {}

  // Writes a fresh list: 100 empty places and the end marker.
  void Reset();
  // Writes a fresh list when no file is there; leaves an existing one alone, whatever it holds.
  void Check();
  // The list the file holds; writes a fresh one first when there is none.
  ScoreTable Read();
  void Write(const ScoreTable& table);

 private:
  Platform& platform_;
  std::string path_;
  const ListLayout& layout_;
};

// Simple list (higher points first). The place a result with `points` takes: the first place,
// as the table stands, that is empty or holds points less than or equal to `points`; 0 when
// there is none.
int SimplePlaceFor(const ScoreTable& table, int32_t points);

// Enters `name` (file text) with `points_text` (argument text, as the caller typed it) into the
// simple list at `file`, dated `today`. Leaves the file as it was when the result ranks below
// all 100 places.
void EnterScore(ScoreListFile& file, const std::string& name, const std::string& points_text,
                const std::string& today);

}  // namespace swf
