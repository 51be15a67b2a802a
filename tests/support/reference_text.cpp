/*
 * Cuts values out of variable text, builds pairs and splits content into lines with plain
 * searches; encoding and the line rule come from vartext.
 */
#include "support/reference_text.h"

#include <limits>

#include "vartext/text_lines.h"
#include "vartext/var_line.h"

namespace swf::reference {

std::string ExtractValue(std::string_view key, std::string_view line) {
  const size_t found = line.find(key);
  if (found == std::string_view::npos) return {};
  // May equal line.size() when the key ends the line; substr then gives an empty text, not an
  // exception.
  const size_t start = found + key.size();
  const size_t end = line.find('&', start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

void AppendPair(std::string& line, std::string_view word, int number, std::string_view value) {
  line += '&';
  line += word;
  line += std::to_string(number);
  line += '=';
  line += EncodeValue(value);
}

std::vector<std::string> ReadLines(std::string_view content, size_t count) {
  std::vector<std::string> lines;
  LineReader reader(content);
  std::string_view line;
  while (lines.size() < count && reader.Next(line)) lines.emplace_back(line);
  // Pads short content; ReadAllLines passes the maximum, a size resize would throw on.
  if (count != std::numeric_limits<size_t>::max()) lines.resize(count);
  return lines;
}

std::vector<std::string> ReadAllLines(std::string_view content) {
  return ReadLines(content, std::numeric_limits<size_t>::max());
}

}  // namespace swf::reference
