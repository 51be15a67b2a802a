#pragma once

#include <string_view>

namespace swf::play {

// Compares without stopping at the first difference: the time an answer takes tells nothing of
// how much of a guess was right.
inline bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace swf::play
