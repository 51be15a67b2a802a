#include "platform/posix/messages_posix.h"

#include <cstdio>
#include <string_view>

#include "platform/posix/errors_posix.h"

namespace swf::posix {
namespace {

std::string EscapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += "0123456789abcdef"[byte >> 4];
      out += "0123456789abcdef"[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void PrintMessage(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\r') c = '\n';
  }
  out += '\n';
  errno = 0;
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    Fail("/dev/stdout", Side::kWrite, error);
  }
}

void PrintErrorLine(const std::string& line) {
  const std::string out = EscapeControlBytes(line) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace swf::posix
