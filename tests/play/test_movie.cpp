/*
 * Builds a tiny movie file around a chosen header: the stage rectangle is packed bit by bit, frame
 * rate, frame count and End tag follow, and zlib packs all this if asked, leaving the first 8
 * bytes plain.
 */
#include "test_movie.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace swf::play {

std::string MovieBytes(const TestMovie& movie) {
  // Stage rectangle in twips, 16 bits a value.
  const int values[4] = {0, movie.width * 20, 0, movie.height * 20};
  std::vector<bool> bits;
  // Five bits, 10000, announce 16 bits for each value that follows.
  for (int i = 4; i >= 0; --i) bits.push_back((16 >> i) & 1);
  for (int value : values) {
    for (int i = 15; i >= 0; --i) bits.push_back((value >> i) & 1);
  }
  std::string body;
  // 5 + 4 * 16 = 69 bits fill 9 bytes, the last padded with three zero bits.
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t byte = 0;
    for (size_t k = 0; k < 8; ++k)
      byte = static_cast<uint8_t>(byte << 1 | (i + k < bits.size() && bits[i + k]));
    body += static_cast<char>(byte);
  }
  // 24.5 becomes 6272, or 0x1880, written as 0x80 then 0x18.
  const int rate = static_cast<int>(movie.frame_rate * 256);
  body += static_cast<char>(rate & 255);
  body += static_cast<char>(rate >> 8);
  body += std::string("\x01\x00", 2);  // one frame
  body += std::string("\x00\x00", 2);  // End tag
  // Taken before packing, so a compressed movie still states its unpacked length.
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

}  // namespace swf::play
