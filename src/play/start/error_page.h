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

// An error page is removed once the browser has shown it. The program asks the desktop's opener
// (xdg-open) to show the page and ends; the browser may read the file later (an opener hands it to
// a browser that is already running, or starts one), so the file is watched by a child of its own
// that outlives the program:
//   WatchPageReads(path)   before the opener runs: from now on, who opens and closes the file;
//   RemoveOnceShown(...)   after it: when the opener did not show the page, removes it at once;
//                          else a detached child removes it as soon as a reader has read it after
//                          the opener returned and nobody has had it open for a moment (a browser
//                          may open it twice). An opener that sniffs the file's type, or waits for
//                          the browser to end, reads it while it runs: such a page goes at
//                          `bound_seconds` at the latest. A page never read is left to the next
//                          start's clean-up (WriteErrorPage), as is every page where the system
//                          cannot watch files.
// WatchPageReads returns the watch (a descriptor), or -1.
int WatchPageReads(const std::string& path);
void RemoveOnceShown(const std::string& path, int watch, bool shown, int bound_seconds = 300);

}  // namespace swf::play
