// Messages go to stdout, errors to stderr as one line each.

#include <cstdio>
#include <string_view>

#include "platform/posix/errors_posix.h"
#include "platform/system_platform.h"

namespace swf {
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

// Writes one line to stderr with every control byte written out (\n, \r, \t, \xHH), so that it
// stays one line and cannot give the terminal commands. Nothing more can be told when that fails.
void PrintErrorLine(const std::string& line) {
  const std::string out = EscapeControlBytes(line) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

void SystemPlatform::ShowMessage(const std::string&, const std::string& text) {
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
    throw posix::FailureFor(error, "/dev/stdout", posix::Side::kWrite);
  }
}

void SystemPlatform::ShowError(const std::string& title, const Failure& failure) {
  PrintErrorLine(title + ": " + WithFullStop(failure.Message()));
}

void SystemPlatform::ReportUnknownCommand(const std::string& title, const std::string& word) {
  PrintErrorLine(title + ": " + UnknownCommandText(word));
}

}  // namespace swf
