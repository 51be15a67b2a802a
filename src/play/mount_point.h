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

}  // namespace swf::play
