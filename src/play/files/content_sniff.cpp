#include "play/files/content_sniff.h"

#include "bridge/write_rule.h"
#include "play/files/disk.h"
#include "play/files/small_file.h"

namespace swf::play {

bool HoldsWritableContent(const std::string& path) {
  if (NothingAt(path)) return true;
  // The first byte decides (IsVariableText); an empty file has none. Read as a small file: a
  // pipe put in the file's place cannot hold the server.
  const std::optional<SmallFile> start = ReadSmallFile(path, 1);
  return start && IsVariableText(start->bytes);
}

}  // namespace swf::play
