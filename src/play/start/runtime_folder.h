#pragma once

#include <optional>
#include <string>
#include <vector>

namespace swf::play {

// The runtime folder: `option`, else $SWFHELPER_RUFFLE_DIR, else <exe dir>/../share/
// swfhelper-play/ruffle, else (a build tree) `build_tree_dir`; the first that holds ruffle.js.
// nullopt when none does; `tried` (when given) receives the folders looked in.
std::optional<std::string> FindRuntime(const std::string& option, const std::string& build_tree_dir,
                                       std::vector<std::string>* tried = nullptr);

// The message for a runtime not found in the folders `tried`: names them and the ways to get it.
std::string RuntimeMissingText(const std::vector<std::string>& tried);

}  // namespace swf::play
