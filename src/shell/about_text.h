#pragma once

#include <string>

namespace swf {

// The about text: three lines joined by a single CR.
std::string AboutText();

}  // namespace swf
