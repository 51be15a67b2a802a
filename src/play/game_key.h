#pragma once

#include <string>
#include <string_view>

namespace swf::play {

// The name of a game's data folder: the same for the same movie wherever its CD is mounted,
// different for a different movie. `file_name` is the name the movie is served under (or the
// projector's), `movie` the movie's bytes. The name without its extension in upper case, made
// of [A-Z0-9_] only (German umlauts and ß spelt out, every other run of bytes as one "_", at
// most 40 characters, "FILM" when nothing is left), then "-" and the CRC-32 of the movie's
// bytes (as zlib, gzip and the `crc32` tool compute it) in 8 lower-case hex digits:
// "Quiz 2003.exe" -> "QUIZ_2003-1a2b3c4d".
std::string GameKey(std::string_view file_name, std::string_view movie);

}  // namespace swf::play
