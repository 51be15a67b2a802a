#pragma once

#include <memory>
#include <string>

#include "play/movie/image/tree.h"

namespace swf::play {

// The ISO 9660 file system of a CD image, read with libcdio's libiso9660, Joliet and Rock Ridge
// names preferred over the plain ones (a level-1 name loses its ";1" version): `path` a plain
// image of 2048-byte sectors (.iso), a .cue sheet with its .bin (MODE1/2048 or MODE1/2352; audio
// tracks are left alone) or a Nero image (.nrg). Files are read by their extents, sector by
// sector: nothing but the names is held in memory. nullptr and a German `error` naming the file
// and what is wrong when it holds no ISO 9660 file system that can be read.
std::unique_ptr<Tree> OpenIsoTree(const std::string& path, std::string& error);

}  // namespace swf::play
