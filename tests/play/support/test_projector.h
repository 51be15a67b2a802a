#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace swf::play {

// A Windows Flash projector for tests: `player` (any bytes do), the movie, then the footer:
// `magic` and `length` (the movie's own length when not given), each as a little-endian 32-bit
// number.
inline constexpr uint32_t kProjectorMagic = 0xFA123456;
std::string ProjectorBytes(std::string_view player, std::string_view movie,
                           uint32_t magic = kProjectorMagic, int64_t length = -1);

}  // namespace swf::play
