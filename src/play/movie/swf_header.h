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
  bool lzma = false;  // compressed with LZMA ("ZWS") rather than zlib ("CWS")
};

// Reads the header of a movie file's bytes: "FWS" (plain), "CWS" (zlib) or "ZWS" (LZMA); only the
// first bytes of a compressed body are unpacked, in at most 1 MiB of memory whatever the file
// claims. Anything else, or a damaged or cut-short header, gives an error text (German, for the
// user) in `error`.
std::optional<SwfHeader> ParseSwfHeader(std::string_view file, std::string& error);

}  // namespace swf::play
