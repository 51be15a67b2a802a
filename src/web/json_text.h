#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/web_platform.h"

namespace swf::web {

// `text` as a JSON string literal. Bytes that are no valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// The box as a JSON object, or null.
std::string JsonBox(const std::optional<Box>& box);

}  // namespace swf::web
