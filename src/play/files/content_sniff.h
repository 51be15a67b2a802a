#pragma once

#include <string>

namespace swf::play {

// True when what is at `path` may be replaced by the helper's text (IsVariableText in
// bridge/write_rule.h): nothing, an empty file, or variable text. Anything else (a movie, a
// picture, a link to nothing, what is no regular file or cannot be read) is not.
bool HoldsWritableContent(const std::string& path);

}  // namespace swf::play
