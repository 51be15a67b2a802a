#include "bridge/box.h"

#include "bridge/code_page.h"

namespace swf {

std::string ToMovieFileText(std::string_view utf8, bool windows_1252) {
  return windows_1252 ? Utf8ToWindows1252(utf8) : std::string(utf8);
}

std::string FromMovieFileText(std::string_view text, bool windows_1252) {
  return windows_1252 ? Windows1252ToUtf8(text) : ValidUtf8(text);
}

Box InfoBox(std::string_view title, std::string_view text) {
  std::string lines(text);
  for (char& c : lines) {
    if (c == '\r') c = '\n';
  }
  return Box{"info", ValidUtf8(title), ValidUtf8(lines)};
}

Box ErrorBox(std::string_view title, const Failure& failure, bool windows_1252) {
  const std::string subject = failure.subject_origin() == TextOrigin::kFile
                                  ? FromMovieFileText(failure.subject(), windows_1252)
                                  : ValidUtf8(failure.subject());
  return Box{"error", ValidUtf8(title), WithFullStop(failure.before() + subject + failure.after())};
}

}  // namespace swf
