#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace swf {

// The integer a text stands for, by the rule every number given to this program follows:
// leading spaces, at most one sign, then decimal digits within the 32-bit signed range, or hex
// digits after "$", "x" or "0x" (either case) up to 32 bits taken as signed ("$FFFFFFFF" is -1).
// Nothing may follow the digits; a NUL byte ends the text. Throws Failure::NotAnInteger(text).
int32_t ParseInteger(std::string_view text);

}  // namespace swf
