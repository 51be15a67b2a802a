#pragma once

#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace swf::win32 {

// A path as the core hands it to the platform (UTF-8), in the form the ...W calls take; a path
// of MAX_PATH characters or more in its "\\?\" form, which has no such limit.
std::wstring WidePath(const std::string& path);

// The file a write to `path` reaches, in a form for the ...W calls: for an existing file its final
// path, every link on the way followed (a link shared from Linux is written at its target and
// locked there, as the Linux build does, and stays a link); `path` itself for a missing file.
// Refuses with "Dateizugriff verweigert" before anything is made: a folder, and a name taken by
// something that is neither a file nor missing (a link to nothing, which Windows cannot follow).
std::wstring WriteTarget(const std::string& path);

// UTF-8 text (a name the core gives) as UTF-16, every character kept.
std::wstring WideFromUtf8(std::string_view text);

// Where a list lies and what it is called there: `folder` without a trailing separator, and
// `base`, its file name in UTF-8 as the folder holds it (its long name in its own case when it
// exists, whatever spelling `path` used), so that every spelling of one file gives one base.
// `base` is empty when the path names no file in a folder (e.g. it ends with a separator).
struct ListPlace {
  std::wstring folder;
  std::string base;
};
ListPlace PlaceOf(const std::wstring& path);

}  // namespace swf::win32
