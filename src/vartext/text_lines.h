#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace swf {

// The first `count` lines of a text file's content, read line by line: CR LF, a lone LF or a
// lone CR ends a line, a last line without a line end counts whole, Ctrl-Z (0x1A) ends the
// file, and lines past the end read as empty texts.
std::vector<std::string> ReadLines(std::string_view content, size_t count);

// Every line of a text file's content, by the same rule; no empty line is added at the end.
std::vector<std::string> ReadAllLines(std::string_view content);

}  // namespace swf
