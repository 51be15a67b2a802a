#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "play/places.h"

namespace swf::play {

// 32 lowercase hex characters from the system's random source (128 bits).
std::string MakeToken();

// Makes `dir` and the folders above it that are missing, each with `mode` (less the umask);
// false when it cannot.
bool MakeFolders(const std::string& dir, mode_t mode = 0777);

// Makes the folders `below` ("a/b/c") under `data_home` where they are missing (with data_home
// itself and the folders above it), new ones only for their owner (0700), and checks each of
// data_home and those below: a folder that belongs to another user, or that group or others may
// write, is refused (another user could put files there that the server would serve, or read
// what it writes). False and a German `error` naming the folder then, or when one cannot be made.
bool MakeOwnFolders(const std::string& data_home, const std::string& below, std::string& error);

// The places of the movie at `movie` (a real, absolute path): its folder, the parent, and the
// mirror when `data_dir` is given or the folder or its parent cannot be written (by default in
// the user's data home, made by MakeOwnFolders). Makes the mirror's folder. A movie directly in
// the root folder, or directly in the user's home folder unless `allow_home`, is refused: its
// page could load every file there. nullopt and a German `error` when it is refused or the
// mirror cannot be had.
std::optional<Places> PlacesFor(const std::string& movie, const std::string& data_dir,
                                bool allow_home, std::string& error);

// The runtime folder: `option`, else $SWFHELPER_RUFFLE_DIR, else <exe dir>/../share/
// swfhelper-play/ruffle, else (a build tree) `build_tree_dir`; the first that holds ruffle.js.
// nullopt when none does.
std::optional<std::string> FindRuntime(const std::string& option,
                                       const std::string& build_tree_dir);

}  // namespace swf::play
