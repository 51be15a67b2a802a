#include "vartext/var_line.h"

#include <cstdint>
#include <cstring>

namespace swf {

std::string BuildListPath(std::string_view data_dir, std::string_view name) {
  std::string path(data_dir);
  path += name;
  return path;
}

namespace {

// The text that stands for `c` in the written form, or nullptr when `c` stays as it is.
const char* Escape(char c, bool is_key) {
  switch (c) {
    case '&':
      return "%26";
    case '\r':
      return "%0D";
    case '\n':
      return "%0A";
    case '\x1A':  // Ctrl-Z: a reader stops the whole file there
      return "%1A";
    case '=':
      return is_key ? "%3D" : nullptr;
    default:
      return nullptr;
  }
}

std::string Encode(std::string_view text, bool is_key) {
  if (!is_key && !ValueMayNeedEncoding(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char* escape = Escape(c, is_key);
    if (escape != nullptr) {
      out.append(escape, 3);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// "&", CR, LF and Ctrl-Z all sort below 0x27, and most values hold no byte below that, which eight
// bytes at a time shows quickly.
bool ValueMayNeedEncoding(std::string_view value) {
  const char* const p = value.data();
  const size_t n = value.size();
  if (n >= 64) {  // long values: the library's vectorised search, once per byte value
    return std::memchr(p, '&', n) != nullptr || std::memchr(p, '\r', n) != nullptr ||
           std::memchr(p, '\n', n) != nullptr || std::memchr(p, '\x1A', n) != nullptr;
  }
  if (n >= 8) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    auto below_0x27 = [p](size_t at) {
      uint64_t word;
      std::memcpy(&word, p + at, 8);
      return ((word - kOnes * 0x27) & ~word & kHighBits) != 0;
    };
    for (size_t at = 0; at + 8 < n; at += 8) {
      if (below_0x27(at)) return true;
    }
    return below_0x27(n - 8);  // the last eight bytes, overlapping the words before
  }
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) < 0x27) return true;
  }
  return false;
}

std::string EncodeValue(std::string_view value) { return Encode(value, false); }

std::string EncodeKey(std::string_view key) { return Encode(key, true); }

size_t EncodedValueSize(std::string_view value) {
  if (!ValueMayNeedEncoding(value)) return value.size();
  size_t size = value.size();
  for (char c : value) {
    if (Escape(c, false) != nullptr) size += 2;
  }
  return size;
}

char* WriteEncodedValue(std::string_view value, char* out) {
  if (!ValueMayNeedEncoding(value)) {
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    return out + value.size();
  }
  for (char c : value) {
    const char* escape = Escape(c, false);
    if (escape != nullptr) {
      std::memcpy(out, escape, 3);
      out += 3;
    } else {
      *out++ = c;
    }
  }
  return out;
}

}  // namespace swf
