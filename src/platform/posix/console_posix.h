#pragma once

#include <string>
#include <string_view>

namespace swf::posix {

// `text` with every control byte written out (\n, \r, \t, \xHH), so that it stays on one line and
// cannot give the terminal commands. Other bytes are kept.
std::string EscapeControlBytes(std::string_view text);

// Writes `text` and a line end to stdout; throws a Failure when it could not be written.
void PrintMessage(const std::string& text);

// Writes one line to stderr, control bytes escaped. Nothing more can be told when that fails.
void PrintErrorLine(const std::string& line);

}  // namespace swf::posix
