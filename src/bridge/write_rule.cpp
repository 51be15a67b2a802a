#include "bridge/write_rule.h"

#include <array>

namespace swf {
namespace {

// Endings of names the helper never writes (lower case).
constexpr std::array<std::string_view, 34> kRefusedEndings = {
    // what a browser loads as a movie, a page, a script or module, a style sheet, a manifest
    ".swf",
    ".spl",
    ".html",
    ".htm",
    ".xhtml",
    ".shtml",
    ".svg",
    ".js",
    ".mjs",
    ".cjs",
    ".wasm",
    ".css",
    ".json",
    ".webmanifest",
    // what Windows runs when it is opened
    ".exe",
    ".bat",
    ".com",
    ".cmd",
    ".pif",
    ".scr",
    ".hta",
    ".vbs",
    ".wsf",
    ".ps1",
    ".lnk",
    ".msi",
    ".reg",
    // pages a web server runs
    ".php",
    ".phtml",
    ".asp",
    ".aspx",
    ".cgi",
    // a Linux desktop's launcher
    ".desktop",
    // Windows shortcuts to a web address
    ".url",
};

// Whole names the helper never writes (lower case): its own program and swfhelper-web's files,
// whatever their ending, and the folder settings of web servers.
constexpr std::array<std::string_view, 7> kRefusedNames = {
    "swfhelper",       "swfhelper.exe", "swfhelper-play", "swfhelper-web.js",
    "swfhelper-sw.js", ".htaccess",     "web.config",
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    if (LowerAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - lower.size()), lower);
}

}  // namespace

bool WritableName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  if (name.empty()) return false;  // a folder
  for (const std::string_view own : kRefusedNames) {
    if (EqualsIgnoringAsciiCase(name, own)) return false;
  }
  for (const std::string_view ending : kRefusedEndings) {
    if (EndsWithIgnoringAsciiCase(name, ending)) return false;
  }
  return true;
}

bool IsVariableText(std::string_view content) { return content.empty() || content[0] == '&'; }

bool MayWrite(std::string_view path, std::optional<std::string_view> content) {
  return WritableName(path) && (!content || IsVariableText(*content));
}

}  // namespace swf
