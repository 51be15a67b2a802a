#pragma once

// Who the user is, as the system tells it: his home and data folders, his private group.

#include <optional>
#include <string>
#include <vector>

namespace swf::play {

// The user's data home, where the folder that receives the helper's writes for a movie folder
// nobody may write is made (`<data home>/swfhelper/<MangleFolder(folder)>`): $XDG_DATA_HOME when it
// is absolute, else $HOME/.local/share when HOME is absolute, else <the home folder the password
// database gives>/.local/share; nullopt when the user has none. Never a shared folder such as /tmp
// by default.
std::optional<std::string> DataHome();

// The user's home folder: $HOME when it is absolute, else the password database's; empty when
// there is none.
std::string HomeFolder();

// The user's home folders (real paths), by $HOME and the password database.
std::vector<std::string> UsersHomes();

// True when `gid` is the user's private group: his primary group, named as he is, no other
// members. Systems that give each user such a group set umask 002, so his folders are group
// writable without anyone else being able to write them.
bool IsUsersPrivateGroup(unsigned gid);

}  // namespace swf::play
