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

// A text of at most 15 bytes in a zero-padded buffer of 16, copied with one fixed-size copy (two
// 8-byte moves) instead of a library call: the key words, line numbers and numbers of a list.
struct ShortText {
  char bytes[16] = {};
  size_t size = 0;
  constexpr std::string_view view() const { return {bytes, size}; }
};

constexpr ShortText WordText(std::string_view word) {
  ShortText text;
  for (const char c : word.substr(0, sizeof text.bytes - 1)) text.bytes[text.size++] = c;
  return text;
}

// The decimal text of a number (std::to_chars costs several times more for short numbers).
constexpr ShortText NumberText(int32_t number) {
  uint32_t magnitude = static_cast<uint32_t>(number);
  if (number < 0) magnitude = 0u - magnitude;
  char digits[10] = {};
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortText text;
  if (number < 0) text.bytes[text.size++] = '-';
  while (count > 0) text.bytes[text.size++] = digits[--count];
  return text;
}

// Writes `text` at `out`, which has room for 16 bytes, and returns the end of the text.
char* PutShort(char* out, const ShortText& text) {
  std::memcpy(out, text.bytes, sizeof text.bytes);
  return out + text.size;
}

// The line numbers 1 to 100 (index 0 is unused), made once by the compiler.
constexpr std::array<ShortText, kPlaces + 1> kLineNumbers = [] {
  std::array<ShortText, kPlaces + 1> numbers{};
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

// The value of every key of `layout` in `line` of place `number`, by the rule of variable text: the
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
  auto next_amp = [end](const char* from) {
    const void* found = std::memchr(from, '&', static_cast<size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
  };

  // A line as this program writes it opens with the keys in their order, one pair each. Then
  // the k-th "&" opens the first occurrence of key k, as the ones before it open other keys.
  const char* amp = line.data();
  size_t k = 0;
  for (; k < key_count && amp != end && *amp == '&'; ++k) {
    const std::string_view word = layout.keys[k].word;
    if (!StartsWithKey(amp + 1, end, word, number)) break;
    const char* const value = amp + 1 + word.size() + number.size() + 1;
    amp = next_amp(value);
    values[k] = std::string_view(value, static_cast<size_t>(amp - value));
  }
  if (k == key_count) return values;

  // Any other line: every "&" in turn, tried against the keys not yet found.
  values = {};
  amp = static_cast<const char*>(std::memchr(line.data(), '&', line.size()));
  k = 0;  // the key to try first; keys mostly come in their order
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
  assert(layout.keys.size() <= kMaxKeys);
  std::array<ShortText, kMaxKeys> words;
  for (size_t k = 0; k < layout.keys.size(); ++k) {
    assert(layout.keys[k].word.size() < sizeof words[k].bytes);
    words[k] = WordText(layout.keys[k].word);
  }

  // The exact size first, so that the content is allocated once: a list of long names is as
  // large as its names, and growing it would copy it again. Numbers are converted once.
  std::array<ShortText, kPlaces + 1> points;
  std::array<ShortText, kPlaces + 1> times;
  bool any_encoded = false;  // whether some text may change when encoded
  size_t size = kEndLine.size();
  for (int i = 1; i <= kPlaces; ++i) {
    const ScoreEntry& entry = table[i];
    const size_t number_size = kLineNumbers[i].size;
    auto add_text = [&](std::string_view text) {
      if (!text.empty() && ValueMayNeedEncoding(text)) {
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
          size += points[i].size;
          break;
        case Field::kTime:
          times[i] = NumberText(entry.Time);
          size += times[i].size;
          break;
        case Field::kDate:
          add_text(entry.Date);
          break;
      }
    }
    size += 2;
  }

  // 16 bytes more than the content, for PutShort's fixed-size copies; cut off at the end.
  std::string content(size + sizeof(ShortText::bytes), '\0');
  char* out = content.data();
  auto put_text = [&](std::string_view text) {
    if (any_encoded) {
      out = WriteEncodedValue(text, out);
    } else {
      if (!text.empty()) std::memcpy(out, text.data(), text.size());
      out += text.size();
    }
  };
  for (int i = 1; i <= kPlaces; ++i) {
    const ScoreEntry& entry = table[i];
    for (size_t k = 0; k < layout.keys.size(); ++k) {
      *out++ = '&';
      out = PutShort(out, words[k]);
      out = PutShort(out, kLineNumbers[i]);
      *out++ = '=';
      switch (layout.keys[k].field) {
        case Field::kName:
          put_text(entry.Name);
          break;
        case Field::kPoints:
          out = PutShort(out, points[i]);
          break;
        case Field::kTime:
          out = PutShort(out, times[i]);
          break;
        case Field::kDate:
          put_text(entry.Date);
          break;
      }
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  std::memcpy(out, kEndLine.data(), kEndLine.size());
  assert(out + kEndLine.size() == content.data() + size);
  content.resize(size);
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
