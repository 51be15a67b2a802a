#pragma once

#include <string>

namespace swf::posix {

// Writes `text` and a line end to stdout; throws a Failure when it could not be written.
void PrintMessage(const std::string& text);

// Writes one line to stderr with every control byte written out (\n, \r, \t, \xHH), so that it
// stays one line and cannot give the terminal commands. Nothing more can be told when that fails.
void PrintErrorLine(const std::string& line);

}  // namespace swf::posix
