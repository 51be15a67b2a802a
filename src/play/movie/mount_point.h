#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace swf::play {

// The mount point of the file system `folder` (a real path) lies on, when that is a CD or the
// image of one: a read-only iso9660 or udf file system, a read-only loop mount, or a FUSE mount
// of an image (fuseiso, archivemount, fuse-zip); `mountinfo` is the text of
// /proc/self/mountinfo. nullopt for every other file system, and always for the system's own
// ("/", /usr, /boot, ...).
std::optional<std::string> ImageMountPoint(std::string_view mountinfo, const std::string& folder);

// The most of /proc/self/mountinfo read: thousands of mounts.
inline constexpr size_t kMountInfoLimit = 1024 * 1024;

// The text of /proc/self/mountinfo, at most kMountInfoLimit bytes in whole lines; when it holds
// more, `note` receives a German start-up line that says so (a CD mounted later in the list is
// then taken for a folder on disk, the narrower choice). Empty when it cannot be read.
std::string ReadMountInfo(std::string& note);

}  // namespace swf::play
