#pragma once

#include <string>
#include <string_view>

namespace swf::win32 {

// The names of the files that live beside a list (or config.dat) whose file name is `base`
// (UTF-8, as the folder holds it). Runs on other systems that share the folder make the same
// names, so all of them agree on the lock and on which files are leftovers.

// `base` itself when it has at most 200 bytes; otherwise its first 200 bytes, "~" and 16 hex
// digits of its 64-bit FNV-1a hash, so that every name made from it stays within 255 bytes.
std::string ShortBase(std::string_view base);

// The hidden, empty file whose first byte is locked while a run works on the list.
std::string LockFileName(std::string_view base);

// A run's temporary file; `unique` is 1 to 24 characters from [A-Za-z0-9-].
std::string TempFileName(std::string_view base, std::string_view unique);

// True when `name` is a temporary file name of the list `base`, made by a run on any system.
bool IsTempFileName(std::string_view name, std::string_view base);

}  // namespace swf::win32
