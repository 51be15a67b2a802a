#pragma once

#include <memory>
#include <string>

#include "play/movie/image/tree.h"

namespace swf::play {

// A zip or 7z archive read with libarchive as a folder tree: its names are read once when it is
// opened; a file's bytes are decompressed, as a stream, each time it is read (an archive has no
// extent to seek to), with the last few small files kept in a cache of at most 4 MiB. Encrypted
// entries, links, devices and hostile names (SafeEntryName) are left out; an entry larger than
// kLargestImageFile, or one that holds more than it claims, is refused when read. nullptr and a
// German `error` naming the file and what is wrong when it is no archive that can be read.
std::unique_ptr<Tree> OpenArchiveTree(const std::string& path, std::string& error);

}  // namespace swf::play
