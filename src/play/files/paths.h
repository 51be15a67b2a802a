#pragma once

// Path algebra on absolute paths spelt with "/": no disk is asked.

#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

// True when the absolute `path` lies below the folder `dir` (not `dir` itself).
bool IsUnder(std::string_view path, std::string_view dir);

// The last part of `path`, after its last "/".
std::string_view BaseName(std::string_view path);

// The folder part of the absolute `path` ("/" for a name directly in the root).
std::string FolderOf(const std::string& path);

// The part of `path` after `folder` when `path` is the folder (empty), below it ("/a/b") or beside
// it (a name that starts with the folder's, no further "/"); nullopt otherwise.
std::optional<std::string_view> RestAfter(std::string_view path, std::string_view folder);

}  // namespace swf::play
