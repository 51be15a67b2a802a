#include "test_movie.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace swf::play {

std::string MovieBytes(const TestMovie& movie) {
  // Stage rectangle in twips, 16 bits a value.
  const int values[4] = {0, movie.width * 20, 0, movie.height * 20};
  std::vector<bool> bits;
  for (int i = 4; i >= 0; --i) bits.push_back((16 >> i) & 1);
  for (int value : values) {
    for (int i = 15; i >= 0; --i) bits.push_back((value >> i) & 1);
  }
  std::string body;
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t byte = 0;
    for (size_t k = 0; k < 8; ++k)
      byte = static_cast<uint8_t>(byte << 1 | (i + k < bits.size() && bits[i + k]));
    body += static_cast<char>(byte);
  }
  const int rate = static_cast<int>(movie.frame_rate * 256);
  body += static_cast<char>(rate & 255);
  body += static_cast<char>(rate >> 8);
  body += std::string("\x01\x00", 2);  // one frame
  body += std::string("\x00\x00", 2);  // End tag
  const uint32_t length = static_cast<uint32_t>(8 + body.size());
  std::string out = movie.compressed ? "CWS" : "FWS";
  out += static_cast<char>(movie.version);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 255);
  if (!movie.compressed) return out + body;
  uLongf size = compressBound(body.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(body.data()), body.size());
  packed.resize(size);
  return out + packed;
}

std::string WithCrc32Of(const std::string& movie, const std::string& other) {
  constexpr uint32_t kPolynomial = 0xEDB88320;  // reflected, as zlib's
  const auto crc = [](const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  };
  // The register before the four bytes and the one wanted after them.
  const uint32_t before = ~crc(movie);
  uint32_t wanted = ~crc(other);
  // Four bytes shift the register 32 steps, each (v >> 1) ^ (v & 1 ? polynomial : 0); the
  // polynomial's top bit tells afterwards which it was, so each step can be undone.
  for (int step = 0; step < 32; ++step) {
    wanted = (wanted & 0x80000000u) != 0 ? ((wanted ^ kPolynomial) << 1) | 1 : wanted << 1;
  }
  const uint32_t bytes = wanted ^ before;
  std::string forged = movie;
  for (int i = 0; i < 4; ++i) forged += static_cast<char>(bytes >> (8 * i) & 0xFF);
  return forged;
}

}  // namespace swf::play
