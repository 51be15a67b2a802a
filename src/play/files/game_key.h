#pragma once

#include <string>
#include <string_view>

namespace swf::play {

// The SHA-256 of the movie's bytes in 64 lower-case hex digits: what a game's data folder records
// as the movie it belongs to (see setup.h).
std::string MovieSha256(std::string_view movie);

// The name of a game's data folder: the same for the same movie wherever its CD is mounted,
// different for a different movie. `file_name` is the name the movie is served under (or the
// projector's), `movie` the movie's bytes. The name without its extension in upper case, made
// of [A-Z0-9_] only (German umlauts and ß spelt out, every other run of bytes as one "_", at
// most 40 characters, "FILM" when nothing is left), then "-" and the first 32 hex digits (128
// bits) of the movie's SHA-256: "Quiz 2003.exe" -> "QUIZ_2003-1a2b...". 128 bits put a second
// movie with the same name out of reach even for one made to match (2^128 tries), while the name
// stays short enough to read and type.
std::string GameKey(std::string_view file_name, std::string_view movie);

// GameKey from the movie's MovieSha256, for a caller that has it already.
std::string GameKeyOfSha256(std::string_view file_name, std::string_view sha256);

// The name earlier versions gave a game's data folder: the name part as GameKey's, "-" and the
// CRC-32 of the movie's bytes (as zlib, gzip and the `crc32` tool compute it) in 8 lower-case
// hex digits. Four bytes appended to any movie give it any CRC-32: such a folder is only used for
// the movie recorded in it (ClaimGameFolder).
std::string Crc32GameKey(std::string_view file_name, std::string_view movie);

}  // namespace swf::play
