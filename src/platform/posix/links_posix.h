#pragma once

#include <string>

namespace swf::posix {

// The file a path finally names: a symbolic link is followed to the file it points at, which is
// written in its place, so the link stays a link. A link to a file that does not exist yet names
// that file, as opening it for writing would.
//
// A link in a sticky directory that everyone may write (such as /tmp) is followed only when it
// belongs to the user running the program or to the directory's owner, the rule the kernel's
// protected_symlinks applies: anyone may plant a link there, and following another user's link
// would let them choose which file gets written. Such a link is refused with
// "Dateizugriff verweigert". Any failure to examine a link is reported, never passed over.
std::string WriteTarget(const std::string& path);

}  // namespace swf::posix
