#pragma once

#include <sys/stat.h>

#include <string>

namespace swf::posix {

// True when `path` names a regular file; false when nothing is there (or a directory is).
// Any other failure to look (no permission, a loop of links, a failing device) is thrown.
bool FileExists(const std::string& path);

std::string ReadFile(const std::string& path);

// Writes a temporary file beside the file `path` leads to and renames it over that file.
void ReplaceFile(const std::string& path, const std::string& content);

// Gives a file this run just made (open at `fd`) the owner and group of `model`, the file it
// stands for, as far as this user may: root keeps both, anyone else keeps the group when they
// are a member of it. Returns false (errno set) only when root could not.
bool TakeOwnerOf(int fd, const struct stat& model);

// The process's umask, read without changing it for good.
mode_t CurrentUmask();

}  // namespace swf::posix
