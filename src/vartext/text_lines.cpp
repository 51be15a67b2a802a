#include "vartext/text_lines.h"

namespace swf {
namespace {
constexpr size_t kAllLines = static_cast<size_t>(-1);
}  // namespace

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

std::vector<std::string> ReadLines(std::string_view content, size_t count) {
  std::vector<std::string> lines;
  if (count != kAllLines) lines.reserve(count);
  LineReader reader(content);
  std::string_view line;
  while (lines.size() < count && reader.Next(line)) lines.emplace_back(line);
  if (count != kAllLines) lines.resize(count);
  return lines;
}

std::vector<std::string> ReadAllLines(std::string_view content) {
  return ReadLines(content, kAllLines);
}

}  // namespace swf
