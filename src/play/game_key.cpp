/*
 * Builds a key from two independent parts: a readable stem and a checksum over the movie's bytes.
 * GameKey brings the file name to UTF-8 before anything else, because SafeName recognises umlauts
 * by their UTF-8 bytes. A change to either part's rules gives the same movie another key.
 */
#include "play/game_key.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "bridge/code_page.h"

namespace swf::play {
namespace {

constexpr size_t kLongestName = 40;

// The name part of the key, from `stem` in UTF-8.
std::string SafeName(std::string_view stem) {
  static constexpr struct {
    std::string_view letter, spelt;
  } kSpelt[] = {{"ä", "AE"}, {"ö", "OE"}, {"ü", "UE"}, {"Ä", "AE"},
                {"Ö", "OE"}, {"Ü", "UE"}, {"ß", "SS"}};
  std::string out;
  for (size_t i = 0; i < stem.size();) {
    const char byte = stem[i];
    if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
      out += byte;
    } else if (byte >= 'a' && byte <= 'z') {
      out += static_cast<char>(byte - 'a' + 'A');
    } else {
      const auto spelt = std::find_if(std::begin(kSpelt), std::end(kSpelt), [&](const auto& s) {
        return stem.substr(i).starts_with(s.letter);
      });
      if (spelt != std::end(kSpelt)) {
        out += spelt->spelt;
        i += spelt->letter.size();
        continue;
      }
      // Nothing is written at the start or after an underscore, so "Café 1" becomes "CAF_1".
      if (!out.empty() && out.back() != '_') out += '_';
    }
    ++i;
  }
  // The cut comes before the trimming, since it can itself leave an underscore at the end.
  if (out.size() > kLongestName) out.resize(kLongestName);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "FILM" : out;
}

}  // namespace

std::string GameKey(std::string_view file_name, std::string_view movie) {
  const std::string name =
      ValidUtf8(file_name) == file_name ? std::string(file_name) : Windows1252ToUtf8(file_name);
  const size_t dot = name.rfind('.');
  // A dot in first place starts no extension: ".exe" stays whole and yields "EXE".
  const std::string_view stem =
      std::string_view(name).substr(0, dot == 0 || dot == std::string::npos ? name.size() : dot);

  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < movie.size();) {
    // zlib takes the length as a uInt, so large movies go in pieces of at most 1 GiB; carrying
    // `crc` along gives the same sum as one pass.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(movie.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(movie.data() + at), chunk);
    at += chunk;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hash(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4) hash[i] = kHex[crc & 15];
  return SafeName(stem) + "-" + hash;
}

}  // namespace swf::play
