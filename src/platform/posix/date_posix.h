#pragma once

#include <string>

namespace swf::posix {

// Today's date in the short date format of the user's LC_TIME locale; in the plain C locale the
// German form dd.mm.yyyy.
std::string TodayText();

}  // namespace swf::posix
