#pragma once

#include <string>
#include <string_view>

namespace swf {

// The names of the hidden files a run makes beside the file it works on (a list or config.dat),
// whose own file name is `base`. Every build of the program uses these same names, so runs on
// Linux and on Windows that share a folder take the same lock and clean up each other's leftovers.

// `base` itself when it has at most 200 bytes; else its first 200 bytes, "~" and the 64-bit
// FNV-1a hash of all of it in 16 lower-case hex digits. Keeps every name made from it within
// the 255 bytes a file name may have.
std::string ShortBase(std::string_view base);

// ".<short base>.swfhelper-lock": the empty file whose byte 0 runs lock. Kept for good.
std::string LockFileName(std::string_view base);

// ".<short base>.<unique>.swfhelper-tmp": a run's temporary file; `unique` is the run's own part,
// 1 to 22 characters of [A-Za-z0-9-] (e.g. mkstemp's six, or a process number and a count).
std::string TempFileName(std::string_view base, std::string_view unique);
inline constexpr std::string_view kTempFileSuffix = ".swfhelper-tmp";

// True when `name` is a temporary file of some run on `base` (of either build). Never true for
// `base` itself, even when it is named like one.
bool IsTempFileName(std::string_view name, std::string_view base);

// A temporary name whose unique part ends in "-old": where a replace moves the old file for a
// moment (ReplaceFileW's backup on Windows). While `base` is missing, such a file is `base`.
inline constexpr std::string_view kBackupMark = "-old";
bool IsBackupFileName(std::string_view name, std::string_view base);

// True when `name` is named like a side file of any file: a lock file or a temporary file
// (hidden, ending in ".swfhelper-lock" or ".swfhelper-tmp"). What is never served or written as
// a file of a movie's own.
bool IsSideFileName(std::string_view name);

}  // namespace swf
