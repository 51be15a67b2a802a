#pragma once

#include <string>

namespace swf::win32 {

// Today in the user's short date format, as file text (the ANSI code page). The user's locale
// may use characters the code page lacks (a Bulgarian date ends in a narrow no-break space and
// "г." on a German system): literal text of the picture that the code page cannot show is left
// out whole with what is glued to it, a blank it lacks becomes a plain blank, any other such
// character is dropped, and blanks at either end go ("16.12.2026"). Never a "?" or a look-alike
// in the file.
std::string TodayText();

}  // namespace swf::win32
