#pragma once

#include <cstdint>
#include <string>

#include "scores/score_list.h"

namespace swf {

// Timed list (lower points first, then lower time). The place a result takes: the first place,
// as the table stands, that is empty, holds more points, or holds equal points and a time
// greater than or equal to `time`; 0 when there is none.
int TimedPlaceFor(const ScoreTable& table, int32_t points, int32_t time);

// Enters a result into the timed list at `file`, dated `today`: `name` is file text, points and
// time argument text, converted points first. Returns the place taken, or 0 (file left as it was)
// when the result ranks below all.
int EnterTimedScore(ScoreListFile& file, const std::string& name, const std::string& points_text,
                    const std::string& time_text, const std::string& today);

}  // namespace swf
