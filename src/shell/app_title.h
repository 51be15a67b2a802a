#pragma once

#include <string>
#include <string_view>

namespace swf {

// The title shown on the program's boxes, from the program file's path: the file name without
// its directory, cut at its first full stop, every letter after the first in lower case
// ("C:\Games\QUIZ.EXE" -> "Quiz"). The first letter stays as it is. Only the letters A to Z
// are lowered and only "\", "/" and "." are looked for, so the characters of a UTF-8 name (the
// Windows program's) stay whole: "ÄRGER.EXE" -> "Ärger", "アイ.exe" -> "アイ".
std::string ApplicationTitle(std::string_view program_path);

}  // namespace swf
