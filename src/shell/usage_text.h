#pragma once

#include <string>
#include <string_view>

namespace swf {

// Argument 1 words that ask for the usage or the version. They start with "--", so no command
// word can be one of them.
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";

// The usage: how to call the program and every command of the command table with its
// arguments, lines joined by a single CR.
std::string UsageText();

// One line: the program name, its version and its license, e.g. "swfhelper 1.0.0 (MIT-Lizenz)".
std::string VersionText();

}  // namespace swf
