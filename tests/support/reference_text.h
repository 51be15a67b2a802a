#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rules of variable text in their plainest form, for tests and fuzz targets to hold the
// program's faster readers and writers (src/vartext, src/scores/list_layout) against.

namespace swf::reference {

// The value after the first occurrence of `key` (a full key text such as "&p1=") in `line`, up
// to the next "&" or the line's end; empty when the line lacks the key.
std::string ExtractValue(std::string_view key, std::string_view line);

// Appends "&" word number "=" value to `line`, the value encoded: (line, "n", 3, "Anna") appends
// "&n3=Anna".
void AppendPair(std::string& line, std::string_view word, int number, std::string_view value);

// The first `count` lines of a text file's content by LineReader's rule; lines past the end read
// as empty texts.
std::vector<std::string> ReadLines(std::string_view content, size_t count);

// Every line of a text file's content, by the same rule; no empty line is added at the end.
std::vector<std::string> ReadAllLines(std::string_view content);

}  // namespace swf::reference
