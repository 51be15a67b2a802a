#include "shell/about_text.h"

namespace swf {

std::string AboutText() {
  return std::string("Tool für Flash-Anwendungen\r") +
         "swfhelper " SWFHELPER_VERSION ", freie Software der swfhelper-Entwickler\r" +
         "Internet: " SWFHELPER_WEB_ADDRESS;
}

}  // namespace swf
