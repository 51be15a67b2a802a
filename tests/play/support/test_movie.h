#pragma once

#include <string>

namespace swf::play {

// A movie's header (and an empty body) for tests.
struct TestMovie {
  int version;
  bool compressed;
  int width, height;  // pixels
  double frame_rate;  // in steps of 1/256
};

std::string MovieBytes(const TestMovie& movie);

// `movie` with four bytes appended that give it the CRC-32 of `other`: what anyone can do to match
// a key made of a CRC-32 (the CRC's 32 steps are undone from the wanted value).
std::string WithCrc32Of(const std::string& movie, const std::string& other);

}  // namespace swf::play
