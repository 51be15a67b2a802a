#pragma once

#include <string>
#include <string_view>

namespace swf {

// A file name as the helper reads it on Windows: a backslash is a separator.
std::string WithSlashes(std::string_view name);

// True when the list name of an exec (as the movie gave it, "\" or "/" separators) stays in the
// movie's places by the helper's rule folder + name: no "..", no drive letter or other ":", no
// control bytes, not a hidden side file's name, and without a leading separator no separator at
// all (such a name lands beside the folder, "<folder><name>").
bool ListNameAllowed(std::string_view name);

// True when a page can also serve the list name by its URL: ListNameAllowed, and no "." folder,
// which a URL would drop.
bool ListNameServable(std::string_view name);

}  // namespace swf
