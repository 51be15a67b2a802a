#include "vartext/text_lines.h"

namespace swf {
namespace {
constexpr size_t kAllLines = static_cast<size_t>(-1);
}  // namespace

std::vector<std::string> ReadLines(std::string_view content, size_t count) {
  content = content.substr(0, content.find('\x1A'));
  std::vector<std::string> lines;
  if (count != kAllLines) lines.reserve(count);
  size_t pos = 0;
  while (lines.size() < count && pos < content.size()) {
    const size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(content.substr(pos));
      break;
    }
    lines.emplace_back(content.substr(pos, end - pos));
    pos = end + 1;
    if (content[end] == '\r' && pos < content.size() && content[pos] == '\n') ++pos;
  }
  if (count != kAllLines) lines.resize(count);
  return lines;
}

std::vector<std::string> ReadAllLines(std::string_view content) {
  return ReadLines(content, kAllLines);
}

}  // namespace swf
