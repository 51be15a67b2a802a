#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace swf {

// What the helper would have shown in its box, for the page to show over the movie.
struct Box {
  std::string icon;  // "error" or "info"
  std::string title;
  std::string text;  // UTF-8, lines separated by "\n"
};

// The movie's Unicode text (UTF-8) in the bytes it reads back from a file, and back: Windows-1252
// for `windows_1252` movies, else UTF-8 (bytes that are no valid UTF-8 read back as U+FFFD).
std::string ToMovieFileText(std::string_view utf8, bool windows_1252);
std::string FromMovieFileText(std::string_view text, bool windows_1252);

// The helper's message box (its CR line breaks as "\n") and its error box for `failure`, whose
// quoted text came from a file or an argument as the failure records.
Box InfoBox(std::string_view title, std::string_view text);
Box ErrorBox(std::string_view title, const Failure& failure, bool windows_1252);

}  // namespace swf
