#include "play/files/url_encoding.h"

namespace swf::play {

std::string PercentEncode(std::string_view text, std::string_view also_plain) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' ||
                       also_plain.find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string MangleFolder(std::string_view folder) {
  if (!folder.empty() && folder[0] == '/') folder.remove_prefix(1);
  // Without "~": these names are kept in the data folder, so they stay as they were first made.
  std::string out = PercentEncode(folder);
  // "." and ".." are no names for a folder of its own.
  if (out.empty() || out == "." || out == "..") out = "%2E" + out;
  return out;
}

}  // namespace swf::play
