/*
 * Uses the largest unit that divides the count exactly, never rounding: 1536 gives "1536 Bytes".
 */
#include "play/files/small_file.h"

namespace swf::play {

std::string SizeText(size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " Bytes";
}

}  // namespace swf::play
