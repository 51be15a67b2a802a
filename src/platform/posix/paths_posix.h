#pragma once

#include <sys/types.h>

#include <string>

namespace swf::posix {

// The rule of sticky folders everyone may write (such as /tmp), where anyone may plant a file or
// a link: there only what belongs to this user or to the folder's owner is trusted. True for
// `owner` in any other folder.
bool TrustedIn(const std::string& folder, uid_t owner);

// The directory part of `path` ("." when there is none, "/" at the root).
std::string DirectoryOf(const std::string& path);

// The last component of `path`.
std::string BaseNameOf(const std::string& path);

// `name` in the folder `folder`.
std::string PathIn(const std::string& folder, const std::string& name);

// The file a path finally names: every symbolic link on the way is followed, and the last one
// to the file it points at, which is written in its place, so the link stays a link. A link to a
// file that does not exist yet names that file, as opening it for writing would.
//
// A link in a sticky directory is followed only where TrustedIn, the rule the kernel's
// protected_symlinks applies to the last part of a path; here it holds for every part, since
// another user's link as a folder of the path would choose the folder that gets written just as
// well. Such a link is refused with "Dateizugriff verweigert". Any failure to examine a link is
// reported, never passed over.
std::string WriteTarget(const std::string& path);

}  // namespace swf::posix
