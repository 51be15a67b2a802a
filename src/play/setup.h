#pragma once

#include <optional>
#include <string>

#include "play/places.h"

namespace swf::play {

// 32 lowercase hex characters from the system's random source (128 bits).
std::string MakeToken();

// Makes `dir` and the folders above it that are missing; false when it cannot.
bool MakeFolders(const std::string& dir);

// The places of the movie at `movie` (a real, absolute path): its folder, the parent, and the
// mirror when `data_dir` is given or the folder or its parent cannot be written. Makes the
// mirror's folder. nullopt and a German `error` when that fails.
std::optional<Places> PlacesFor(const std::string& movie, const std::string& data_dir,
                                std::string& error);

// The runtime folder: `option`, else $SWFHELPER_RUFFLE_DIR, else <exe dir>/../share/
// swfhelper-play/ruffle, else (a build tree) `build_tree_dir`; the first that holds ruffle.js.
// nullopt when none does.
std::optional<std::string> FindRuntime(const std::string& option,
                                       const std::string& build_tree_dir);

}  // namespace swf::play
