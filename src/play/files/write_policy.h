#pragma once

// Where an exec's write goes and whether it may happen.

#include <string>

#include "play/files/places.h"

namespace swf::play {

// True when writing `path` (inside the work folder or beside it) cannot lead out of those
// places through a link: its folder, where it exists, resolves to the work folder's (or, for a
// beside-file, to the parent's), and a link at `path` itself resolves there as well.
bool WriteStaysInside(const Places& places, const std::string& path);

// The file an exec means by `path` (the helper's path rule applied in the work folder), as
// Windows would open it: every part spelt as on disk, without regard to case (FindWindowsName;
// the movie's own spelling first, then the mirror's), so the movie, the helper and the server
// agree on one file. With an in-place mirror, the mirror's copy when there is one or when the user
// may not write the movie's file. Names nothing resolves (hidden ones) stay as given.
std::string ExecTarget(const Places& places, const std::string& path);

// How an exec may write the file at `path` (the helper's path rule applied in the work folder).
enum class ExecWrite {
  kAllowed,
  kOutside,  // leaves the served places: "Ungültiger Dateiname"
  kRefused,  // a name or a file no exec may write: "Dateizugriff verweigert"
};
// `path` is the work folder's or, with an in-place mirror, the mirror's (ExecTarget).
// kOutside unless the name after the work folder passes ListNameAllowed and the write stays
// inside (WriteStaysInside); kRefused when the bridges' write rule (MayWrite) refuses the name,
// the name of the file a link there leads to, or the content of the file the helper would
// replace (in a mirror not yet written there: the movie's own copy; HoldsWritableContent).
ExecWrite ExecWriteFor(const Places& places, const std::string& path);

}  // namespace swf::play
