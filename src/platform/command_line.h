#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace swf {

// Splits a raw Windows command line into the arguments after the program name, by this
// program's rule:
// - every character up to and including the blank (1..32) separates arguments;
// - where an argument would begin, any number of "" pairs are skipped;
// - a quote opens a stretch taken literally up to the next quote or the end of the line, and
//   neither quote is kept; there are no escapes (a backslash is an ordinary character);
// - the program name is the first token and is read by the same rule.
// Splitting stops at the first empty token, so an empty argument cannot be passed. Only the
// ASCII quote and blanks count: every other character is ordinary. The wide form takes the line
// as the system holds it (UTF-16), so no look-alike of a quote or a blank made by a code page
// conversion can split or join arguments.
std::vector<std::string> SplitCommandLine(std::string_view raw);
std::vector<std::wstring> SplitCommandLine(std::wstring_view raw);

}  // namespace swf
