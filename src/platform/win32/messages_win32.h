#pragma once

#include <string>

#include "platform/failure.h"

namespace swf::win32 {

// A plain box (no icon, one OK) and an error box, both titled `title` (UTF-8), both topmost.
void ShowMessageBox(const std::string& title, const std::string& text);
void ShowErrorBox(const std::string& title, const Failure& failure);

}  // namespace swf::win32
