#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace swf {

// The integer a text stands for, by the rule every number given to this program follows:
// leading spaces, at most one sign, then decimal digits within the 32-bit signed range, or hex
// digits after "$", "x" or "0x" (either case) up to 32 bits taken as signed ("$FFFFFFFF" is -1).
// Nothing may follow the digits; a NUL byte ends the text. Throws Failure::NotAnInteger(text),
// saying the text came from `origin`. Only ASCII digits, signs and letters count: a look-alike
// of a digit (a fullwidth one, say) makes the text no number.
int32_t ParseInteger(std::string_view text, TextOrigin origin = TextOrigin::kFile);

}  // namespace swf
