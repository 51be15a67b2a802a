#include "scores/list_layout.h"

#include "vartext/integer_text.h"
#include "vartext/text_lines.h"
#include "vartext/var_line.h"

namespace swf {

using Field = ListLayout::Field;

const ListLayout& SimpleLayout() {
  static const ListLayout layout{{{"n", Field::kName}, {"p", Field::kPoints}, {"d", Field::kDate}}};
  return layout;
}

const ListLayout& TimedLayout() {
  static const ListLayout layout{{{"name", Field::kName},
                                  {"punkte", Field::kPoints},
                                  {"zeit", Field::kTime},
                                  {"datum", Field::kDate}}};
  return layout;
}

std::string FormatList(const ScoreTable& table, const ListLayout& layout) {
  std::string content;
  content.reserve(kPlaces * 48);
  for (int i = 1; i <= kPlaces; ++i) {
    const ScoreEntry& entry = table[i];
    for (const ListLayout::Key& key : layout.keys) {
      switch (key.field) {
        case Field::kName:
          AppendPair(content, key.word, i, entry.Name);
          break;
        case Field::kPoints:
          AppendPair(content, key.word, i, std::to_string(entry.Points));
          break;
        case Field::kTime:
          AppendPair(content, key.word, i, std::to_string(entry.Time));
          break;
        case Field::kDate:
          AppendPair(content, key.word, i, entry.Date);
          break;
      }
    }
    content += "\r\n";
  }
  content += "&ok=1\r\n";
  return content;
}

ScoreTable ParseList(std::string_view content, const ListLayout& layout) {
  const std::vector<std::string> lines = ReadLines(content, kPlaces);
  ScoreTable table;
  for (int i = 1; i <= kPlaces; ++i) {
    const std::string& line = lines[i - 1];
    ScoreEntry& entry = table[i];
    for (const ListLayout::Key& key : layout.keys) {
      const std::string key_text = "&" + std::string(key.word) + std::to_string(i) + "=";
      std::string value = ExtractValue(key_text, line);
      switch (key.field) {
        case Field::kName:
          entry.Name = std::move(value);
          break;
        case Field::kPoints:
          entry.Points = ParseInteger(value);
          break;
        case Field::kTime:
          entry.Time = ParseInteger(value);
          break;
        case Field::kDate:
          entry.Date = std::move(value);
          break;
      }
    }
  }
  return table;
}

}  // namespace swf
