/*
 * Joins player and movie unchanged and appends an eight-byte footer.
 */
#include "test_projector.h"

namespace swf::play {

std::string ProjectorBytes(std::string_view player, std::string_view movie, uint32_t magic,
                           int64_t length) {
  // A length of 0 or more is written even if it differs from the movie's size, so tests can build
  // a mismatched footer.
  const uint32_t footer_length =
      length < 0 ? static_cast<uint32_t>(movie.size()) : static_cast<uint32_t>(length);
  std::string out = std::string(player) + std::string(movie);
  for (uint32_t value : {magic, footer_length}) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 255);
  }
  return out;
}

}  // namespace swf::play
