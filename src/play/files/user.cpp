/*
 * Finds the user's folders from the environment and the password database. DataHome and HomeFolder
 * take the first source that answers, while UsersHomes gathers both. The group test relies on the
 * password and group databases alone.
 */
#include "play/files/user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "play/files/disk.h"

namespace swf::play {
namespace {

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = getenv(name);
  // A relative or empty value counts as unset, so the result does not depend on the current
  // directory.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> DataHome() {
  if (std::optional<std::string> xdg = AbsoluteEnv("XDG_DATA_HOME")) return xdg;
  std::optional<std::string> home = AbsoluteEnv("HOME");
  if (!home) {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
      return std::nullopt;
    }
    home = entry->pw_dir;
  }
  // A home of "/" gives "/.local/share" rather than a doubled slash.
  return (*home == "/" ? "" : *home) + "/.local/share";
}

std::string HomeFolder() {
  if (std::optional<std::string> home = AbsoluteEnv("HOME")) return *home;
  if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return "";
}

std::vector<std::string> UsersHomes() {
  std::vector<std::string> homes;
  std::vector<std::string> given;
  if (std::optional<std::string> home = AbsoluteEnv("HOME")) given.push_back(std::move(*home));
  // Asked even when HOME is set, so a HOME pointing elsewhere does not hide the account's own
  // folder.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    given.emplace_back(entry->pw_dir);
  }
  for (const std::string& home : given) {
    // A home that does not exist is dropped; when both sources name the same folder, it is listed
    // twice.
    if (std::optional<std::string> real = RealPath(home)) homes.push_back(std::move(*real));
  }
  return homes;
}

bool IsUsersPrivateGroup(unsigned gid) {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr || user->pw_gid != gid) return false;
  const std::string user_name = user->pw_name;
  const group* entry = getgrgid(gid);
  // gr_mem is a null-terminated list, so a null first entry means that no members are listed.
  return entry != nullptr && user_name == entry->gr_name &&
         (entry->gr_mem == nullptr || entry->gr_mem[0] == nullptr);
}

}  // namespace swf::play
