#pragma once

#include <cstdint>
#include <string>

#include "test_movie.h"

namespace swf::play {

// `movie` as a "ZWS" file, its body packed with liblzma's encoder: "ZWS", the version, the
// unpacked length, the packed length, 5 bytes of LZMA properties, the raw LZMA stream.
std::string LzmaMovieBytes(const TestMovie& movie);

// Where those parts begin in a ZWS file.
inline constexpr size_t kZwsPackedLengthAt = 8;
inline constexpr size_t kZwsPropertiesAt = 12;
inline constexpr size_t kZwsStreamAt = 17;

}  // namespace swf::play
