#include "bridge/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>

namespace swf {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page assigns nothing.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct BestFit {
  char32_t from;
  char to;
};

// Look-alikes for characters 1252 lacks, sorted by code point. Latin Extended-A letters map to
// their base letter; typographic marks to their ASCII forms.
constexpr BestFit kBestFit[] = {
    {0x0100, 'A'}, {0x0101, 'a'}, {0x0102, 'A'},  {0x0103, 'a'}, {0x0104, 'A'},  {0x0105, 'a'},
    {0x0106, 'C'}, {0x0107, 'c'}, {0x0108, 'C'},  {0x0109, 'c'}, {0x010A, 'C'},  {0x010B, 'c'},
    {0x010C, 'C'}, {0x010D, 'c'}, {0x010E, 'D'},  {0x010F, 'd'}, {0x0110, 'D'},  {0x0111, 'd'},
    {0x0112, 'E'}, {0x0113, 'e'}, {0x0114, 'E'},  {0x0115, 'e'}, {0x0116, 'E'},  {0x0117, 'e'},
    {0x0118, 'E'}, {0x0119, 'e'}, {0x011A, 'E'},  {0x011B, 'e'}, {0x011C, 'G'},  {0x011D, 'g'},
    {0x011E, 'G'}, {0x011F, 'g'}, {0x0120, 'G'},  {0x0121, 'g'}, {0x0122, 'G'},  {0x0123, 'g'},
    {0x0124, 'H'}, {0x0125, 'h'}, {0x0126, 'H'},  {0x0127, 'h'}, {0x0128, 'I'},  {0x0129, 'i'},
    {0x012A, 'I'}, {0x012B, 'i'}, {0x012C, 'I'},  {0x012D, 'i'}, {0x012E, 'I'},  {0x012F, 'i'},
    {0x0130, 'I'}, {0x0131, 'i'}, {0x0134, 'J'},  {0x0135, 'j'}, {0x0136, 'K'},  {0x0137, 'k'},
    {0x0139, 'L'}, {0x013A, 'l'}, {0x013B, 'L'},  {0x013C, 'l'}, {0x013D, 'L'},  {0x013E, 'l'},
    {0x0141, 'L'}, {0x0142, 'l'}, {0x0143, 'N'},  {0x0144, 'n'}, {0x0145, 'N'},  {0x0146, 'n'},
    {0x0147, 'N'}, {0x0148, 'n'}, {0x014C, 'O'},  {0x014D, 'o'}, {0x014E, 'O'},  {0x014F, 'o'},
    {0x0150, 'O'}, {0x0151, 'o'}, {0x0154, 'R'},  {0x0155, 'r'}, {0x0156, 'R'},  {0x0157, 'r'},
    {0x0158, 'R'}, {0x0159, 'r'}, {0x015A, 'S'},  {0x015B, 's'}, {0x015C, 'S'},  {0x015D, 's'},
    {0x015E, 'S'}, {0x015F, 's'}, {0x0162, 'T'},  {0x0163, 't'}, {0x0164, 'T'},  {0x0165, 't'},
    {0x0166, 'T'}, {0x0167, 't'}, {0x0168, 'U'},  {0x0169, 'u'}, {0x016A, 'U'},  {0x016B, 'u'},
    {0x016C, 'U'}, {0x016D, 'u'}, {0x016E, 'U'},  {0x016F, 'u'}, {0x0170, 'U'},  {0x0171, 'u'},
    {0x0172, 'U'}, {0x0173, 'u'}, {0x0174, 'W'},  {0x0175, 'w'}, {0x0176, 'Y'},  {0x0177, 'y'},
    {0x0179, 'Z'}, {0x017A, 'z'}, {0x017B, 'Z'},  {0x017C, 'z'}, {0x0180, 'b'},  {0x0218, 'S'},
    {0x0219, 's'}, {0x021A, 'T'}, {0x021B, 't'},  {0x2002, ' '}, {0x2003, ' '},  {0x2009, ' '},
    {0x200A, ' '}, {0x2010, '-'}, {0x2011, '-'},  {0x2012, '-'}, {0x2032, '\''}, {0x2033, '"'},
    {0x2212, '-'}, {0x2215, '/'}, {0x2216, '\\'}, {0x2217, '*'}, {0x2223, '|'},  {0x2236, ':'},
    {0x223C, '~'}, {0x2264, '<'}, {0x2265, '>'},  {0x3000, ' '}, {0xFF01, '!'},
};

// Full-width ASCII forms U+FF01..U+FF5E map to ASCII 0x21..0x7E.
std::optional<char> LookAlike(char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char>(c - 0xFF01 + 0x21);
  const auto* end = std::end(kBestFit);
  const auto* it = std::lower_bound(std::begin(kBestFit), end, c,
                                    [](const BestFit& fit, char32_t v) { return fit.from < v; });
  if (it != end && it->from == c) return it->to;
  return std::nullopt;
}

// Decodes one UTF-8 character at `text[i]`, advancing `i`; nullopt (and one byte skipped) for
// an invalid sequence.
std::optional<char32_t> Decode(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  int length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  if (i + length > text.size()) {
    ++i;
    return std::nullopt;
  }
  for (int k = 1; k < length; ++k) {
    const uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    c = (c << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += length;
  return c;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t FromWindows1252(uint8_t b) {
  if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) return kHigh[b - 0x80];
  return b;
}

}  // namespace

std::string Utf8ToWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const std::optional<char32_t> c = Decode(text, i);
    if (!c) {
      out += '?';
    } else if (*c < 0x80 || (*c >= 0xA0 && *c <= 0xFF)) {
      out += static_cast<char>(*c);
    } else if (const auto* it = std::find(kHigh.begin(), kHigh.end(), *c); it != kHigh.end()) {
      out += static_cast<char>(0x80 + (it - kHigh.begin()));
    } else if (*c <= 0x9F) {
      // C1 controls: the five unassigned bytes keep their own value, the others have none.
      const bool unassigned = kHigh[*c - 0x80] == 0;
      out += unassigned ? static_cast<char>(*c) : '?';
    } else {
      out += LookAlike(*c).value_or('?');
    }
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char b : text) Encode(FromWindows1252(static_cast<uint8_t>(b)), out);
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const std::optional<char32_t> c = Decode(text, i);
    Encode(c.value_or(0xFFFD), out);
  }
  return out;
}

}  // namespace swf
