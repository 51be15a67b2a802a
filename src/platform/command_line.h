#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace swf {

// Splits a raw Windows command line (as GetCommandLineA gives it) into the arguments after the
// program name, by this program's rule:
// - every byte up to and including the blank (0x01..0x20) separates arguments;
// - where an argument would begin, any number of "" pairs are skipped;
// - a quote opens a stretch taken literally up to the next quote or the end of the line, and
//   neither quote is kept; there are no escapes (a backslash is an ordinary byte);
// - the program name is the first token and is read by the same rule.
// Splitting stops at the first empty token, so an empty argument cannot be passed.
std::vector<std::string> SplitCommandLine(std::string_view raw);

}  // namespace swf
