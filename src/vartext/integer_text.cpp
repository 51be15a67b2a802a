/*
 * Turns text into a 32-bit signed integer in two stages. Short plain decimals return from the
 * first; any other text is read again from its start by the full rule, which adds up the digits in
 * 64 bits and checks the limit after each one. Refusals go through Reject, which gets the whole
 * text, including what follows a NUL byte.
 */
#include "vartext/integer_text.h"

#include <string>

#include "platform/failure.h"

namespace swf {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void Reject(std::string_view text, TextOrigin origin) {
  throw Failure::NotAnInteger(std::string(text), origin);
}

}  // namespace

int32_t ParseInteger(std::string_view text, TextOrigin origin) {
  // The common case first: one to nine decimal digits and nothing else, which cannot overflow.
  if (!text.empty() && text.size() <= 9) {
    int32_t value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
      // A character below '0' wraps to a huge unsigned number, so the one comparison refuses both
      // sides of the digit range.
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      value = value * 10 + static_cast<int32_t>(digit);
    }
    if (i == text.size()) return value;
  }

  size_t end = 0;  // a NUL byte ends the number
  while (end < text.size() && text[end] != '\0') ++end;
  const std::string_view s = text.substr(0, end);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // Steps past one sign only; a second one reaches the digit loop and is refused there.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == s.size()) Reject(text, origin);

  // Decimal may reach 2^31 (for the negative end); hex any 32-bit pattern.
  uint64_t magnitude = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const int digit = HexDigitValue(s[i]);
      if (digit < 0) Reject(text, origin);
      magnitude = magnitude * 16 + static_cast<unsigned>(digit);
      // Checked at each digit, so the sum cannot wrap however long the text is, and leading zeros
      // cost nothing.
      if (magnitude > 0xFFFFFFFFull) Reject(text, origin);
    }
  } else {
    const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    for (; i < s.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
      if (digit > 9) Reject(text, origin);
      magnitude = magnitude * 10 + digit;
      if (magnitude > limit) Reject(text, origin);
    }
  }
  // Negation wraps modulo 2^64 and the low 32 bits stay: "-$FFFFFFFF" gives 0xFFFFFFFF00000001,
  // hence 1.
  const uint32_t bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
  return static_cast<int32_t>(bits);
}

}  // namespace swf
