/*
 * Writes strings and message boxes as JSON text; JsonBox passes each field through JsonString, so
 * quotes or line ends in a message cannot break the object.
 */
#include "web/json_text.h"

#include <cstdio>

#include "bridge/code_page.h"

namespace swf::web {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : ValidUtf8(text)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string JsonBox(const std::optional<Box>& box) {
  if (!box) return "null";
  return "{\"icon\":" + JsonString(box->icon) + ",\"title\":" + JsonString(box->title) +
         ",\"text\":" + JsonString(box->text) + "}";
}

}  // namespace swf::web
