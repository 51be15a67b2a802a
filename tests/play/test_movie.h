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

}  // namespace swf::play
