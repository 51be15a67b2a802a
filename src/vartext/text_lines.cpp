#include "vartext/text_lines.h"

namespace swf {
LineReader::LineReader(std::string_view content) : rest_(content.substr(0, content.find('\x1A'))) {}

bool LineReader::Next(std::string_view& line) {
  if (rest_.empty()) return false;
  // Two memchr scans (LF, then CR before it) cost less than testing every byte for both.
  size_t end = rest_.find('\n');
  const size_t cr = rest_.substr(0, end).find('\r');
  if (cr != std::string_view::npos) end = cr;
  if (end == std::string_view::npos) {
    line = rest_;
    rest_ = {};
    return true;
  }
  line = rest_.substr(0, end);
  size_t next = end + 1;
  if (rest_[end] == '\r' && next < rest_.size() && rest_[next] == '\n') ++next;
  rest_.remove_prefix(next);
  return true;
}

}  // namespace swf
