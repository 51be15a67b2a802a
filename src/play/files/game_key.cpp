/*
 * Builds a folder name from a movie's file name and its bytes. Both forms of key share NamePart,
 * which makes the name UTF-8, cuts the extension and leaves the rest to SafeName; only the hash
 * after the "-" differs. GameKey goes through MovieSha256 and GameKeyOfSha256, so a digest
 * computed beforehand gives the same key. A change to the name rules changes both forms of key for
 * movies already known.
 */
#include "play/files/game_key.h"

#include <nettle/sha2.h>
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
    // Works byte by byte: "Müller & Söhne" becomes "MUELLER_SOEHNE", the three bytes of " & "
    // giving one "_".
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
      // Bytes of an unlisted letter each come here, but add no "_" at the start or after another.
      if (!out.empty() && out.back() != '_') out += '_';
    }
    ++i;
  }
  // Cut first, then strip: the cut itself can leave a "_" at the end.
  if (out.size() > kLongestName) out.resize(kLongestName);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "FILM" : out;
}

// The name part of the key, from `file_name` (UTF-8, or else Windows-1252): its stem.
std::string NamePart(std::string_view file_name) {
  const std::string name =
      ValidUtf8(file_name) == file_name ? std::string(file_name) : Windows1252ToUtf8(file_name);
  // Only the last extension goes ("a.tar.gz" gives "A_TAR"); a name whose only dot comes first is
  // kept whole, so ".exe" gives "EXE".
  const size_t dot = name.rfind('.');
  return SafeName(
      std::string_view(name).substr(0, dot == 0 || dot == std::string::npos ? name.size() : dot));
}

constexpr char kHex[] = "0123456789abcdef";

constexpr size_t kKeyHexDigits = 32;

}  // namespace

std::string MovieSha256(std::string_view movie) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, movie.size(), reinterpret_cast<const uint8_t*>(movie.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
  std::string hex;
  for (const uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string GameKeyOfSha256(std::string_view file_name, std::string_view sha256) {
  return NamePart(file_name) + "-" + std::string(sha256.substr(0, kKeyHexDigits));
}

std::string GameKey(std::string_view file_name, std::string_view movie) {
  return GameKeyOfSha256(file_name, MovieSha256(movie));
}

std::string Crc32GameKey(std::string_view file_name, std::string_view movie) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < movie.size();) {
    // zlib takes the length as a uInt, which may be narrower than size_t, so a large movie is fed
    // in steps of at most 1 GiB.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(movie.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(movie.data() + at), chunk);
    at += chunk;
  }
  std::string hash(8, '0');
  // Filled from the last digit backwards, lowest four bits first, so leading zeros stay: 0x1a2b
  // gives "00001a2b".
  for (int i = 7; i >= 0; --i, crc >>= 4) hash[i] = kHex[crc & 15];
  return NamePart(file_name) + "-" + hash;
}

}  // namespace swf::play
