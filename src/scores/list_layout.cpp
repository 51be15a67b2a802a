#include "scores/list_layout.h"

#include <array>
#include <cassert>
#include <cstring>

#include "vartext/integer_text.h"
#include "vartext/text_lines.h"
#include "vartext/var_line.h"

namespace swf {

using Field = ListLayout::Field;

namespace {

constexpr size_t kMaxKeys = 4;  // the most keys a layout has (the timed list's)
constexpr std::string_view kEndLine = "&ok=1\r\n";

// The decimal text of a number, kept on the stack (std::to_chars costs several times more for
// the short numbers of a list).
class NumberText {
 public:
  constexpr NumberText() = default;
  constexpr explicit NumberText(int32_t number) {
    uint32_t magnitude = static_cast<uint32_t>(number);
    if (number < 0) magnitude = 0u - magnitude;
    size_t start = sizeof text_;
    do {
      text_[--start] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) text_[--start] = '-';
    start_ = start;
  }
  constexpr std::string_view view() const { return {text_ + start_, sizeof text_ - start_}; }

 private:
  char text_[11] = {};
  size_t start_ = sizeof text_;
};

// The line numbers 1 to 100 (index 0 is unused), made once by the compiler.
constexpr std::array<NumberText, kPlaces + 1> kLineNumbers = [] {
  std::array<NumberText, kPlaces + 1> numbers{};
  for (int i = 1; i <= kPlaces; ++i) numbers[i] = NumberText(i);
  return numbers;
}();

// Whether the bytes at `p` (with `end` past the last) start with `word`, `number` and "=".
bool StartsWithKey(const char* p, const char* end, std::string_view word, std::string_view number) {
  if (static_cast<size_t>(end - p) <= word.size() + number.size()) return false;
  for (const char c : word) {
    if (*p++ != c) return false;
  }
  for (const char c : number) {
    if (*p++ != c) return false;
  }
  return *p == '=';
}

// The value of every key of `layout` in `line` of place `number`, by ExtractValue's rule: the
// text after the first "&" word number "=", up to the next "&" or the line's end; empty when the
// line lacks the key. Every key text starts with "&", so one pass over the line's "&"s finds the
// first occurrence of each key.
std::array<std::string_view, kMaxKeys> FindValues(std::string_view line, std::string_view number,
                                                  const ListLayout& layout) {
  std::array<std::string_view, kMaxKeys> values{};
  if (line.empty()) return values;
  const size_t key_count = layout.keys.size();
  assert(key_count <= kMaxKeys);
  unsigned missing = (1u << key_count) - 1;
  const char* const end = line.data() + line.size();
  const char* amp = static_cast<const char*>(std::memchr(line.data(), '&', line.size()));
  size_t k = 0;  // the key to try first: in a list as written, the keys come in their order
  while (amp != nullptr && missing != 0) {
    const char* const pair = amp + 1;
    amp = static_cast<const char*>(std::memchr(pair, '&', static_cast<size_t>(end - pair)));
    const char* const pair_end = amp != nullptr ? amp : end;
    for (size_t tried = 0; tried < key_count; ++tried, k = k + 1 == key_count ? 0 : k + 1) {
      const std::string_view word = layout.keys[k].word;
      if ((missing & (1u << k)) != 0 && StartsWithKey(pair, pair_end, word, number)) {
        const char* const value = pair + word.size() + number.size() + 1;
        values[k] = std::string_view(value, static_cast<size_t>(pair_end - value));
        missing &= ~(1u << k);
        break;
      }
    }
  }
  return values;
}

}  // namespace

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
  // The exact size first, so that the content is allocated once: a list of long names is as
  // large as its names, and growing it would copy it again. Numbers are converted once.
  std::array<NumberText, kPlaces + 1> points;
  std::array<NumberText, kPlaces + 1> times;
  bool any_encoded = false;  // whether some text may change when encoded
  size_t size = kEndLine.size();
  for (int i = 1; i <= kPlaces; ++i) {
    const ScoreEntry& entry = table[i];
    const size_t number_size = kLineNumbers[i].view().size();
    auto add_text = [&](std::string_view text) {
      if (ValueMayNeedEncoding(text)) {
        any_encoded = true;
        size += EncodedValueSize(text);
      } else {
        size += text.size();
      }
    };
    for (const ListLayout::Key& key : layout.keys) {
      size += 1 + key.word.size() + number_size + 1;
      switch (key.field) {
        case Field::kName:
          add_text(entry.Name);
          break;
        case Field::kPoints:
          points[i] = NumberText(entry.Points);
          size += points[i].view().size();
          break;
        case Field::kTime:
          times[i] = NumberText(entry.Time);
          size += times[i].view().size();
          break;
        case Field::kDate:
          add_text(entry.Date);
          break;
      }
    }
    size += 2;
  }

  std::string content(size, '\0');
  char* out = content.data();
  auto put = [&out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  };
  auto put_text = [&](std::string_view text) {
    if (any_encoded) {
      out = WriteEncodedValue(text, out);
    } else {
      put(text);
    }
  };
  for (int i = 1; i <= kPlaces; ++i) {
    const ScoreEntry& entry = table[i];
    const std::string_view number = kLineNumbers[i].view();
    for (const ListLayout::Key& key : layout.keys) {
      *out++ = '&';
      put(key.word);
      put(number);
      *out++ = '=';
      switch (key.field) {
        case Field::kName:
          put_text(entry.Name);
          break;
        case Field::kPoints:
          put(points[i].view());
          break;
        case Field::kTime:
          put(times[i].view());
          break;
        case Field::kDate:
          put_text(entry.Date);
          break;
      }
    }
    put("\r\n");
  }
  put(kEndLine);
  return content;
}

ScoreTable ParseList(std::string_view content, const ListLayout& layout) {
  LineReader lines(content);
  ScoreTable table;
  for (int i = 1; i <= kPlaces; ++i) {
    std::string_view line;
    if (!lines.Next(line)) line = {};  // missing lines read as empty
    const std::array<std::string_view, kMaxKeys> values =
        FindValues(line, kLineNumbers[i].view(), layout);
    ScoreEntry& entry = table[i];
    for (size_t k = 0; k < layout.keys.size(); ++k) {
      switch (layout.keys[k].field) {
        case Field::kName:
          entry.Name.assign(values[k]);
          break;
        case Field::kPoints:
          entry.Points = ParseInteger(values[k]);
          break;
        case Field::kTime:
          entry.Time = ParseInteger(values[k]);
          break;
        case Field::kDate:
          entry.Date.assign(values[k]);
          break;
      }
    }
  }
  return table;
}

}  // namespace swf
