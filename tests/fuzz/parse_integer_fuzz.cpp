// ParseInteger: the number rule every given number follows. Checked against a plain reading of
// the rule written here, and by writing numbers back.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "vartext/integer_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::optional<int32_t> Parse(const std::string& text) {
  try {
    return swf::ParseInteger(text);
  } catch (const swf::Failure& failure) {
    Check(failure.subject() == text);  // the message quotes the whole text
    return std::nullopt;
  }
}

// The rule, read directly: blanks, a sign, "$"/"x"/"0x" for hex, digits, nothing after; a NUL
// ends the text.
std::optional<int32_t> Reference(const std::string& whole) {
  const std::string text = whole.substr(0, whole.find('\0'));
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (text.compare(i, 1, "$") == 0 || text.compare(i, 1, "x") == 0 ||
      text.compare(i, 1, "X") == 0) {
    base = 16;
    i += 1;
  } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  const std::string digits = text.substr(i);
  if (digits.empty()) return std::nullopt;
  unsigned __int128 magnitude = 0;
  bool too_large = false;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + d;
    if (magnitude > 0xFFFFFFFFFFull) {
      too_large = true;
      magnitude = 0xFFFFFFFFFFull;  // stays too large; the digits are still checked
    }
  }
  if (too_large) return std::nullopt;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFu) return std::nullopt;
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  const __int128 value = negative ? -static_cast<__int128>(magnitude) : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> got = Parse(text);
  Check(got == Reference(text));
  if (got) {
    // Every value the rule gives is written back and read again the same, in both forms.
    Check(Parse(std::to_string(*got)) == got);
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%" PRIX32, static_cast<uint32_t>(*got));
    Check(Parse(hex) == got);
  }
  return 0;
}
