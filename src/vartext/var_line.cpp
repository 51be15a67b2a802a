#include "vartext/var_line.h"

namespace swf {

std::string ExtractValue(std::string_view key, std::string_view line) {
  const size_t found = line.find(key);
  if (found == std::string_view::npos) return {};
  const size_t start = found + key.size();
  const size_t end = line.find('&', start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string BuildListPath(std::string_view data_dir, std::string_view name) {
  std::string path(data_dir);
  path += name;
  return path;
}

namespace {

std::string Encode(std::string_view text, bool is_key) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "%26";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\x1A':  // Ctrl-Z: a reader stops the whole file there
        out += "%1A";
        break;
      case '=':
        out += is_key ? "%3D" : "=";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string EncodeValue(std::string_view value) { return Encode(value, false); }

std::string EncodeKey(std::string_view key) { return Encode(key, true); }

void AppendPair(std::string& line, std::string_view word, int number, std::string_view value) {
  line += '&';
  line += word;
  line += std::to_string(number);
  line += '=';
  line += EncodeValue(value);
}

}  // namespace swf
