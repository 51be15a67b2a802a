#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "play/files/disk.h"

namespace swf::play {

// The most of a small file (an autorun.inf, a data folder's record) read before starting: a real
// one is a few hundred bytes, and a larger one (a sparse file of a gigabyte costs no disk) must
// not take the memory.
inline constexpr size_t kSmallFileLimit = 64 * 1024;

struct SmallFile {
  std::string bytes;       // at most the limit
  bool too_large = false;  // the file holds more than the limit: `bytes` is only its start
  FileFacts facts;         // of the file read (its owner, for the caller's checks)
};

// The start of the regular file at `path` (links followed), at most `limit` bytes, read in steps
// and never more; nullopt when there is no such file or it cannot be read. A pipe or device put
// in a file's place is never opened for reading. (Answered in disk.cpp.)
std::optional<SmallFile> ReadSmallFile(const std::string& path, size_t limit = kSmallFileLimit);

// The German words for a limit ("64 KiB", "1 MiB").
std::string SizeText(size_t bytes);

}  // namespace swf::play
