#pragma once

#include <string>
#include <string_view>

namespace swf::posix {

// The names of the hidden files a run makes beside the file it works on. Runs of every build of
// the program (also the Windows one on a shared folder) use these same names, so that they take
// the same lock and clean up each other's leftovers.

// `base` itself when it has at most 200 bytes; else its first 200 bytes, "~" and the 64-bit
// FNV-1a hash of all of it in 16 lower-case hex digits. Keeps every derived name within the
// 255 bytes a file name may have.
std::string ShortBase(std::string_view base);

// ".<short base>.swfhelper-lock": the empty file whose byte 0 runs lock. Kept for good.
std::string LockFileName(std::string_view base);

// The ends of a temporary file's name around the run's unique part:
// ".<short base>." + unique + ".swfhelper-tmp".
std::string TempNamePrefix(std::string_view base);
constexpr std::string_view kTempSuffix = ".swfhelper-tmp";

// True when `name` is a temporary file of some run on `base`: the prefix and suffix above with
// 1 to 24 characters of [A-Za-z0-9-] between them. Never true for `base` itself.
bool IsTempNameFor(std::string_view base, std::string_view name);

}  // namespace swf::posix
