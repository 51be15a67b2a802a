#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

// Windows file names on a disk that tells case apart. A movie written for Windows asks for
// "daten/highscore.txt" where the CD holds "DATEN/HIGHSCORE.TXT"; Windows opens that file, and
// so must we.

// `name` folded for comparing without regard to case: ASCII letters, and the Latin letters of
// Windows-1252 (À-Þ, Š, Œ, Ž, Ÿ) in UTF-8, lower-cased. A name that is no valid UTF-8 is taken
// as Windows-1252 and converted first, so a disk name in Windows-1252 bytes matches the same
// name in UTF-8.
std::string FoldCase(std::string_view name);

// Whether a missing last part of the path is an error or the name of a file about to be made.
enum class LastPart { kMustExist, kMayBeNew };

// The path below `folder` as it is on disk for `relative` (parts separated by "/" or "\",
// empty and "." parts skipped), component by component: the entry of that exact name, else
// the entry whose FoldCase matches; when several match, the first in byte order, the same
// every time. Every part but the last must be a folder. Returns the parts joined by "/", or
// nullopt when a part has no match, is "..", or starts with a dot (hidden files are neither
// followed nor found). With LastPart::kMayBeNew a last part without a match is returned as
// given. Links are followed like any entry; whether that leads out is the caller's check.
std::optional<std::string> FindWindowsName(const std::string& folder, std::string_view relative,
                                           LastPart last = LastPart::kMustExist);

}  // namespace swf::play
