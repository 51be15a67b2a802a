#include "shell/about_text.h"

#include <string_view>

namespace swf {

std::string AboutText() {
  // A build made without a web address (developer builds) names none rather than an invented
  // one; the line stays, so the text keeps its three lines.
  constexpr std::string_view kWebAddress = SWFHELPER_WEB_ADDRESS;
  std::string text = "Tool für Flash-Anwendungen\r";
  text += "swfhelper " SWFHELPER_VERSION ", © 2026 die swfhelper-Entwickler, MIT-Lizenz\r";
  text += "Internet: ";
  text += kWebAddress.empty() ? std::string_view("(keine Angabe)") : kWebAddress;
  return text;
}

}  // namespace swf
