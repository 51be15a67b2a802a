#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

struct SwfHeader {
  int version = 0;
  bool compressed = false;
  int width = 0;  // stage size in pixels
  int height = 0;
  double frame_rate = 0;
};

// Reads the header of a movie file's bytes: "FWS" (plain) or "CWS" (zlib); LZMA movies ("ZWS")
// and anything else give an error text (German, for the user) in `error`.
std::optional<SwfHeader> ParseSwfHeader(std::string_view file, std::string& error);

}  // namespace swf::play
