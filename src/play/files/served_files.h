#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "play/files/places.h"

namespace swf::play {

// The URL of the movie's folder, relative to the page's own address, with a trailing "/":
// "files/<root name>/<movie_below>/" (without a served root of its own, "files/<folder>/"), each
// part percent-encoded ("~" kept). The page's base for the movie's relative URLs; the movie's own
// URL is this and its file name (PercentEncode).
std::string MovieFolderUrl(const Places& places);

// The file on disk for the part of a URL after "files/" (still percent-encoded, no query), or
// nullopt (404): a file below the served root ("<root name>/<path>") or beside it
// ("<root name><rest>"), each part without regard to case where no entry has the exact name
// (FindWindowsName), the mirror's copy first, where an exec could have written it (WritableName,
// and the movie's own copy, where there is one, HoldsWritableContent). Refuses every name that
// begins with a dot (but the root's own and those of the folders down to the movie's), encoded
// or empty segments that would separate, anything but regular files, and links leading out.
std::optional<std::string> FileForUrl(const Places& places, std::string_view encoded);

}  // namespace swf::play
