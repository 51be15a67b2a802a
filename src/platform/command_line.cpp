#include "platform/command_line.h"

namespace swf {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads the token starting at `pos` (after blanks and "" pairs), moving `pos` past it.
std::string NextToken(std::string_view raw, size_t& pos) {
  for (;;) {
    while (pos < raw.size() && IsBlank(raw[pos])) ++pos;
    if (raw.substr(pos, 2) != "\"\"") break;
    pos += 2;
  }
  std::string token;
  while (pos < raw.size() && !IsBlank(raw[pos])) {
    if (raw[pos] == '"') {
      const size_t close = raw.find('"', pos + 1);
      const size_t end = close == std::string_view::npos ? raw.size() : close;
      token.append(raw.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? raw.size() : close + 1;
    } else {
      token += raw[pos++];
    }
  }
  return token;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view raw) {
  // A NUL ends the line, as it ends the text the system hands over.
  raw = raw.substr(0, raw.find('\0'));
  size_t pos = 0;
  NextToken(raw, pos);  // the program name
  std::vector<std::string> arguments;
  for (std::string token = NextToken(raw, pos); !token.empty(); token = NextToken(raw, pos)) {
    arguments.push_back(std::move(token));
  }
  return arguments;
}

}  // namespace swf
