#pragma once

#include <string_view>

namespace swf {

// Reads a text file's content line by line: CR LF, a lone LF or a lone CR ends a line, a last
// line without a line end counts whole, and Ctrl-Z (0x1A) ends the file. The lines are views
// into the content; nothing is copied.
class LineReader {
 public:
  explicit LineReader(std::string_view content);

  // Sets `line` to the next line and returns true, or returns false at the end.
  bool Next(std::string_view& line);

 private:
  std::string_view rest_;
};

}  // namespace swf
