#pragma once

#include <string>
#include <string_view>

namespace swf::play {

// `text` with every byte but [A-Za-z0-9._-] and those in `also_plain` as "%XX" (upper-case hex).
std::string PercentEncode(std::string_view text, std::string_view also_plain = {});

// `folder` as one file name: every byte but [A-Za-z0-9._-] as "%XX", the leading "/" dropped.
std::string MangleFolder(std::string_view folder);

}  // namespace swf::play
