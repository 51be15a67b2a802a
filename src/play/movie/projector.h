#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

// A Windows Flash projector is the player program with the movie appended, then an 8-byte
// footer: the magic number 0xFA123456 and the movie's length in bytes, each a little-endian
// 32-bit number. The movie is the `length` bytes just before the footer.
inline constexpr size_t kProjectorFooterSize = 8;

// The movie inside the projector `bytes`, or nullopt and a German `error` that names the file
// as `name` and says what was expected: no footer (also what a copy cut short looks like), a
// length the file cannot hold, or bytes there that are no Flash movie (FWS, CWS or ZWS).
std::optional<std::string> MovieFromProjector(std::string_view bytes, std::string_view name,
                                              std::string& error);

// The same for the projector file at `path`, reading only its footer and its movie, never the
// player part. The error names the file by `path`; one for a file that cannot be read too.
std::optional<std::string> ReadMovieFromProjector(const std::string& path, std::string& error);

// True when the file at `path` ends in a projector's footer whose movie fits and starts like a
// movie. Reads 11 bytes.
bool IsProjectorFile(const std::string& path);

}  // namespace swf::play
