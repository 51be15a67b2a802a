/*
 * Finds one field of a form body by splitting at "&" and "=" first and decoding each piece
 * afterwards, so an escaped %26 or %3D in a value never acts as a separator.
 */
#include "play/form_body.h"

namespace swf::play {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      // Two characters must follow the percent sign: "%4" fails here, while "%41" gives 4 * 16 + 1
      // = 65, "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> FormField(std::string_view body, std::string_view name) {
  size_t begin = 0;
  while (begin <= body.size()) {
    size_t end = body.find('&', begin);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    const std::optional<std::string> key = Decode(pair.substr(0, equals));
    // A badly encoded key is passed over, but a bad value of the matching field ends the search
    // with nullopt.
    if (key && *key == name) {
      return equals == std::string_view::npos ? std::string() : Decode(pair.substr(equals + 1));
    }
    begin = end + 1;
  }
  return std::nullopt;
}

}  // namespace swf::play
