#pragma once

#include <sys/stat.h>

namespace swf::posix {

// Gives a file this run just made (open at `fd`) the owner and group of `model`, the file it
// stands for, as far as this user may: root keeps both, anyone else keeps the group when they
// are a member of it. Returns false (errno set) only when root could not.
bool TakeOwnerOf(int fd, const struct stat& model);

// The process's umask, read without changing it for good.
mode_t CurrentUmask();

}  // namespace swf::posix
