#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

// The value of field `name` in an application/x-www-form-urlencoded body ("+" is a blank, %XX a
// byte), the first when it occurs more than once; nullopt when it is missing or badly encoded.
std::optional<std::string> FormField(std::string_view body, std::string_view name);

}  // namespace swf::play
