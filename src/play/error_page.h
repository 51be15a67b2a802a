#pragma once

#include <optional>
#include <string>

namespace swf::play {

// A start from a file manager (the desktop file passes --desktop) has no terminal: a failure
// before the movie's page opens is shown in the browser instead, on a page of its own.

// The page that says `message` (UTF-8, shown as text) and what to do next.
std::string ErrorPageText(const std::string& message);

// Writes ErrorPageText(message) as a new file, readable by its owner alone, in the folder the
// launch page uses ("<home>/swfhelper-play", see LaunchPage), and removes error pages that earlier
// starts left there more than `keep_minutes` ago (the browser has read them by then). The path,
// or nullopt and a German `error`.
std::optional<std::string> WriteErrorPage(const std::string& message, std::string& error,
                                          int keep_minutes = 10);

}  // namespace swf::play
