#include "platform/command_line.h"

#include <type_traits>

namespace swf {
namespace {

template <typename Char>
bool IsBlank(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c) <= Char(' ');
}

// Reads the token starting at `pos` (after blanks and "" pairs), moving `pos` past it.
template <typename Char>
std::basic_string<Char> NextToken(std::basic_string_view<Char> raw, size_t& pos) {
  const Char quote = Char('"');
  for (;;) {
    while (pos < raw.size() && IsBlank(raw[pos])) ++pos;
    if (pos + 1 >= raw.size() || raw[pos] != quote || raw[pos + 1] != quote) break;
    pos += 2;
  }
  std::basic_string<Char> token;
  while (pos < raw.size() && !IsBlank(raw[pos])) {
    if (raw[pos] == quote) {
      const size_t close = raw.find(quote, pos + 1);
      const size_t end = close == std::basic_string_view<Char>::npos ? raw.size() : close;
      token.append(raw.substr(pos + 1, end - pos - 1));
      pos = close == std::basic_string_view<Char>::npos ? raw.size() : close + 1;
    } else {
      token += raw[pos++];
    }
  }
  return token;
}

template <typename Char>
std::vector<std::basic_string<Char>> Split(std::basic_string_view<Char> raw) {
  // A NUL ends the line, as it ends the text the system hands over.
  raw = raw.substr(0, raw.find(Char(0)));
  size_t pos = 0;
  NextToken(raw, pos);  // the program name
  std::vector<std::basic_string<Char>> arguments;
  for (auto token = NextToken(raw, pos); !token.empty(); token = NextToken(raw, pos)) {
    arguments.push_back(std::move(token));
  }
  return arguments;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view raw) { return Split(raw); }

std::vector<std::wstring> SplitCommandLine(std::wstring_view raw) { return Split(raw); }

}  // namespace swf
